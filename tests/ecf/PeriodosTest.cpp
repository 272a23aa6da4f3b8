// Calculation periods of the ECF records K030, L030 and M030.
#include "ecf/PeriodosApuracao.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace ecf;

namespace {
// "T02 01042022-30062022" per period, to compare lists at a glance.
QStringList lista(RegistroPeriodo r, const ParametrosPeriodo& p)
{
    QStringList out;
    for (const PeriodoApuracao& x : periodosApuracao(r, p))
        out << x.perApur + " " + x.inicio.toString("ddMMyyyy") + "-" + x.fim.toString("ddMMyyyy");
    return out;
}

ParametrosPeriodo fechamento(QDate ini, QDate fim, const char* forma, int tributacao, const char* mesBalRed = "E",
                             const char* tribPer = "R", const char* tipEscPre = "L")
{
    ParametrosPeriodo p;
    p.dataInicial = ini;
    p.dataFinal = fim;
    p.formaApuracao = forma;
    p.formaTributacao = tributacao;
    p.mesBalRed = QString(forma) == "A" ? mesBalRed : " ";
    p.formaTribPer = tribPer;
    p.tipEscPre = tipEscPre;
    return p;
}
} // namespace

TEST(PeriodosApuracao, QuarterlyClosingsAreClippedToTheirMonths)
{
    const auto abril = fechamento(QDate(2022, 4, 1), QDate(2022, 12, 31), "T", 1);
    EXPECT_EQ(lista(RegistroPeriodo::K030, abril),
              QStringList({"T02 01042022-30062022", "T03 01072022-30092022", "T04 01102022-31122022"}));
    const auto fevereiro = fechamento(QDate(2022, 2, 15), QDate(2022, 12, 31), "T", 1);
    EXPECT_EQ(lista(RegistroPeriodo::K030, fevereiro).first(), "T01 15022022-31032022");
    // A special situation ends the last quarter on the event's date.
    const auto extincao = fechamento(QDate(2022, 1, 1), QDate(2022, 8, 10), "T", 1);
    EXPECT_EQ(lista(RegistroPeriodo::L030, extincao),
              QStringList({"T01 01012022-31032022", "T02 01042022-30062022", "T03 01072022-10082022"}));
    // L030 lists quarters only for real profit ("R").
    EXPECT_TRUE(lista(RegistroPeriodo::L030, fechamento(QDate(2022, 1, 1), QDate(2022, 12, 31), "T", 1, "", "E"))
                    .isEmpty());
    // M030 always lists the four calendar quarters.
    EXPECT_EQ(lista(RegistroPeriodo::M030, abril),
              QStringList({"T01 01012022-31032022", "T02 01042022-30062022", "T03 01072022-30092022",
                           "T04 01102022-31122022"}));
}

TEST(PeriodosApuracao, AnnualClosingsGiveMonthsAndTheYear)
{
    const auto balancete = fechamento(QDate(2022, 1, 1), QDate(2022, 12, 31), "A", 1, "B");
    const QStringList k030 = lista(RegistroPeriodo::K030, balancete);
    ASSERT_EQ(k030.size(), 12);
    EXPECT_EQ(k030.first(), "A01 01012022-31012022");
    EXPECT_EQ(k030.at(1), "A02 01012022-28022022");
    EXPECT_EQ(k030.last(), "A12 01012022-31122022");
    const QStringList l030 = lista(RegistroPeriodo::L030, balancete);
    ASSERT_EQ(l030.size(), 13);
    EXPECT_EQ(l030.first(), "A00 01012022-31122022");
    // Without "B" L030 has the year alone; K030 keeps its months.
    const auto receita = fechamento(QDate(2022, 1, 1), QDate(2022, 12, 31), "A", 1, "E");
    EXPECT_EQ(lista(RegistroPeriodo::L030, receita), QStringList({"A00 01012022-31122022"}));
    EXPECT_EQ(lista(RegistroPeriodo::K030, receita).size(), 12);

    // A closing from March: months from March, cumulative from the closing's start; M030 all
    // twelve from 1 January.
    const auto marco = fechamento(QDate(2022, 3, 10), QDate(2022, 12, 31), "A", 1, "B");
    EXPECT_EQ(lista(RegistroPeriodo::K030, marco).first(), "A03 10032022-31032022");
    const QStringList m030 = lista(RegistroPeriodo::M030, marco);
    ASSERT_EQ(m030.size(), 13);
    EXPECT_EQ(m030.at(0), "A00 10032022-31122022");
    EXPECT_EQ(m030.at(1), "A01 01012022-31012022");
    EXPECT_EQ(m030.at(3), "A03 01012022-31032022");
}

TEST(PeriodosApuracao, TaxationFormDecidesTheBranchAndTheBooks)
{
    // Presumed profit (2) with an annual form takes the quarters; A00 never.
    const auto presumido = fechamento(QDate(2022, 1, 1), QDate(2022, 12, 31), "A", 2, "B");
    EXPECT_EQ(lista(RegistroPeriodo::K030, presumido).size(), 4);
    EXPECT_EQ(lista(RegistroPeriodo::M030, presumido).size(), 4);
    EXPECT_EQ(lista(RegistroPeriodo::K030, presumido).first().left(3), "T01");

    // Forms 5, 7, 8, 9 carry K030/M030 only with bookkeeping type "C"; form 6 never.
    struct Caso {
        int forma;
        const char* tipo;
        bool comPeriodos;
    };
    for (const Caso& c : {Caso{5, "L", false}, Caso{5, "C", true}, Caso{9, "C", true}, Caso{6, "C", false},
                          Caso{4, "L", true}}) {
        const auto p = fechamento(QDate(2022, 1, 1), QDate(2022, 12, 31), "T", c.forma, "", "R", c.tipo);
        EXPECT_EQ(!lista(RegistroPeriodo::K030, p).isEmpty(), c.comPeriodos) << c.forma << c.tipo;
        EXPECT_EQ(!lista(RegistroPeriodo::M030, p).isEmpty(), c.comPeriodos) << c.forma << c.tipo;
        EXPECT_FALSE(lista(RegistroPeriodo::L030, p).isEmpty()) << "L030 has no taxation-form condition";
    }
    // No driving row: no period.
    EXPECT_TRUE(periodosApuracao(RegistroPeriodo::M030, ParametrosPeriodo{}).isEmpty());
}
