#include "Context.h"

#include <QDate>
#include <QLocale>

namespace check {

void Sink::add(qint64 line, QByteArrayView record, const QString& message, const char* rule, Severity severity)
{
    add(line, QString::fromLatin1(record), message, rule, severity);
}

void Sink::add(qint64 line, const QString& record, const QString& message, const char* rule, Severity severity)
{
    if (severity == Severity::Error)
        ++m_report.errors;
    else
        ++m_report.warnings;
    const QString name = QString::fromLatin1(rule);
    int& kept = m_kept[name];
    if (kept >= m_options.keepPerRule) {
        ++m_report.notKept[name];
        return;
    }
    ++kept;
    Problem p{line, record, message, name, severity};
    if (m_options.onProblem)
        m_options.onProblem(p);
    m_report.problems.push_back(std::move(p));
}

bool parseCents(QByteArrayView text, Cents* out, bool allowSign)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (allowSign && n > 0 && text[0] == '-') {
        negative = true;
        ++i;
    }
    Cents whole = 0;
    int digits = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        whole = whole * 10 + (text[i] - '0');
    Cents fraction = 0;
    int decimals = 0;
    bool roundUp = false;
    if (i < n && text[i] == ',') {
        for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals) {
            if (decimals < 2)
                fraction = fraction * 10 + (text[i] - '0');
            else if (decimals == 2)
                roundUp = text[i] >= '5';
        }
        if (decimals == 0)
            return false;
    }
    if (i != n || digits == 0)
        return false;
    if (decimals == 1)
        fraction *= 10;
    Cents v = whole * 100 + fraction + (roundUp ? 1 : 0);
    *out = negative ? -v : v;
    return true;
}

int parseDate(QByteArrayView t)
{
    if (t.size() != 8)
        return 0;
    for (char c : t)
        if (c < '0' || c > '9')
            return 0;
    auto num = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    const int d = num(0, 2), m = num(2, 2), y = num(4, 4);
    if (!QDate::isValid(y, m, d))
        return 0;
    return y * 10000 + m * 100 + d;
}

QString money(Cents value)
{
    static const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
    return pt.toString(double(value) / 100.0, 'f', 2);
}

} // namespace check
