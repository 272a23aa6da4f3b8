#pragma once
// What an ECF layout writes differently from the newest one the generator knows (0009). Each
// earlier layout is the next newer one with a few rules changed (LayoutRules.cpp); the generator
// (TF_ExportacaoECF_9) asks these rules wherever the layouts part, and the layout registry
// (src/sped/LayoutsEcf.cpp) holds the record tables that go with them.
#include <QString>

namespace ecf {

struct LayoutRules {
    QString version;  // "0001" .. "0009", as 0000 COD_VER

    // ---- block 0 ----
    // How record 0010 spells the quarters (ECF_FORMA_TRIB_PER) and the months (ECF_MES_BAL_RED).
    enum class PeriodFlags {
        Repeated,         // the closing's value four / twelve times (0001 to 0003)
        UpToEndMonth,     // the value up to the closing's end month, "0" after it (0004)
        OverlapAlwaysZero,  // the value where the closing's months overlap, "0" elsewhere (0005 to 0007)
        Overlap,          // as above, but a month elsewhere is "0" only when the setting has a value (0008 on)
    };
    PeriodFlags periodFlags = PeriodFlags::Overlap;
    bool optPaes = false;            // 0010 ECF_OPT_PAES after ECF_OPT_REFIS (up to 0006)
    bool rttFcont = false;           // 0010 ECF_OPT_EXT_RTT and ECF_DIF_FCONT (0001, 0002)
    QString fcontBlankWhenRtt;       // ECF_DIF_FCONT is blank when ECF_OPT_EXT_RTT is this ("N" 0001, "S" 0002)
    bool revenueCriterion = true;    // 0010 ECF_IND_REC_RECEITA (from 0003)
    bool oldQuestionnaire = false;   // 0020 ECF_IND_DOA_ELEIT, ECF_IND_VEND_EXP, ECF_IND_COM_EXP (up to 0006)
    bool countryByCountry = true;    // 0020 IND_PAIS_A_PAIS (from 0003)
    bool derex = true;               // 0020 IND_DEREX (from 0004)
    bool specialRegimes = true;      // record 0021 (0009 only)
    bool paddedQualification = true; // 0930 IDENT_QUALIF left-padded to three digits (from 0008)

    // ---- calculation periods (K030, L030, M030) ----
    enum class Periods {
        Calendar,           // every quarter and month of the branch, calendar bounds (0001 to 0003)
        CalendarToEnd,      // those the closing's end month reaches, T04 / A12 ending on its end (0004)
        Closing,            // clipped to the closing (0005 on)
    };
    Periods periods = Periods::Closing;
    bool k030Year = false;           // K030 lists A00 under the annual branch (up to 0004)

    // ---- block K ----
    bool k156Movements = true;       // K156 with opening balance, debits and credits (from 0005)
    bool k356PreClosingBalance = false;  // K356 value: the balance before closing at the period's end (up to 0004)
    bool closingDatePerPeriod = true;    // the closing-entry date looked up per K030 period (from 0007)
    bool justifications = true;      // K915 / K935 (from 0005)

    // ---- block L ----
    bool l100Movements = true;       // L100 VAL_CTA_REF_DEB / VAL_CTA_REF_CRED (from 0005)
    bool l100BalanceSheetOnly = false;   // L100 from balance-sheet accounts only (up to 0004)
    bool l100UnmappedSynthetic = false;  // L100 also the unmapped accounts named as a referential code, TIPO "S" (up to 0006)
    bool l210 = true;                // L210 (0009 only)

    // ---- block M ----
    enum class BlockM {
        None,        // no block M (up to 0005)
        LalurOnly,   // M001, M010, M030 and the IRPJ lines of A00, real profit only (0006)
        Full,        // e-LALUR and e-LACS (0007 on)
    };
    BlockM blockM = BlockM::Full;
    bool m010ClosingEndDate = false; // M010 DT_AP_LAL always the closing's end date, COD_TRIBUTO as stored (0006, 0007)
    bool m010IrpjOnly = false;       // M010 COD_TRIBUTO always "I" (0006)

    // ---- blocks V, W, Y ----
    bool blockV = true;  // from 0004
    bool blockW = true;  // from 0003
    bool blockY = true;  // from 0005
};

// The rules of a layout version ("0001" .. "0009"); null for a version the generator does not know.
const LayoutRules* layoutRules(const QString& version);

} // namespace ecf
