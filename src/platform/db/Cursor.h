#pragma once
// Reading a large result forward without holding it in memory, and storing a large value without
// holding it in memory.
//
// Cursor: the same SQL and named parameters as db::Query. On SQLite the statement is stepped row
// by row. On PostgreSQL (whose driver would read the whole result first) the query runs as a
// server-side cursor fetched in batches (DECLARE / FETCH) inside a transaction: the caller's when
// one is running, otherwise one of its own that ends when the cursor is closed. The parameter values
// travel as bound values (set_config), never as SQL text. Other queries may run on the same
// connection while a cursor is open.
#include "Connection.h"
#include "Query.h"

#include <QIODevice>
#include <QString>
#include <QVariant>
#include <memory>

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
    QVariant value(int i) const { return m_rows->value(i); }
    QVariant value(const QString& name) const { return m_rows->value(name); }
    int fieldIndex(const QString& name) const { return m_rows->fieldIndex(name); }
    void close();

    // Rows per FETCH on PostgreSQL.
    static constexpr int BatchSize = 5000;

private:
    bool fetch();

    Connection* m_conn;
    QString m_sql;
    QMap<QString, QVariant> m_params;
    std::unique_ptr<Query> m_rows;
    QString m_name;          // PostgreSQL cursor name
    bool m_ownTransaction = false;
    bool m_open = false;
    bool m_exhausted = false;
    int m_inBatch = 0;
};

// While it lives, the connection keeps at most `kib` KiB of database pages in its own cache (SQLite;
// the server's business on PostgreSQL), so that a long streaming run does not grow with the size of
// the database. The earlier setting comes back afterwards.
class PageCacheLimit {
public:
    PageCacheLimit(Connection& c, int kib);
    ~PageCacheLimit();
    PageCacheLimit(const PageCacheLimit&) = delete;
    PageCacheLimit& operator=(const PageCacheLimit&) = delete;

private:
    Connection& m_conn;
    QVariant m_previous;
};

// Stores the content of `source` (read to its end) in one large-object column of one row,
// chunk by chunk: UPDATE table SET column = <content> WHERE keyColumn = key. Table and column names
// are the caller's program text. Memory stays at one chunk on both databases.
void storeLargeValue(Connection& c, const QString& table, const QString& column, const QString& keyColumn,
                     const QVariant& key, QIODevice& source);

} // namespace db
