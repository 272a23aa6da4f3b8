#include "CatalogInsert.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QSqlError>

namespace hostdb {

BatchInsert::BatchInsert(db::Connection& c, const QString& table, const QStringList& columns, int rowsPerStatement)
    : m_conn(c), m_table(table), m_columns(columns)
{
    const int cap = qMax(1, 30000 / qMax(1, int(columns.size())));
    m_rowsPerStatement = qBound(1, rowsPerStatement, cap);
    m_pending.reserve(m_rowsPerStatement * columns.size());
}

BatchInsert::~BatchInsert() = default;

void BatchInsert::add(const QVariantList& row)
{
    Q_ASSERT(row.size() == m_columns.size());
    const db::Kind kind = m_conn.kind();
    for (const QVariant& v : row)
        m_pending << db::Query::toDatabase(kind, v);
    if (m_pending.size() >= m_rowsPerStatement * m_columns.size()) {
        if (!m_full)
            m_full = prepare(m_rowsPerStatement);
        run(*m_full, m_rowsPerStatement);
        m_pending.clear();
    }
}

void BatchInsert::flush()
{
    const int rows = int(m_pending.size() / m_columns.size());
    if (rows == 0)
        return;
    std::unique_ptr<QSqlQuery> q = prepare(rows);
    run(*q, rows);
    m_pending.clear();
}

std::unique_ptr<QSqlQuery> BatchInsert::prepare(int rows)
{
    const QString one = "(" + QStringList(m_columns.size(), "?").join(", ") + ")";
    QString sql = "INSERT INTO " + m_table + " (" + m_columns.join(", ") + ") VALUES ";
    sql.reserve(sql.size() + rows * (one.size() + 2));
    for (int i = 0; i < rows; ++i) {
        if (i)
            sql += ", ";
        sql += one;
    }
    auto q = std::make_unique<QSqlQuery>(m_conn.qt());
    if (!q->prepare(sql))
        throw db::Error(q->lastError().text());
    return q;
}

void BatchInsert::run(QSqlQuery& q, int rows)
{
    for (int i = 0; i < m_pending.size(); ++i)
        q.bindValue(i, m_pending[i]);
    if (!q.exec())
        throw db::Error(q.lastError().text());
    m_written += rows;
}

} // namespace hostdb
