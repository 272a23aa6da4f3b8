#pragma once
// The table lists of the host database by area; Tables.cpp joins them into one catalogue.
#include "Schema.h"

namespace hostdb::tables_detail {

// Column with a default value (an SQL literal both databases accept).
inline Column withDefault(Column c, const QString& literal)
{
    c.defaultValue = literal;
    return c;
}
// "S"/"N" text flag.
inline Column colFlag(const QString& name, const QString& deflt = {})
{
    Column c = colText(name, 1);
    if (!deflt.isEmpty())
        c.defaultValue = "'" + deflt + "'";
    return c;
}
// Amount of money.
inline Column colMoney(const QString& name) { return colNum(name, 18, 2); }

// Shared objects, companies and addresses, chart of accounts, journal, balances, fiscal years.
QVector<Table> hostTables();
QVector<View> hostViews();
// Closings, extemporaneous entries, consolidation, inconsistencies, ECF code lists.
QVector<Table> closingTables();
QVector<View> closingViews();
// e-LALUR / e-LACS / L210 catalogues and demonstrations.
QVector<Table> lalurTables();

} // namespace hostdb::tables_detail
