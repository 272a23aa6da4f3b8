#include "Dialect.h"

#include "Error.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace db {

QString exceptionText(const std::exception& e)
{
    if (auto* de = dynamic_cast<const Error*>(&e))
        return de->message();
    return QString::fromUtf8(e.what());
}

namespace {

void execOrThrow(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw Error(q.lastError().text());
}

QString plainName(const QString& sequence)
{
    QString s = sequence.trimmed();
    int dot = s.lastIndexOf('.');
    if (dot >= 0)
        s = s.mid(dot + 1);
    return s.toUpper();
}

class SqliteDialect final : public Dialect {
public:
    Kind kind() const override { return Kind::SQLite; }
    double nextValue(QSqlDatabase& db, const QString& sequence) const override
    {
        QSqlQuery q(db);
        q.prepare("UPDATE SEQUENCIA SET VALOR = VALOR + 1 WHERE NOME = ? RETURNING VALOR");
        q.addBindValue(plainName(sequence));
        if (!q.exec() || !q.next())
            throw Error(q.lastError().text());
        return q.value(0).toDouble();
    }
    QString createSequenceSql(const QString& sequence) const override
    {
        return QStringLiteral("INSERT OR IGNORE INTO SEQUENCIA (NOME, VALOR) VALUES ('%1', 0)")
            .arg(plainName(sequence));
    }
    QString addDays(const QString& dateExpr, const QString& daysExpr) const override
    {
        return QStringLiteral("DATE(%1, (%2) || ' days')").arg(dateExpr, daysExpr);
    }
    QString nowExpr() const override { return "DATETIME('now', 'localtime')"; }
    QString todayExpr() const override { return "DATE('now', 'localtime')"; }
    QString userExpr() const override
    {
        return "(SELECT COALESCE(USUARIO, 'ORVEX') FROM SESSAO_ORVEX WHERE ID = 1)";
    }
    QStringList readSnapshotStatements() const override
    {
        // A deferred transaction reads its snapshot from its first read of the main database (the
        // session's temporary tables are another database and take no lock on it).
        return {"SELECT COUNT(*) FROM main.sqlite_master"};
    }
    QString mayUpdateSql() const override
    {
        // A file database has no privileges of its own: a read-only file fails on writing.
        return "SELECT CASE WHEN :TABELA IS NULL THEN 0 ELSE 1 END";
    }
    QString tempIndexSql(const QString& index, const QString& table, const QString& columns) const override
    {
        return QStringLiteral("CREATE INDEX IF NOT EXISTS temp.%1 ON %2 (%3)").arg(index, table, columns);
    }
    QString blobType() const override { return "BLOB"; }
    QString doubleType() const override { return "DOUBLE"; }
    QString timestampType() const override { return "TIMESTAMP"; }
    QString insertOrIgnore(const QString& table, const QString& columns, const QString& values,
                           const QString&) const override
    {
        return QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)").arg(table, columns, values);
    }
};

class PostgresDialect final : public Dialect {
public:
    Kind kind() const override { return Kind::PostgreSQL; }
    double nextValue(QSqlDatabase& db, const QString& sequence) const override
    {
        QSqlQuery q(db);
        q.prepare("SELECT nextval(CAST(? AS regclass))");
        q.addBindValue(plainName(sequence).toLower());
        if (!q.exec() || !q.next())
            throw Error(q.lastError().text());
        return q.value(0).toDouble();
    }
    QString createSequenceSql(const QString& sequence) const override
    {
        return QStringLiteral("CREATE SEQUENCE IF NOT EXISTS orvex_fis.%1").arg(plainName(sequence).toLower());
    }
    QString addDays(const QString& dateExpr, const QString& daysExpr) const override
    {
        return QStringLiteral("(CAST(%1 AS DATE) + CAST(%2 AS INTEGER))").arg(dateExpr, daysExpr);
    }
    QString nowExpr() const override { return "LOCALTIMESTAMP(0)"; }
    QString todayExpr() const override { return "CURRENT_DATE"; }
    QString userExpr() const override
    {
        return "UPPER(CAST(current_user AS VARCHAR))";
    }
    QStringList readSnapshotStatements() const override
    {
        // The snapshot of a REPEATABLE READ transaction is taken by its first statement. The
        // long reads of a snapshot (the generators' grouped scans of the balances) run without
        // just-in-time compilation, which cost more than it saved on them (0.3 to 0.7 s on the
        // year's account aggregate at escala 100, compiled again in every parallel worker).
        return {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY", "SELECT 1", "SET LOCAL jit = off"};
    }
    QString mayUpdateSql() const override
    {
        return "SELECT CASE WHEN has_table_privilege(CAST(:TABELA AS TEXT), 'UPDATE') THEN 1 ELSE 0 END";
    }
    QString tempIndexSql(const QString& index, const QString& table, const QString& columns) const override
    {
        return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON pg_temp.%2 (%3)").arg(index, table, columns);
    }
    QString blobType() const override { return "BYTEA"; }
    QString doubleType() const override { return "DOUBLE PRECISION"; }
    QString timestampType() const override { return "TIMESTAMP(0)"; }
    QString insertOrIgnore(const QString& table, const QString& columns, const QString& values,
                           const QString& keyColumns) const override
    {
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) DO NOTHING")
            .arg(table, columns, values, keyColumns);
    }
};

} // namespace

void Dialect::prepareSession(QSqlDatabase& db) const
{
    // Key lists, the session's state (current company, user) and the host's hand-over rows, all
    // private to the session.
    execOrThrow(db, "CREATE TEMP TABLE IF NOT EXISTS CLAUSULA_IN (CHAVE INTEGER NOT NULL, NUMERO " + doubleType()
                        + ", DATA DATE, CARACTER VARCHAR(4000))");
    execOrThrow(db, tempIndexSql("IX_CLAUSULA_IN", "CLAUSULA_IN", "CHAVE"));
    execOrThrow(db, "CREATE TEMP TABLE IF NOT EXISTS SESSAO_ORVEX (ID INTEGER PRIMARY KEY, "
                    "CODIGO_EMPRESA INTEGER, USUARIO VARCHAR(60))");
    execOrThrow(db, insertOrIgnore("SESSAO_ORVEX", "ID, CODIGO_EMPRESA, USUARIO", "1, 1, NULL", "ID"));
    execOrThrow(db, "CREATE TEMP TABLE IF NOT EXISTS ORVEX_SESSION (NAME VARCHAR(200), "
                    "C_VALUE VARCHAR(2000), N_VALUE NUMERIC)");
}

const Dialect& Dialect::forKind(Kind k)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect pg;
    return k == Kind::SQLite ? static_cast<const Dialect&>(sqlite) : static_cast<const Dialect&>(pg);
}

} // namespace db
