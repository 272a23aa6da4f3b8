// The catalogue of the host database's tables and views, joined from the lists of each area.
#include "TablesParts.h"

namespace hostdb {

using namespace tables_detail;

const QVector<Table>& tables()
{
    static const QVector<Table> list = [] {
        QVector<Table> all = hostTables();
        all += closingTables();
        all += lalurTables();
        return all;
    }();
    return list;
}

const QVector<View>& views()
{
    static const QVector<View> list = [] {
        QVector<View> all = hostViews();
        all += closingViews();
        return all;
    }();
    return list;
}

QStringList extraSequences() { return {}; }

} // namespace hostdb
