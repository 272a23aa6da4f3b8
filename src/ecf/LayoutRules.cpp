// The ECF layouts 0001 to 0009 as rules: 0009 as the generator writes it, and each earlier layout
// as the next newer one with what it does differently.
#include "LayoutRules.h"

#include <vector>

namespace ecf {

namespace {

std::vector<LayoutRules> build()
{
    std::vector<LayoutRules> out;
    LayoutRules r;  // 0009
    r.version = QStringLiteral("0009");
    out.push_back(r);

    // 0008: no special-regime record 0021, no cost composition L210.
    r.version = QStringLiteral("0008");
    r.specialRegimes = false;
    r.l210 = false;
    out.push_back(r);

    // 0007: every month outside the closing is "0"; 0930 qualification as stored; M010's date is the
    // closing's end.
    r.version = QStringLiteral("0007");
    r.periodFlags = LayoutRules::PeriodFlags::OverlapAlwaysZero;
    r.paddedQualification = false;
    r.m010ClosingEndDate = true;
    out.push_back(r);

    // 0006: 0010 with the PAES option, the older questionnaire, the closing-entry date once per
    // file, L100 with the unmapped synthetic accounts, block M with the e-LALUR only.
    r.version = QStringLiteral("0006");
    r.optPaes = true;
    r.oldQuestionnaire = true;
    r.closingDatePerPeriod = false;
    r.l100UnmappedSynthetic = true;
    r.blockM = LayoutRules::BlockM::LalurOnly;
    r.m010IrpjOnly = true;
    out.push_back(r);

    // 0005: no block M.
    r.version = QStringLiteral("0005");
    r.blockM = LayoutRules::BlockM::None;
    out.push_back(r);

    // 0004: calendar periods up to the closing's end month, A00 in K030, K156 and L100 without
    // movements, K356 with the balance before closing, L100 of balance-sheet accounts, no K915 /
    // K935, no block Y.
    r.version = QStringLiteral("0004");
    r.periodFlags = LayoutRules::PeriodFlags::UpToEndMonth;
    r.periods = LayoutRules::Periods::CalendarToEnd;
    r.k030Year = true;
    r.k156Movements = false;
    r.k356PreClosingBalance = true;
    r.justifications = false;
    r.l100Movements = false;
    r.l100BalanceSheetOnly = true;
    r.blockY = false;
    out.push_back(r);

    // 0003: the settings repeated over the quarters and months, every calendar period, no DEREX,
    // no block V.
    r.version = QStringLiteral("0003");
    r.periodFlags = LayoutRules::PeriodFlags::Repeated;
    r.periods = LayoutRules::Periods::Calendar;
    r.derex = false;
    r.blockV = false;
    out.push_back(r);

    // 0002: RTT and FCONT in 0010 (FCONT blank with RTT "S") instead of the revenue criterion, no
    // country-by-country indicator, no block W.
    r.version = QStringLiteral("0002");
    r.rttFcont = true;
    r.fcontBlankWhenRtt = QStringLiteral("S");
    r.revenueCriterion = false;
    r.countryByCountry = false;
    r.blockW = false;
    out.push_back(r);

    // 0001: FCONT blank with RTT "N".
    r.version = QStringLiteral("0001");
    r.fcontBlankWhenRtt = QStringLiteral("N");
    out.push_back(r);
    return out;
}

} // namespace

const LayoutRules* layoutRules(const QString& version)
{
    static const std::vector<LayoutRules> all = build();
    for (const LayoutRules& r : all)
        if (r.version == version)
            return &r;
    return nullptr;
}

} // namespace ecf
