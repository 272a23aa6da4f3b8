#pragma once
// Reading a large result forward without holding it in memory, and storing a large value without
// holding it in memory.
//
// Cursor: the same SQL and named parameters as db::Query. On SQLite the statement is stepped row
// by row through the database's own interface, each value converted only when it is asked for. On PostgreSQL (whose driver would read the whole result first) the query runs as a
// server-side cursor fetched in batches (DECLARE / FETCH) inside a transaction: the caller's when
// one is running, otherwise one of its own that ends when the cursor is closed. The parameter values
// travel as bound values (set_config), never as SQL text. The next batch is asked for as soon as
// one arrives, so that the server reads it while the caller works through the rows. Other queries
// may run on the same connection while a cursor is open (they wait for a batch on its way).
// Values come typed as db::Query gives them.
#include "Connection.h"
#include "Query.h"

#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

struct pg_conn;
struct pg_result;
struct sqlite3_stmt;

namespace db {

class Cursor {
public:
    explicit Cursor(const QString& sql, Connection& c = Connection::dataBase());
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    Cursor& bind(const QString& name, const QVariant& value);
    // Runs the query; db::Error with the database's text on failure.
    void open();
    bool next();
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    // The value's bytes when it is a text (UTF-8, as the database holds it), valid until the next
    // row; a null view for NULL and for a value of another kind, which value() reads. Spares
    // building a value for each of many short texts.
    QByteArrayView text(int i) const;
    // value(i).toLongLong(), value(i).toDouble() and value(i).isNull(), without building the value
    // when the database holds a number or nothing.
    qint64 integer(int i) const;
    double real(int i) const;
    bool isNull(int i) const;
    int fieldIndex(const QString& name) const;
    // As db::Query::requiredFieldIndex. On PostgreSQL the columns are known once the first row
    // has come.
    int requiredFieldIndex(const QString& name) const;
    void close();

    // Rows per FETCH on PostgreSQL.
    static constexpr int BatchSize = 5000;

    // Takes in the batch on its way, if any (settleFetches).
    void receive();
    pg_conn* session() const { return m_pg; }

private:
    void sendFetch();
    void clearResults();

    void openSqlite();
    void openPostgres();
    QVariant sqliteValue(int i) const;
    // SQLite: the storage class of column i of the row (SQLITE_INTEGER, ...), 0 when there is none.
    int sqliteStorage(int i) const;
    // PostgreSQL: whether the row has column i; then its type and its bytes (a null view for NULL).
    bool pgCell(int i, unsigned* oid, QByteArrayView* bytes) const;

    Connection* m_conn;
    QString m_sql;
    QMap<QString, QVariant> m_params;
    // SQLite: the statement and the declared types of its columns.
    sqlite3_stmt* m_stmt = nullptr;
    QVector<FieldType> m_types;
    QString m_name;          // PostgreSQL cursor name
    bool m_ownTransaction = false;
    bool m_open = false;
    bool m_exhausted = false;
    // PostgreSQL: the session, the batch being read and the one received ahead.
    pg_conn* m_pg = nullptr;
    pg_result* m_result = nullptr;
    pg_result* m_ready = nullptr;
    bool m_pending = false;
    QString m_error;
    int m_row = -1;
    int m_rowCount = 0;
    QVector<unsigned> m_oids;
    QStringList m_columns;   // upper-cased names (SQLite: known once opened)
};

// A SQLite pragma set while it lives and then set back to the value it had (nothing on
// PostgreSQL). `restore` turns the value the pragma reads into the text that sets it again; without
// it the value read is that text.
class ScopedPragma {
public:
    ScopedPragma(Connection& c, const QString& name, const QString& value,
                 QString (*restore)(const QVariant& previous) = nullptr);
    ~ScopedPragma();
    ScopedPragma(const ScopedPragma&) = delete;
    ScopedPragma& operator=(const ScopedPragma&) = delete;

private:
    Connection& m_conn;
    QString m_name;
    QString m_previous;  // empty: nothing to set back
};

// While it lives, the connection keeps at most `kib` KiB of database pages in its own cache (SQLite;
// the server's business on PostgreSQL), so that a long streaming run does not grow with the size of
// the database. The earlier setting comes back afterwards.
class PageCacheLimit {
public:
    PageCacheLimit(Connection& c, int kib);

private:
    ScopedPragma m_cacheSize;
};

// A large value kept in a row of its own: the row of `table` whose key columns hold the values of
// `key`, the value in `column`. Table and column names are the caller's program text. On SQLite the
// column must end the row: only a zero-filled value at the end of a row is built without being
// expanded in memory before its chunks come.
struct LargeValueRow {
    QString table;
    QList<QPair<QString, QVariant>> key;
    QString column;
};

// Replaces the row with one holding the content of `source` (read to its end), chunk by chunk, in
// the caller's transaction or one of its own: the old row goes without its value being read, so
// memory stays at one chunk on both databases whatever the sizes. A failure leaves the old row.
void storeLargeValue(Connection& c, const LargeValueRow& row, QIODevice& source);
// Writes the value (its first `limit` bytes when `limit` is not negative) to `sink`, chunk by chunk,
// from one snapshot; false when there is no such row (or its value is null).
bool readLargeValue(Connection& c, const LargeValueRow& row, QIODevice& sink, qint64 limit = -1);

} // namespace db
