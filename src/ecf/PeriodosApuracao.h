#pragma once
// Calculation periods of the ECF (records K030, L030 and M030): "T01" to "T04", "A00", "A01" to
// "A12", built from the closing's dates and its ECF settings.
#include "LayoutRules.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

namespace ecf {

struct PeriodoApuracao {
    QDate inicio;
    QDate fim;
    QString perApur;  // "T01".."T04", "A00", "A01".."A12"
    bool operator==(const PeriodoApuracao&) const = default;
};

// The closing's values the period rules look at (from the 0000 driving row). A missing driving
// row leaves them null and gives no period at all.
struct ParametrosPeriodo {
    QDate dataInicial;
    QDate dataFinal;
    QString formaApuracao;     // ECF_FORMA_APURACAO: "A" or "T"
    QVariant formaTributacao;  // ECF_FORMA_TRIBUTACAO: 1..9, or null
    QString tipEscPre;         // ECF_TIP_ESC_PRE
    QString mesBalRed;         // ECF_MES_BAL_RED ("A" closings only; blank otherwise)
    QString formaTribPer;      // ECF_FORMA_TRIB_PER
    // The layout's bounds of the quarters and months of K030 / L030, and whether its K030 lists the
    // year (A00) under the annual branch.
    LayoutRules::Periods limites = LayoutRules::Periods::Closing;
    bool k030Ano = false;
};

enum class RegistroPeriodo { K030, L030, M030 };

// The periods of one record, ordered by PER_APUR ("A00".."A12", then "T01".."T04").
QVector<PeriodoApuracao> periodosApuracao(RegistroPeriodo registro, const ParametrosPeriodo& p);

// Taxation forms whose books carry blocks J and K (and the periods of K030 and M030): 1 to 4, or
// 5, 7, 8, 9 with bookkeeping type "C".
bool escrituraContabil(const QVariant& formaTributacao, const QString& tipEscPre);

} // namespace ecf
