#pragma once
// The ECF's lines of the dynamic tables: each M300/M350/L210 line against the table (a code of
// the table, not a heading, its entry kind, its relation, its sign) and each computed line
// against its formula, period by period (M030 / L030), with the L300 figures of the same period.
#include "Context.h"
#include "DynamicTables.h"

#include <QHash>

namespace check {

class EcfLines {
public:
    EcfLines(Sink& sink, const QString& dataDir);
    void record(const Record& r);
    void finish();

private:
    struct FileLine {
        Cents value = 0;
        qint64 line = 0;
    };
    using Lines = QHash<QString, FileLine>;
    struct Book {
        const char* record;
        DynamicTable table;
        Lines lines;  // of the current period
    };

    void tableLine(Book& book, const Record& r, bool entryKinds);
    void closePeriod(Book& book, const QString& period, int date);
    double l300(const QString& period, const QString& code) const;

    Sink& m_sink;
    Book m_m300{"M300", {}, {}}, m_m350{"M350", {}, {}}, m_l210{"L210", {}, {}};
    QString m_mPeriod, m_lPeriod;
    int m_mDate = 0, m_lDate = 0;
    // The L300 lines of each calculation period: code -> (debit-positive value, analytic).
    QHash<QString, QHash<QString, std::pair<Cents, bool>>> m_l300;
    bool m_missingTables = false;
    QString m_missingWhy;
};

} // namespace check
