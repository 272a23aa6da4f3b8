#pragma once
// What the parts of the checker share: the record being read (fields as views into the read
// buffer, valid while the record is handled), the problem sink with its per-rule limit, and the
// parsing of amounts and dates.
#include "Checker.h"
#include "sped/Layouts.h"

#include <QByteArrayView>
#include <QVarLengthArray>

namespace check {

using Cents = qint64;

// A record code of four characters as one number ("I250": its four bytes packed), so that a
// record's kind is told by comparing numbers; 0 for a code of another length.
constexpr quint32 packCode(char a, char b, char c, char d)
{
    return quint32(uchar(a)) << 24 | quint32(uchar(b)) << 16 | quint32(uchar(c)) << 8 | quint32(uchar(d));
}
inline quint32 codeKey(QByteArrayView code)
{
    return code.size() == 4 ? packCode(code[0], code[1], code[2], code[3]) : 0;
}
constexpr quint32 codeKey(const char (&code)[5]) { return packCode(code[0], code[1], code[2], code[3]); }

struct Record {
    qint64 line = 0;
    QByteArrayView code;
    quint32 key = 0;  // codeKey(code)
    QVarLengthArray<QByteArrayView, 40> fields;  // after REG
    const sped::RecordType* type = nullptr;      // null: not in the layout
    bool fieldsOk = false;                       // the layout's number of fields

    // The field's text with the blanks around it removed; empty when the record has no such field.
    QByteArrayView field(int index) const
    {
        return index >= 0 && index < fields.size() ? fields[index].trimmed() : QByteArrayView();
    }
    QString text(int index) const { return QString::fromLatin1(field(index)); }
};

class Sink {
public:
    Sink(Report& report, const Options& options) : m_report(report), m_options(options) {}
    void add(qint64 line, QByteArrayView record, const QString& message, const char* rule,
             Severity severity = Severity::Error);
    void add(qint64 line, const QString& record, const QString& message, const char* rule,
             Severity severity = Severity::Error);

private:
    Report& m_report;
    const Options& m_options;
    QHash<QString, int> m_kept;
};

// "1234,56" -> 123456; false for anything else than digits with an optional decimal comma
// (and a leading "-" when allowed). More than two decimals are rounded away.
bool parseCents(QByteArrayView text, Cents* out, bool allowSign = true);
// DDMMYYYY -> YYYYMMDD as a number; 0 when not a valid date.
int parseDate(QByteArrayView text);
// An amount with its D/C indicator: debit positive, credit negative.
inline Cents signedBy(Cents value, QByteArrayView indicator)
{
    return indicator == "C" ? -value : value;
}
// "1.234,56" for messages.
QString money(Cents value);

} // namespace check
