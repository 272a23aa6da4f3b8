#pragma once
// The tables and names of the Part A of one tax: the IRPJ (e-LALUR, M300/M305/M310/M312) or the
// CSLL (e-LACS, M350/M355/M360/M362). The line windows, the Part B posting windows and the copy
// windows are one design over either set.
#include "lalur/Totalizadores.h"

#include <QDate>
#include <QLocale>
#include <QString>

namespace lalur {

struct TabelasParteA {
    Tributo tributo;
    QString codigoTributo;      // "I" / "C": TIPO_TRIBUTO of the Part B accounts
    QString linha;              // APURACAO_LALUR
    QString chaveLinha;         // ID_APURACAO_LALUR
    QString catalogo;           // TIPO_LANCAMENTO_LALUR
    QString chaveCatalogo;      // ID_TIPO_LANCAMENTO_LALUR
    QString contas;             // APURACAO_LALUR_CONTAS (M310)
    QString chaveContas;        // ID_APURACAO_LALUR_CONTAS
    QString lancamentos;        // APURACAO_LALUR_LANCAMENTOS (M312)
    QString chaveLancamentos;   // ID_APURACAO_LALUR_LANCAMENTOS
    QString parteB;             // APURACAO_LALUR_LANC_PARTEB (M305)
    QString chaveParteB;        // ID_APURACAO_LALUR_LANC_PARTEB
    QString contaParteB;        // ID_APURACAO_LALUR_C_PARTEB: the posting's Part B account
    QString registroLinha, registroParteB, registroConta, registroLancamento;   // M300, M305, M310, M312

    static const TabelasParteA& de(Tributo t)
    {
        static const TabelasParteA irpj{Tributo::IRPJ, "I",
                                        "APURACAO_LALUR", "ID_APURACAO_LALUR",
                                        "TIPO_LANCAMENTO_LALUR", "ID_TIPO_LANCAMENTO_LALUR",
                                        "APURACAO_LALUR_CONTAS", "ID_APURACAO_LALUR_CONTAS",
                                        "APURACAO_LALUR_LANCAMENTOS", "ID_APURACAO_LALUR_LANCAMENTOS",
                                        "APURACAO_LALUR_LANC_PARTEB", "ID_APURACAO_LALUR_LANC_PARTEB",
                                        "ID_APURACAO_LALUR_C_PARTEB",
                                        "M300", "M305", "M310", "M312"};
        static const TabelasParteA csll{Tributo::CSLL, "C",
                                        "APURACAO_LACS", "ID_APURACAO_LACS",
                                        "TIPO_LANCAMENTO_LACS", "ID_TIPO_LANCAMENTO_LACS",
                                        "APURACAO_LACS_CONTAS", "ID_APURACAO_LACS_CONTAS",
                                        "APURACAO_LACS_LANCAMENTOS", "ID_APURACAO_LACS_LANCAMENTOS",
                                        "APURACAO_LACS_LANC_PARTEB", "ID_APURACAO_LACS_LANC_PARTEB",
                                        "ID_APURACAO_LACS_CONTAS_PARTEB",
                                        "M350", "M355", "M360", "M362"};
        return t == Tributo::IRPJ ? irpj : csll;
    }
};

// The demonstration line a window works on, as the IRPJ and CSLL tab hands it over.
struct ContextoLinha {
    double idApuracao = 0;      // the closing
    double empresa = 0;         // its company
    QDate fimApuracao;          // its end date
    double idLinha = 0;         // ID_APURACAO_LALUR / ID_APURACAO_LACS
    QDate inicio, fim;          // the line's period
    int trimestre = 0;          // M_Trimestre: the period tab it was opened from (0 to 3)
};

// A value as the windows show it (",0.00": "1.234,56").
inline QString formataValor(double v)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2);
}

} // namespace lalur
