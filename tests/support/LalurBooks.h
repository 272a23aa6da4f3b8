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
    db::Query q(QString("SELECT DATA_INICIAL, DATA_FINAL, COUNT(*) AS LINHAS FROM %1 WHERE ID_APURACAO_CONTABIL = :ID "
                        "GROUP BY DATA_INICIAL, DATA_FINAL ORDER BY DATA_INICIAL")
                    .arg(table));
    q.bind("ID", closingId);
    QStringList out;
    q.exec();
    while (q.next())
        out << q.value("DATA_INICIAL").toDate().toString("ddMM") + "-" + q.value("DATA_FINAL").toDate().toString("ddMM") +
                   " " + q.value("LINHAS").toString();
    return out;
}

} // namespace testsupport
