#pragma once
// Field formatting of the SPED records (ECD and ECF): the one place where typed values become the texts of the
// file. Amounts are kept in cents (the books' amounts have two decimals) so that sums are exact and
// the same on every database.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QtGlobal>

namespace sped {

using Cents = qint64;

// Nearest number of cents of an amount read from the database.
Cents toCents(double value);
double fromCents(Cents cents);

// The workstation number format of the books: the shortest decimal form with at most 15
// significant digits, decimal comma, no thousands separator, no trailing zeros ("1234,5", "0",
// "-0,01"). Never an exponent.
QString formatNumber(double value);
QString formatCents(Cents cents);
// DDMMYYYY; an invalid date gives an empty text.
QString formatDate(const QDate& date);
// "C" for a value below zero, else "D".
QString indicator(Cents value);

// Text of a field as it may stand between two delimiters: a "|" would split the record, a line
// break the line, and the other control characters (NUL, TAB, ...) have no place in a field, so
// each becomes a space.
QString fieldText(const QString& text);

// The file's encoding: ISO-8859-1 restricted to the characters that Windows-1252 shares with it
// (no C1 control codes). A character outside it with an obvious equivalent is written as that
// equivalent (en and em dash "-", curly quotes straight quotes, ellipsis "...", non-breaking
// spaces a space); any other, a surrogate pair counting as one, becomes "?".
enum class TextKind {
    Plain,     // the text as it is
    Field,     // a field between two delimiters (fieldText): "|" and every control character
               // become a space
    Document,  // a document inside a field (J801): "|" and the control characters become a
               // space, line breaks stay
};
void appendEncoded(QByteArray& out, const QString& text, TextKind kind);
QByteArray encodeLatin1(const QString& text, TextKind kind = TextKind::Plain);

} // namespace sped
