#pragma once
// Bulk loading: rows gathered into multi-row INSERT statements prepared once and run inside the
// caller's transaction, so that large volumes need few round trips. Values are always bound.
#include "platform/db/Connection.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace hostdb {

class BatchInsert {
public:
    // rowsPerStatement is capped so that one statement binds at most about 30000 values.
    BatchInsert(db::Connection& c, const QString& table, const QStringList& columns, int rowsPerStatement = 500);
    ~BatchInsert();  // rows still pending are NOT written: call flush()
    BatchInsert(const BatchInsert&) = delete;
    BatchInsert& operator=(const BatchInsert&) = delete;

    // One row, its values in the order of the columns.
    void add(const QVariantList& row);
    // Writes the rows gathered so far. Throws db::Error with the database's text.
    void flush();
    qint64 written() const { return m_written; }

private:
    std::unique_ptr<QSqlQuery> prepare(int rows);
    void run(QSqlQuery& q, int rows);

    db::Connection& m_conn;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QVector<QVariant> m_pending;
    std::unique_ptr<QSqlQuery> m_full;   // the statement for a full batch, prepared once
    qint64 m_written = 0;
};

} // namespace hostdb
