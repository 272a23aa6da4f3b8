#include "Format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sped {

Cents toCents(double value)
{
    return static_cast<Cents>(std::llround(value * 100.0));
}

double fromCents(Cents cents)
{
    return static_cast<double>(cents) / 100.0;
}

QString formatNumber(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return QStringLiteral("0");
    // 15 significant digits in scientific form give the digits and the exponent; the fixed form is
    // built from them, trailing zeros dropped.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const QString sci = QString::fromLatin1(buf);
    const bool negative = sci.startsWith('-');
    const int ePos = sci.indexOf('e');
    QString digits = sci.mid(negative ? 1 : 0, ePos - (negative ? 1 : 0)).remove('.');
    const int exponent = sci.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    QString intPart, fracPart;
    const int pointAt = exponent + 1;  // digits before the decimal point
    if (pointAt <= 0) {
        intPart = QStringLiteral("0");
        fracPart = QString(-pointAt, '0') + digits;
    } else if (pointAt >= digits.size()) {
        intPart = digits + QString(pointAt - digits.size(), '0');
    } else {
        intPart = digits.left(pointAt);
        fracPart = digits.mid(pointAt);
    }
    if (intPart == "0" && fracPart.isEmpty())
        return QStringLiteral("0");
    QString out = negative ? QStringLiteral("-") : QString();
    out += intPart;
    if (!fracPart.isEmpty())
        out += ',' + fracPart;
    return out;
}

QString formatCents(Cents cents)
{
    const bool negative = cents < 0;
    const quint64 abs = negative ? quint64(0) - quint64(cents) : quint64(cents);
    QString out = negative ? QStringLiteral("-") : QString();
    out += QString::number(abs / 100);
    const int frac = int(abs % 100);
    if (frac != 0) {
        out += ',';
        out += QChar('0' + frac / 10);
        if (frac % 10)
            out += QChar('0' + frac % 10);
    }
    return out;
}

QString formatDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("ddMMyyyy")) : QString();
}

QString indicator(Cents value)
{
    return value < 0 ? QStringLiteral("C") : QStringLiteral("D");
}

namespace {

// A control character of C0 or DEL.
bool isControl(char16_t u)
{
    return u < 0x20 || u == 0x7F;
}

// Whether a character of a field (or of a document) is written as a space.
bool blankInField(char16_t u, TextKind kind)
{
    if (kind == TextKind::Plain)
        return false;
    if (kind == TextKind::Document && (u == '\r' || u == '\n'))
        return false;
    return u == '|' || isControl(u);
}

// The equivalent of a character outside the encoding, or nullptr when it has none.
const char* transliteration(char16_t u)
{
    switch (u) {
    case 0x00A0:  // no-break space
    case 0x202F:  // narrow no-break space
        return " ";
    case 0x2013:  // en dash
    case 0x2014:  // em dash
        return "-";
    case 0x2018:  // left and right single quotation marks
    case 0x2019:
        return "'";
    case 0x201C:  // left and right double quotation marks
    case 0x201D:
        return "\"";
    case 0x2026:  // horizontal ellipsis
        return "...";
    default:
        return nullptr;
    }
}

} // namespace

QString fieldText(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (blankInField(c.unicode(), TextKind::Field))
            c = ' ';
    return out;
}

void appendEncoded(QByteArray& out, const QString& text, TextKind kind)
{
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    // One byte per character, written in place; only an ellipsis takes more.
    qsizetype at = out.size();
    out.resize(at + n);
    char* d = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u >= 0x20 && u < 0x7F && u != '|') {
            d[at++] = char(u);
        } else if (blankInField(u, kind)) {
            d[at++] = ' ';
        } else if (const char* t = transliteration(u)) {
            const qsizetype len = qsizetype(std::strlen(t));
            if (len > 1) {
                out.resize(out.size() + len - 1);
                d = out.data();
            }
            std::memcpy(d + at, t, size_t(len));
            at += len;
        } else if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            d[at++] = char(u);
        } else {
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode()))
                ++i;
            d[at++] = '?';
        }
    }
    out.resize(at);
}

QByteArray encodeLatin1(const QString& text, TextKind kind)
{
    QByteArray out;
    out.reserve(text.size());
    appendEncoded(out, text, kind);
    return out;
}

} // namespace sped
