#pragma once
// Inside the layout 9.00 generator: the rows it reads once and the small helpers its blocks share.
#include "BookChecks.h"
#include "EcdGenerator90.h"

#include <QVariant>

namespace ecd {

struct EcdGenerator90::Closing {
    qint64 id = 0;
    qint64 company = 0;
    QDate first, last;
    QVariant finalidade;          // ECD_FINALIDADE_ESCRITURACAO
    QString hashSubstituida;      // ECD_HASH_ESCRITU_SUBSTITUIDA
    QVariant sitEspecial;         // ECF_SIT_ESPECIAL
    QDate dataSitEsp;             // ECD_DATA_SIT_ESP
    QVariant indSitIniPer;        // ECF_IND_SIT_INI_PER
    QVariant tipoEcd;             // ECF_ECD_TIPO
    QString codScp;               // ECF_ECD_COD_SCP
    bool consolidada = false;     // ESCRITURACAO_CONSOLIDADA = 1
    QVariant mudancaPlano;        // INDICADOR_MUDANCA_PLANO_CONTAS
    QVariant codPlanoRef;         // CODIGO_PLANO_REFERENCIAL
    bool substituta() const { return finalidade.toInt() == 1 && !finalidade.isNull(); }
};

struct EcdGenerator90::Company {
    QString razao, cgc, uf, ie, im, cidade, numeroRegistro, forma;
    QDate dataRegistro;
    QVariant grandePorte;
    QVariant codMunicipio;        // CIDADE.CODIGO_MUNICIPIO_IBGE of the company's CEP
    bool exists = false;
};

struct EcdGenerator90::J005Row {
    QDate first, last, closingDate;
    bool previous = false;        // PERIODO_ANTERIOR 1
};

namespace detail {

struct Month {
    QDate first, last;
};
// The I150 months of a period: its first day and the first days of February to December of its
// year that fall within it; never a month of a second calendar year.
std::vector<Month> monthsOf(const QDate& first, const QDate& last);

// A registration number without its punctuation (0000 CNPJ and IE).
inline QString withoutPunctuation(const QString& s) { return QString(s).remove('.').remove('-').remove('/').trimmed(); }
// ORVEX.SO_NUMERO: the digits of a text.
QString digits(const QString& s);
// A number column: empty for null, else the number format.
QString num(const QVariant& v);
// A text column: empty for null.
inline QString str(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
// Amount with a fixed number of decimals (the "FM...0.00" masks): "1234,50".
QString fixed(Cents cents);
// Amount of a 4-decimal number ("FM99999990.0000").
QString fixed4(double value);

} // namespace detail

} // namespace ecd
