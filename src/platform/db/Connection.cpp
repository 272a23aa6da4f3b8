#include "Connection.h"

#include "Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

namespace db {

namespace {
const char* TxProperty = "apuracaoInTransaction";

QString firstLine(const QString& s)
{
    QString t = s.trimmed();
    int nl = t.indexOf('\n');
    return nl >= 0 ? t.left(nl).trimmed() : t;
}
} // namespace

Connection& Connection::dataBase()
{
    static Connection c;
    return c;
}

QSqlDatabase Connection::openDatabase(const QString& dbSpec, const QString& connectionName, bool mayCreate)
{
    if (QSqlDatabase::contains(connectionName))
        closeDatabase(connectionName);
    const bool isPg = dbSpec.startsWith("postgresql://") || dbSpec.startsWith("postgres://");
    if (isPg) {
        QUrl url(dbSpec);
        if (!url.isValid())
            throw Error(QString("O endereço do banco de dados \"%1\" não é válido.").arg(dbSpec));
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connectionName);
        QUrlQuery uq(url);
        QString host = url.host();
        if (uq.hasQueryItem("host"))
            host = uq.queryItemValue("host", QUrl::FullyDecoded);
        if (!host.isEmpty())
            db.setHostName(host);
        if (url.port() > 0)
            db.setPort(url.port());
        QString name = url.path();
        if (name.startsWith('/'))
            name = name.mid(1);
        db.setDatabaseName(name.isEmpty() ? QString("postgres") : name);
        if (!url.userName().isEmpty())
            db.setUserName(url.userName());
        if (!url.password().isEmpty())
            db.setPassword(url.password());
        QStringList opts;
        for (const auto& item : uq.queryItems(QUrl::FullyDecoded))
            if (item.first != "host")
                opts << item.first + "=" + item.second;
        opts << "connect_timeout=10";
        db.setConnectOptions(opts.join(';'));
        if (!db.open()) {
            QString why = firstLine(db.lastError().databaseText());
            if (why.isEmpty())
                why = firstLine(db.lastError().text());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            throw Error(QString("Não foi possível conectar ao banco de dados PostgreSQL \"%1\": %2")
                            .arg(url.toString(QUrl::RemovePassword), why));
        }
        QSqlQuery q(db);
        q.exec("SET search_path TO orvex, orvex_fis, orvex_fin, orvex_ger, orvex_mat, public");
        q.exec("SET client_min_messages TO warning");
        return db;
    }

    QFileInfo fi(dbSpec);
    if (!fi.absoluteDir().exists())
        throw Error(QString("A pasta do banco de dados \"%1\" não existe.").arg(fi.absolutePath()));
    if (!fi.exists() && !mayCreate)
        throw Error(QString("O banco de dados \"%1\" não existe. Crie-o com \"apuracao demo --db %1\".")
                        .arg(dbSpec));
    if (fi.exists() && fi.isDir())
        throw Error(QString("\"%1\" é uma pasta, não um banco de dados.").arg(dbSpec));
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connectionName);
    db.setDatabaseName(fi.absoluteFilePath());
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    auto fail = [&](const QString& why) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw Error(QString("Não foi possível abrir o banco de dados \"%1\": %2").arg(dbSpec, why));
    };
    if (!db.open())
        fail(firstLine(db.lastError().text()));
    {
        QSqlQuery q(db);
        // Touching the schema reveals a file that is not a database.
        if (!q.exec("SELECT COUNT(*) FROM sqlite_master"))
            fail(firstLine(q.lastError().databaseText()));
        q.exec("PRAGMA journal_mode=WAL");
        q.exec("PRAGMA synchronous=NORMAL");
        q.exec("PRAGMA foreign_keys=OFF");
        // Page cache bounded at 32 MB; sorts of large results spill to temporary files, so memory
        // does not grow with the number of entries.
        q.exec("PRAGMA cache_size=-32768");
    }
    return db;
}

void Connection::closeDatabase(const QString& connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

void Connection::adopt(const QSqlDatabase& db)
{
    m_db = db;
    m_kind = m_db.driverName() == "QPSQL" ? Kind::PostgreSQL : Kind::SQLite;
    if (m_db.isValid() && m_db.isOpen())
        dialect().prepareSession(m_db);
}

void Connection::release()
{
    m_db = QSqlDatabase();
    m_kind = Kind::SQLite;
}

QSqlDatabase& Connection::qt()
{
    if (!m_db.isValid() || !m_db.isOpen())
        throw Error(QString("A conexão \"%1\" não está disponível.").arg(Name));
    if (pendingFetches)
        settleFetches(*this);
    return m_db;
}

QVariant Connection::driverHandle() const
{
    return m_db.isValid() && m_db.driver() ? m_db.driver()->handle() : QVariant();
}

QString Connection::parameter(const QString& name) const
{
    const QString prefix = name + "=";
    for (const QString& line : m_params)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return QString();
}

bool Connection::inTransaction() const
{
    if (!m_db.isValid() || !m_db.driver())
        return false;
    return m_db.driver()->property(TxProperty).toBool();
}

void Connection::startTransaction()
{
    if (inTransaction())
        throw Error("Já existe uma transação em andamento.");
    if (!qt().transaction())
        throw Error(m_db.lastError().text());
    m_db.driver()->setProperty(TxProperty, true);
}

void Connection::startReadSnapshot()
{
    startTransaction();
    try {
        for (const QString& sql : dialect().readSnapshotStatements())
            exec(sql);
    } catch (...) {
        rollback();
        throw;
    }
}

void Connection::commit()
{
    if (!qt().commit()) {
        QString why = m_db.lastError().text();
        m_db.rollback();
        m_db.driver()->setProperty(TxProperty, false);
        throw Error(why);
    }
    m_db.driver()->setProperty(TxProperty, false);
}

void Connection::rollback()
{
    qt().rollback();
    m_db.driver()->setProperty(TxProperty, false);
}

void Connection::exec(const QString& sql)
{
    QSqlQuery q(qt());
    if (!q.exec(sql))
        throw Error(q.lastError().text());
}

} // namespace db
