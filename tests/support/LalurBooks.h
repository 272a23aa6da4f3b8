#pragma once
// The e-LALUR / e-LACS / L210 books of a closing as the tests read them.
#include "platform/db/Query.h"

#include <QDate>
#include <QStringList>

namespace testsupport {

// "0101-3103 2" per period of a book's table (APURACAO_LALUR, APURACAO_LACS, APURACAO_L210):
// start, end and number of rows, in date order.
inline QStringList periodsOf(const QString& table, double closingId)
{
    db::Query q(QString("SELECT DATA_INICIAL, DATA_FINAL, COUNT(*) FROM %1 WHERE ID_APURACAO_CONTABIL = :ID "
                        "GROUP BY DATA_INICIAL, DATA_FINAL ORDER BY DATA_INICIAL")
                    .arg(table));
    q.bind("ID", closingId);
    QStringList out;
    q.exec();
    while (q.next())
        out << q.value(0).toDate().toString("ddMM") + "-" + q.value(1).toDate().toString("ddMM") + " " +
                   q.value(2).toString();
    return out;
}

} // namespace testsupport
