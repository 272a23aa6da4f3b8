#include "PeriodosApuracao.h"

#include <algorithm>

namespace ecf {

bool escrituraContabil(const QVariant& formaTributacao, const QString& tipEscPre)
{
    if (formaTributacao.isNull())
        return false;
    const int f = formaTributacao.toInt();
    if (f >= 1 && f <= 4)
        return true;
    return (f == 5 || f == 7 || f == 8 || f == 9) && tipEscPre == QLatin1String("C");
}

namespace {

QDate fimDoMes(int ano, int mes)
{
    const QDate d(ano, mes, 1);
    return d.addDays(d.daysInMonth() - 1);
}

QString codigo(char letra, int n)
{
    return QString("%1%2").arg(QLatin1Char(letra)).arg(n, 2, 10, QLatin1Char('0'));
}

// Quarters of K030 and L030. Clipped to the closing (layouts from 0005): present when the
// closing's months reach them. Calendar quarters of the start and end years (up to 0003): all four.
// Calendar quarters the closing's months reach (0004), T04 ending on the closing's end.
void trimestres(const ParametrosPeriodo& p, QVector<PeriodoApuracao>& out)
{
    const QDate& s = p.dataInicial;
    const QDate& e = p.dataFinal;
    const int sm = s.month(), em = e.month(), ys = s.year(), ye = e.year();
    for (int q = 1; q <= 4; ++q) {
        const int primeiro = 3 * q - 2, ultimo = 3 * q;
        switch (p.limites) {
        case LayoutRules::Periods::Calendar:
            out.append({QDate(ys, primeiro, 1), fimDoMes(ye, ultimo), codigo('T', q)});
            continue;
        case LayoutRules::Periods::CalendarToEnd:
            if (sm <= ultimo && em >= primeiro)
                out.append({QDate(ys, primeiro, 1), q == 4 ? e : fimDoMes(ye, ultimo), codigo('T', q)});
            continue;
        case LayoutRules::Periods::Closing:
            break;
        }
        if (!(sm <= ultimo && em >= primeiro))
            continue;
        const QDate ini = sm <= primeiro ? QDate(ys, primeiro, 1) : s;
        const QDate fim = q == 4 ? e : (em >= ultimo ? fimDoMes(ye, ultimo) : e);
        out.append({ini, fim, codigo('T', q)});
    }
}

// Months of K030 and L030, cumulative. From the closing's start (layouts from 0005); from 1 January
// of the start year, all twelve (up to 0003) or the closing's months with A12 ending on the
// closing's end (0004).
void meses(const ParametrosPeriodo& p, QVector<PeriodoApuracao>& out)
{
    const QDate& s = p.dataInicial;
    const QDate& e = p.dataFinal;
    const int sm = s.month(), em = e.month(), ys = s.year(), ye = e.year();
    switch (p.limites) {
    case LayoutRules::Periods::Calendar:
        for (int m = 1; m <= 12; ++m)
            out.append({QDate(ys, 1, 1), fimDoMes(ye, m), codigo('A', m)});
        return;
    case LayoutRules::Periods::CalendarToEnd:
        for (int m = sm; m <= em; ++m)
            out.append({QDate(ys, 1, 1), m == 12 ? e : fimDoMes(ye, m), codigo('A', m)});
        return;
    case LayoutRules::Periods::Closing:
        break;
    }
    for (int m = sm; m <= em; ++m) {
        const QDate ini = m == 1 ? QDate(ys, 1, 1) : s;
        const QDate fim = m == 12 ? e : fimDoMes(ye, m);
        out.append({ini, fim, codigo('A', m)});
    }
}

} // namespace

QVector<PeriodoApuracao> periodosApuracao(RegistroPeriodo registro, const ParametrosPeriodo& p)
{
    QVector<PeriodoApuracao> out;
    if (!p.dataInicial.isValid() || !p.dataFinal.isValid() || p.formaTributacao.isNull())
        return out;
    if (registro != RegistroPeriodo::L030 && !escrituraContabil(p.formaTributacao, p.tipEscPre))
        return out;

    const int forma = p.formaTributacao.toInt();
    const bool anual = p.formaApuracao == QLatin1String("A");
    const bool trimestral = p.formaApuracao == QLatin1String("T") || (anual && forma == 2);
    const bool mensal = anual && forma != 2;
    const int ys = p.dataInicial.year(), ye = p.dataFinal.year();

    switch (registro) {
    case RegistroPeriodo::K030:
        if (trimestral)
            trimestres(p, out);
        if (mensal && p.k030Ano)
            out.append({p.dataInicial, p.dataFinal, QStringLiteral("A00")});
        if (mensal)
            meses(p, out);
        break;
    case RegistroPeriodo::L030:
        if (trimestral && p.formaTribPer == QLatin1String("R"))
            trimestres(p, out);
        if (mensal)
            out.append({p.dataInicial, p.dataFinal, QStringLiteral("A00")});
        if (mensal && p.mesBalRed == QLatin1String("B"))
            meses(p, out);
        break;
    case RegistroPeriodo::M030:
        // Fixed bounds: the calendar quarters and the months counted from 1 January.
        if (trimestral) {
            out.append({QDate(ys, 1, 1), fimDoMes(ye, 3), QStringLiteral("T01")});
            out.append({QDate(ys, 4, 1), fimDoMes(ye, 6), QStringLiteral("T02")});
            out.append({QDate(ys, 7, 1), fimDoMes(ye, 9), QStringLiteral("T03")});
            out.append({QDate(ys, 10, 1), p.dataFinal, QStringLiteral("T04")});
        }
        if (mensal) {
            out.append({p.dataInicial, p.dataFinal, QStringLiteral("A00")});
            for (int m = 1; m <= 12; ++m)
                out.append({QDate(ys, 1, 1), m == 12 ? p.dataFinal : fimDoMes(ye, m), codigo('A', m)});
        }
        break;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const PeriodoApuracao& a, const PeriodoApuracao& b) { return a.perApur < b.perApur; });
    return out;
}

} // namespace ecf
