#include "DynamicTables.h"

#include <QFile>
#include <QRegularExpression>

namespace check {

namespace {

// One CSV record (RFC 4180 quoting), read from `text` at `pos`.
QStringList csvRecord(const QString& text, qsizetype& pos)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    while (pos < text.size()) {
        const QChar c = text.at(pos++);
        if (quoted) {
            if (c == '"') {
                if (pos < text.size() && text.at(pos) == '"') {
                    field += '"';
                    ++pos;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields << field;
            field.clear();
        } else if (c == '\n') {
            break;
        } else if (c != '\r') {
            field += c;
        }
    }
    fields << field;
    return fields;
}

int isoDate(const QString& s)
{
    if (s.size() != 10)
        return 0;
    return s.left(4).toInt() * 10000 + s.mid(5, 2).toInt() * 100 + s.mid(8, 2).toInt();
}

} // namespace

DynamicTable DynamicTable::load(const QString& file, QString* error)
{
    DynamicTable t;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return t;
    }
    const QString text = QString::fromUtf8(f.readAll());
    qsizetype pos = 0;
    const QStringList header = csvRecord(text, pos);
    auto column = [&](const char* name) { return header.indexOf(QString::fromLatin1(name)); };
    const int cCode = column("CODIGO_LANCAMENTO"), cKind = column("TIPO"), cEntry = column("TIPO_LANCAMENTO"),
              cFirst = column("DT_INI"), cLast = column("DT_FIM"), cFormat = column("FORMATO"),
              cRelation = column("RELAC"), cFormula = column("FORMULA");
    if (cCode < 0 || cKind < 0) {
        if (error)
            *error = "colunas CODIGO_LANCAMENTO e TIPO ausentes";
        return t;
    }
    static const QRegularExpression digits("\\d");
    while (pos < text.size()) {
        const QStringList r = csvRecord(text, pos);
        if (r.size() <= cCode || r.value(cCode).isEmpty())
            continue;
        TableLine l;
        l.code = r.value(cCode).trimmed();
        l.key = l.code.toDouble();
        l.kind = r.value(cKind).trimmed();
        l.entryKind = r.value(cEntry).trimmed();
        l.first = isoDate(r.value(cFirst));
        l.last = isoDate(r.value(cLast));
        l.signedValue = r.value(cFormat).trimmed() == "NS";
        // "1 ou 3", "1, 2 ou 3": the digits listed.
        for (const QRegularExpressionMatch& m : digits.globalMatch(r.value(cRelation)))
            l.relations << m.captured();
        const QString formula = r.value(cFormula).trimmed();
        if (!formula.isEmpty())
            l.formula = Formula::parse(formula, nullptr);  // a formula this reader cannot read is not checked
        t.m_byCode[l.code].push_back(int(t.m_lines.size()));
        t.m_lines.push_back(std::move(l));
    }
    return t;
}

const TableLine* DynamicTable::find(const QString& code, int date) const
{
    const auto it = m_byCode.constFind(code);
    if (it == m_byCode.constEnd())
        return nullptr;
    for (int i : *it) {
        const TableLine& l = m_lines[size_t(i)];
        if (l.first <= date && (l.last == 0 || l.last >= date))
            return &l;
    }
    return nullptr;
}

std::vector<const TableLine*> DynamicTable::range(const QString& from, const QString& to, int date) const
{
    // The lines whose codes fall in the range, and whatever the table puts between them (a few of
    // the authority's codes, such as 19960 among the 19.xx, do not read as numbers in order).
    const double a = from.toDouble(), b = to.toDouble();
    int first = -1, last = -1;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const double k = m_lines[size_t(i)].key;
        if (k >= a && k <= b) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    std::vector<const TableLine*> out;
    for (int i = first; first >= 0 && i <= last; ++i) {
        const TableLine& l = m_lines[size_t(i)];
        if (l.first <= date && (l.last == 0 || l.last >= date) && l.kind != "R")
            out.push_back(&l);
    }
    return out;
}

} // namespace check
