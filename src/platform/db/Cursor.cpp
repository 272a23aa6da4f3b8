#include "Cursor.h"

#include "Error.h"

#include <QDate>
#include <algorithm>
#include <vector>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace db {

namespace {

int cursorCounter = 0;

PGconn* pgHandle(Connection& c)
{
    const QVariant h = c.driverHandle();
    // The driver registers the handle under the structure's own name.
    PGconn* handle = h.isValid() && qstrcmp(h.typeName(), "pg_conn*") == 0 ? *static_cast<PGconn* const*>(h.data())
                                                                           : nullptr;
    if (!handle)
        throw Error("Conexão PostgreSQL indisponível.");
    return handle;
}

// Cursors with a batch on its way, in the order they asked.
std::vector<Cursor*>& pendingCursors()
{
    static std::vector<Cursor*> cursors;
    return cursors;
}

// SQL type of a bound value on PostgreSQL.
QString pgType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return "DATE";
    case QMetaType::QDateTime: return "TIMESTAMP";
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return "BIGINT";
    case QMetaType::Double:
    case QMetaType::Float:
        return "DOUBLE PRECISION";
    case QMetaType::Bool: return "BOOLEAN";
    case QMetaType::QString:
    case QMetaType::QChar:
        return "VARCHAR";
    default:
        throw Error(QString("Tipo de parâmetro não suportado em cursor: %1").arg(v.typeName()));
    }
}

QString pgText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString("yyyy-MM-dd");
    case QMetaType::QDateTime: return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool: return v.toBool() ? "true" : "false";
    default: return v.toString();
    }
}

// The statement with every '?' of the positional text (outside literals and comments) replaced by
// the expressions, in order.
QString substitute(const QString& positional, const QStringList& exprs)
{
    QString out;
    int k = 0;
    const int n = positional.size();
    int i = 0;
    while (i < n) {
        const QChar c = positional[i];
        int j = i;
        if (c == '\'' || c == '"') {
            j = i + 1;
            while (j < n) {
                if (positional[j] == c) {
                    if (j + 1 < n && positional[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, n);
        } else if (c == '-' && i + 1 < n && positional[i + 1] == '-') {
            j = positional.indexOf('\n', i);
            if (j < 0) j = n;
        } else if (c == '/' && i + 1 < n && positional[i + 1] == '*') {
            j = positional.indexOf("*/", i + 2);
            j = j < 0 ? n : j + 2;
        } else if (c == '?') {
            out += exprs.value(k++);
            ++i;
            continue;
        } else {
            j = i + 1;
        }
        out += positional.mid(i, j - i);
        i = j;
    }
    return out;
}

} // namespace

Cursor::Cursor(const QString& sql, Connection& c) : m_conn(&c), m_sql(sql) {}

Cursor::~Cursor()
{
    try {
        close();
    } catch (...) {
    }
}

Cursor& Cursor::bind(const QString& name, const QVariant& value)
{
    QString n = name.toUpper();
    if (n.startsWith(':'))
        n = n.mid(1);
    m_params[n] = value;
    return *this;
}

void Cursor::open()
{
    close();
    m_exhausted = false;
    if (m_conn->kind() == Kind::SQLite) {
        m_rows = std::make_unique<Query>(m_sql, *m_conn);
        m_rows->setParams(m_params);
        m_rows->exec();
        m_open = true;
        return;
    }
    // PostgreSQL: parameters as session settings local to the transaction, read once by the
    // cursor's query (an uncorrelated sub-select is evaluated once), then DECLARE / FETCH.
    const ParsedSql parsed = parseParameters(m_sql);
    m_name = QString("apuracao_cursor_%1").arg(++cursorCounter);
    QStringList exprs;
    QStringList settings;
    Query set(*m_conn);
    int k = 0;
    for (const QString& name : parsed.order) {
        const QVariant v = m_params.value(name);
        if (v.isNull()) {
            exprs << "NULL";
            continue;
        }
        const QString setting = QString("apuracao.%1_p%2").arg(m_name).arg(k);
        settings << QString("set_config(:N%1, :V%1, true)").arg(k);
        set.bind(QString("N%1").arg(k), setting);
        set.bind(QString("V%1").arg(k), pgText(v));
        exprs << QString("(SELECT CAST(current_setting('%1') AS %2))").arg(setting, pgType(v));
        ++k;
    }
    if (!m_conn->inTransaction()) {
        m_conn->startTransaction();
        m_ownTransaction = true;
    }
    m_open = true;
    if (!settings.isEmpty()) {
        set.setSql("SELECT " + settings.join(", "));
        set.exec();
        set.close();
    }
    Query declare("DECLARE " + m_name + " NO SCROLL CURSOR FOR " + substitute(parsed.positional, exprs), *m_conn);
    declare.exec();
    declare.close();
    // The batches are read through the session's own client library: each one whole, so that
    // other queries may run between two rows, and the next one asked for ahead.
    m_pg = pgHandle(*m_conn);
    m_row = -1;
    m_rowCount = 0;
    sendFetch();
}

void Cursor::sendFetch()
{
    settleFetches(*m_conn);
    const QByteArray sql = "FETCH FORWARD " + QByteArray::number(BatchSize) + " FROM " + m_name.toUtf8();
    if (!PQsendQuery(m_pg, sql.constData()))
        throw Error(QString::fromUtf8(PQerrorMessage(m_pg)).trimmed());
    m_pending = true;
    pendingCursors().push_back(this);
    ++Connection::pendingFetches;
}

void Cursor::receive()
{
    if (!m_pending)
        return;
    m_pending = false;
    auto& pending = pendingCursors();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    --Connection::pendingFetches;
    while (PGresult* r = PQgetResult(m_pg)) {
        if (PQresultStatus(r) == PGRES_TUPLES_OK && !m_ready) {
            m_ready = r;
            continue;
        }
        if (PQresultStatus(r) != PGRES_TUPLES_OK && m_error.isEmpty())
            m_error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
    }
    if (!m_ready && m_error.isEmpty())
        m_error = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
}

void Cursor::clearResults()
{
    receive();
    if (m_result)
        PQclear(m_result);
    if (m_ready)
        PQclear(m_ready);
    m_result = m_ready = nullptr;
    m_row = -1;
    m_rowCount = 0;
}

bool Cursor::next()
{
    if (!m_open)
        return false;
    if (m_conn->kind() == Kind::SQLite)
        return m_rows && m_rows->next();
    while (true) {
        if (m_result && m_row + 1 < m_rowCount) {
            ++m_row;
            return true;
        }
        if (m_result) {
            PQclear(m_result);
            m_result = nullptr;
        }
        if (m_exhausted)
            return false;
        receive();
        if (!m_error.isEmpty())
            throw Error(m_error);
        m_result = m_ready;
        m_ready = nullptr;
        m_row = -1;
        m_rowCount = PQntuples(m_result);
        if (m_oids.isEmpty()) {
            for (int i = 0; i < PQnfields(m_result); ++i) {
                m_oids << PQftype(m_result, i);
                m_columns << QString::fromUtf8(PQfname(m_result, i)).toUpper();
            }
        }
        if (m_rowCount < BatchSize)
            m_exhausted = true;
        else
            sendFetch();
    }
}

int Cursor::fieldIndex(const QString& name) const
{
    if (m_conn->kind() == Kind::SQLite)
        return m_rows ? m_rows->fieldIndex(name) : -1;
    return int(m_columns.indexOf(name.toUpper()));
}

int Cursor::requiredFieldIndex(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(QString("Campo \"%1\" não encontrado.").arg(name));
    return i;
}

QVariant Cursor::value(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(QString("Campo \"%1\" não encontrado.").arg(name));
    return value(i);
}

QVariant Cursor::value(int i) const
{
    if (m_conn->kind() == Kind::SQLite)
        return m_rows ? m_rows->value(i) : QVariant();
    if (!m_result || m_row < 0 || i < 0 || i >= m_oids.size())
        return QVariant();
    // The types the database layer gives for the column's type (as db::Query reads them).
    const unsigned oid = m_oids[i];
    QMetaType type;
    switch (oid) {
    case 16: type = QMetaType::fromType<bool>(); break;
    case 20: type = QMetaType::fromType<qlonglong>(); break;
    case 21:
    case 23: type = QMetaType::fromType<int>(); break;
    case 700:
    case 701:
    case 1700: type = QMetaType::fromType<double>(); break;
    case 1082: type = QMetaType::fromType<QDate>(); break;
    case 1114:
    case 1184: type = QMetaType::fromType<QDateTime>(); break;
    case 17: type = QMetaType::fromType<QByteArray>(); break;
    default: type = QMetaType::fromType<QString>(); break;
    }
    if (PQgetisnull(m_result, m_row, i))
        return QVariant(type);
    const char* text = PQgetvalue(m_result, m_row, i);
    const int length = PQgetlength(m_result, m_row, i);
    const QByteArrayView bytes(text, length);
    switch (oid) {
    case 16: return QVariant(text[0] == 't');
    case 20: return QVariant(qlonglong(bytes.toLongLong()));
    case 21:
    case 23: return QVariant(bytes.toInt());
    case 700:
    case 701:
    case 1700: return QVariant(bytes.toDouble());
    case 1082: return QVariant(Query::isoDateOf(QLatin1StringView(text, length)));
    case 1114:
    case 1184: return Query::fromDatabase(FieldType::DateTime, QString::fromLatin1(text, length));
    case 17: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
        QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(n));
        PQfreemem(raw);
        return out;
    }
    default: return QString::fromUtf8(text, length);
    }
}

void Cursor::close()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_rows)
        m_rows->close();
    if (m_conn->kind() == Kind::PostgreSQL) {
        clearResults();
        m_error.clear();
        const bool own = m_ownTransaction;
        m_ownTransaction = false;
        if (own) {
            // Ending the transaction closes the cursor; a failed one can only be rolled back.
            QSqlQuery probe(m_conn->qt());
            if (m_conn->qt().lastError().isValid() || !probe.exec("CLOSE " + m_name))
                m_conn->rollback();
            else
                m_conn->commit();
        } else {
            QSqlQuery q(m_conn->qt());
            q.exec("CLOSE " + m_name);
        }
    }
    m_rows.reset();
}

void settleFetches(Connection& c)
{
    if (pendingCursors().empty() || c.kind() != Kind::PostgreSQL)
        return;
    PGconn* handle = pgHandle(c);
    const std::vector<Cursor*> pending = pendingCursors();
    for (Cursor* cur : pending)
        if (cur->session() == handle)
            cur->receive();
}

// ---- page cache ----

PageCacheLimit::PageCacheLimit(Connection& c, int kib) : m_conn(c)
{
    if (c.kind() != Kind::SQLite)
        return;
    m_previous = Query::scalar("PRAGMA cache_size", {}, c);
    c.exec(QString("PRAGMA cache_size = -%1").arg(kib));
}

PageCacheLimit::~PageCacheLimit()
{
    if (m_previous.isNull())
        return;
    try {
        m_conn.exec(QString("PRAGMA cache_size = %1").arg(m_previous.toLongLong()));
    } catch (...) {
    }
}

// ---- large values ----

namespace {
constexpr qint64 ChunkSize = 1 << 20;

void storeSqlite(Connection& c, const QString& table, const QString& column, const QString& keyColumn,
                 const QVariant& key, QIODevice& source)
{
    const qint64 size = source.size() - source.pos();
    Query rowid("SELECT rowid FROM " + table + " WHERE " + keyColumn + " = :KEY", c);
    rowid.bind("KEY", key);
    if (!rowid.open())
        throw Error(QString("Registro não encontrado em %1.").arg(table));
    const qint64 row = rowid.value(0).toLongLong();
    rowid.close();
    // The old value goes first, so that the update never carries two large values at once.
    Query clear("UPDATE " + table + " SET " + column + " = NULL WHERE rowid = :ROW", c);
    clear.bind("ROW", row);
    clear.exec();
    Query reserve("UPDATE " + table + " SET " + column + " = zeroblob(:SIZE) WHERE rowid = :ROW", c);
    reserve.bind("SIZE", size).bind("ROW", row);
    reserve.exec();
    const QVariant h = c.driverHandle();
    sqlite3* handle = h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(h.data())
                                                                            : nullptr;
    if (!handle)
        throw Error("Conexão SQLite indisponível.");
    sqlite3_blob* blob = nullptr;
    const QByteArray tbl = table.toUtf8(), col = column.toUtf8();
    if (sqlite3_blob_open(handle, "main", tbl.constData(), col.constData(), row, 1, &blob) != SQLITE_OK)
        throw Error(QString::fromUtf8(sqlite3_errmsg(handle)));
    qint64 offset = 0;
    while (offset < size) {
        const QByteArray chunk = source.read(std::min(ChunkSize, size - offset));
        if (chunk.isEmpty()) {
            sqlite3_blob_close(blob);
            throw Error(source.errorString());
        }
        if (sqlite3_blob_write(blob, chunk.constData(), int(chunk.size()), int(offset)) != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_blob_close(blob);
            throw Error(why);
        }
        offset += chunk.size();
    }
    if (sqlite3_blob_close(blob) != SQLITE_OK)
        throw Error(QString::fromUtf8(sqlite3_errmsg(handle)));
}

QByteArray bigEndian(quint64 v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char((v >> (8 * (bytes - 1 - i))) & 0xff);
    return b;
}

QString pgMessage(PGconn* handle, PGresult* r = nullptr)
{
    const QString why = QString::fromUtf8(r ? PQresultErrorMessage(r) : "").trimmed();
    return why.isEmpty() ? QString::fromUtf8(PQerrorMessage(handle)).trimmed() : why;
}

void storePostgres(Connection& c, const QString& table, const QString& column, const QString& keyColumn,
                   const QVariant& key, QIODevice& source)
{
    // The content travels as one row of a binary COPY into a temporary table, sent a chunk at a
    // time (the driver itself could only send a value as escaped text, whole), and the update
    // takes it from there. The temporary table compresses with lz4 where the server has it; the
    // update keeps the value as it was compressed.
    const qint64 size = source.size() - source.pos();
    if (size > 0x3fffffff)
        throw Error("Arquivo grande demais para ser gravado no banco de dados.");
    const bool lz4 = Query::scalar("SELECT COUNT(*) FROM pg_settings\n"
                                   " WHERE name = 'default_toast_compression' AND 'lz4' = ANY(enumvals)",
                                   {}, c)
                         .toInt() > 0;
    c.exec(QString("CREATE TEMP TABLE IF NOT EXISTS APURACAO_ARQUIVO (CONTEUDO BYTEA%1)").arg(lz4 ? " COMPRESSION lz4" : ""));
    c.exec("DELETE FROM APURACAO_ARQUIVO");
    PGconn* handle = pgHandle(c);
    PGresult* r = PQexec(handle, "COPY APURACAO_ARQUIVO (CONTEUDO) FROM STDIN (FORMAT binary)");
    const bool copying = PQresultStatus(r) == PGRES_COPY_IN;
    const QString why = copying ? QString() : pgMessage(handle, r);
    PQclear(r);
    if (!copying)
        throw Error(why);
    auto put = [&](const QByteArray& bytes) {
        if (PQputCopyData(handle, bytes.constData(), int(bytes.size())) != 1)
            throw Error(pgMessage(handle));
    };
    QString failure;
    try {
        // Header, one tuple of one field, trailer.
        put(QByteArray("PGCOPY\n\xff\r\n\0", 11) + bigEndian(0, 4) + bigEndian(0, 4));
        put(bigEndian(1, 2) + bigEndian(quint64(size), 4));
        qint64 sent = 0;
        while (sent < size) {
            const QByteArray chunk = source.read(std::min(ChunkSize, size - sent));
            if (chunk.isEmpty())
                throw Error(source.errorString().isEmpty() ? QString("Fim inesperado do arquivo.") : source.errorString());
            put(chunk);
            sent += chunk.size();
        }
        put(bigEndian(0xffff, 2));
    } catch (const Error& e) {
        failure = e.message();
    }
    const QByteArray abort = failure.toUtf8();
    if (PQputCopyEnd(handle, failure.isEmpty() ? nullptr : abort.constData()) != 1 && failure.isEmpty())
        failure = pgMessage(handle);
    while (PGresult* end = PQgetResult(handle)) {
        if (PQresultStatus(end) != PGRES_COMMAND_OK && failure.isEmpty())
            failure = pgMessage(handle, end);
        PQclear(end);
    }
    if (!failure.isEmpty())
        throw Error(failure);
    Query update("UPDATE " + table + " SET " + column + " = (SELECT CONTEUDO FROM APURACAO_ARQUIVO)\n"
                 " WHERE " + keyColumn + " = :KEY",
                 c);
    update.bind("KEY", key);
    update.exec();
    c.exec("DELETE FROM APURACAO_ARQUIVO");
}
} // namespace

void storeLargeValue(Connection& c, const QString& table, const QString& column, const QString& keyColumn,
                     const QVariant& key, QIODevice& source)
{
    inTransaction(c, [&] {
        if (c.kind() == Kind::SQLite)
            storeSqlite(c, table, column, keyColumn, key, source);
        else
            storePostgres(c, table, column, keyColumn, key, source);
    });
}

} // namespace db
