#pragma once
// The authority's dynamic tables of the ECF (M300A, M350A, L210A) as the data folder holds them
// (m300a.csv, m350a.csv, l210a.csv): per line its code, kind, entry kind, the years it is valid,
// the sign it may take, the relations it allows and its formula.
#include "Formula.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace check {

struct TableLine {
    QString code;
    double key = 0;          // the code as a number, for ranges
    QString kind;            // TIPO: R (heading), E (editable), CA / CNA (computed, alterable or not)
    QString entryKind;       // TIPO_LANCAMENTO: A, E, P, L, R (M300/M350 only)
    int first = 0, last = 0; // YYYYMMDD; last 0: still valid
    bool signedValue = false;        // FORMATO NS
    QStringList relations;           // RELAC: the IND_RELACAO values allowed
    std::shared_ptr<const Formula> formula;
};

class DynamicTable {
public:
    // Reads `file`; an empty table when it cannot be read (`error` says why).
    static DynamicTable load(const QString& file, QString* error);
    bool isEmpty() const { return m_lines.empty(); }
    // The line of a code valid on a date (YYYYMMDD); null when the table has none.
    const TableLine* find(const QString& code, int date) const;
    // The lines valid on a date from the first whose code is at least `from` to the last whose code
    // is at most `to`, in the table's order.
    std::vector<const TableLine*> range(const QString& from, const QString& to, int date) const;
    const std::vector<TableLine>& lines() const { return m_lines; }

private:
    std::vector<TableLine> m_lines;
    QHash<QString, std::vector<int>> m_byCode;
};

} // namespace check
