// Closing and reopening periods in their order, the deletions when the period form changes, the
// CSLL question of a start year, and the reads of the closings' state, on both databases.
#include "Fixture.h"

#include "closing/ApuracaoContabilSql.h"
#include "closing/ConsultasApuracao.h"
#include "closing/FechamentoApuracao.h"
#include "platform/db/Error.h"
#include "platform/hostdb/Routines.h"
#include "platform/hostdb/Session.h"
#include "platform/hostdb/SharedRoutines.h"

using closingtest::ClosingTest;
using closingtest::completaParaFechar;
using closingtest::grava;
using closingtest::insereApuracao;
using db::Query;
namespace msg = closing::msg;

using testsupport::t;

class FechamentoApuracaoTest : public ClosingTest {
protected:
    void fechaOuReabre(double id)
    {
        altera(id);
        closing::FechaOuReabreApuracao(*mainTable, closing::ApuracaoFechada(id), [this] { grava(*mainTable); });
    }
};

TEST_P(FechamentoApuracaoTest, ClosingWaitsForEarlierPeriodsAndStampsServerDateAndUser)
{
    insereApuracao(1, 1, QDate(2020, 1, 1), QDate(2020, 12, 31), false, completaParaFechar());
    insereApuracao(2, 1, QDate(2021, 1, 1), QDate(2021, 12, 31), false, completaParaFechar());
    insereApuracao(3, 2, QDate(2019, 1, 1), QDate(2019, 12, 31), false);   // another company
    abre(1);
    try {
        fechaOuReabre(2);
        FAIL() << "closed with an earlier period open";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), t(msg::AnteriorEmAberto));
    }
    EXPECT_TRUE(mainTable->field("DATA_FECHAMENTO").isNull());
    EXPECT_FALSE(closing::ApuracaoFechada(2));
    mainTable->cancel();

    fechaOuReabre(1);
    EXPECT_EQ(mainTable->state(), db::DataState::Edit);
    EXPECT_TRUE(closing::ApuracaoFechada(1));
    EXPECT_EQ(armazenado(1, "DATA_FECHAMENTO").toDate(), DataServidor().date());
    EXPECT_EQ(armazenado(1, "USUARIO_FECHAMENTO").toString(), UsuarioBanco());
    mainTable->cancel();
    fechaOuReabre(2);
    EXPECT_TRUE(closing::ApuracaoFechada(2));
}

TEST_P(FechamentoApuracaoTest, ReopeningWaitsForLaterPeriodsAndClearsBothStamps)
{
    insereApuracao(1, 1, QDate(2020, 1, 1), QDate(2020, 12, 31), true, completaParaFechar());
    insereApuracao(2, 1, QDate(2021, 1, 1), QDate(2021, 12, 31), true, completaParaFechar());
    abre(1);
    try {
        fechaOuReabre(1);
        FAIL() << "reopened with a later period closed";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), t(msg::PosteriorFechado));
    }
    EXPECT_TRUE(closing::ApuracaoFechada(1));
    mainTable->cancel();

    fechaOuReabre(2);
    EXPECT_FALSE(closing::ApuracaoFechada(2));
    EXPECT_TRUE(armazenado(2, "DATA_FECHAMENTO").isNull());
    EXPECT_TRUE(armazenado(2, "USUARIO_FECHAMENTO").isNull());
    EXPECT_EQ(mainTable->state(), db::DataState::Edit);
}

TEST_P(FechamentoApuracaoTest, AClosingRefusedByItsChecksStaysOpenAsTheUserLeftIt)
{
    // A substitute ECD without the term responsible's qualification.
    QVariantMap v = completaParaFechar();
    v["ECD_FINALIDADE_ESCRITURACAO"] = 1;
    insereApuracao(1, 1, QDate(2020, 1, 1), QDate(2020, 12, 31), false, v);
    abre(1);
    altera(1);
    mainTable->setValue("ECF_CONTADOR_NOME", "TYPED");
    EXPECT_THROW(closing::FechaOuReabreApuracao(*mainTable, false, [this] { grava(*mainTable); }), db::Abort);
    EXPECT_EQ(dialogo().lastText(), t(msg::QualificacaoTermo));
    EXPECT_EQ(mainTable->state(), db::DataState::Edit);
    EXPECT_TRUE(mainTable->field("DATA_FECHAMENTO").isNull());
    EXPECT_TRUE(mainTable->field("USUARIO_FECHAMENTO").isNull());
    EXPECT_EQ(mainTable->value("ECF_CONTADOR_NOME").toString(), "TYPED");
    EXPECT_FALSE(closing::ApuracaoFechada(1));
    // A save now stores the edit, not a closing.
    grava(*mainTable);
    EXPECT_FALSE(closing::ApuracaoFechada(1));
}

TEST_P(FechamentoApuracaoTest, ClosedMeansBothStampsStored)
{
    insereApuracao(1, 1, QDate(2020, 1, 1), QDate(2020, 12, 31), false, {{"DATA_FECHAMENTO", QDate(2021, 1, 5)}});
    insereApuracao(2, 1, QDate(2021, 1, 1), QDate(2021, 12, 31), false, {{"USUARIO_FECHAMENTO", "X"}});
    insereApuracao(3, 1, QDate(2022, 1, 1), QDate(2022, 12, 31), true);
    EXPECT_FALSE(closing::ApuracaoFechada(1));
    EXPECT_FALSE(closing::ApuracaoFechada(2));
    EXPECT_TRUE(closing::ApuracaoFechada(3));
    EXPECT_FALSE(closing::ApuracaoFechada(99));
}

TEST_P(FechamentoApuracaoTest, ChangingThePeriodFormAsksPerBookAndStopsAtTheFirstNo)
{
    insereApuracao(1, 1, QDate(2022, 1, 1), QDate(2022, 12, 31), false);
    insereApuracao(2, 1, QDate(2023, 1, 1), QDate(2023, 12, 31), false);
    for (const char* r : {"InserePeriodosLalur", "InserePeriodosLacs", "INSERE_PERIODOS_L210"})
        for (double id : {1.0, 2.0})
            hostdb::Routines::call(QString("PKG_APURACAO_CONTABIL.") + r, {id, 0, QDate(2022, 1, 1)});
    auto linhas = [](const char* tabela, double id) {
        return Query::scalar(QString("SELECT COUNT(*) FROM ") + tabela + " WHERE ID_APURACAO_CONTABIL = :ID",
                             {{"ID", id}}).toInt();
    };
    ASSERT_GT(linhas("APURACAO_LALUR", 1), 0);
    ASSERT_GT(linhas("APURACAO_LACS", 1), 0);

    QStringList perguntas;
    auto respostas = [&](QList<bool> r) {
        return [&perguntas, r](const QString& p) mutable {
            perguntas << p;
            return r.takeFirst();
        };
    };
    // Yes to LALUR, no to LACS: LALUR gone, LACS and L210 kept, the change refused.
    EXPECT_FALSE(closing::ApagaPeriodosParaNovaForma(1, QDate(2022, 1, 1), "T", respostas({true, false})));
    EXPECT_EQ(perguntas, QStringList({t("Já existe apuração Anual, deseja apagá-la para gerar de forma trimestral para LALUR?"),
                                      t("Já existe apuração Anual, deseja apagá-la para gerar de forma trimestral para LACS??")}));
    EXPECT_EQ(linhas("APURACAO_LALUR", 1), 0);
    EXPECT_GT(linhas("APURACAO_LACS", 1), 0);
    EXPECT_GT(linhas("APURACAO_L210", 1), 0);
    EXPECT_GT(linhas("APURACAO_LALUR", 2), 0);   // other closings untouched

    // Back to annual: only the books that still hold rows are asked about.
    perguntas.clear();
    EXPECT_TRUE(closing::ApagaPeriodosParaNovaForma(1, QDate(2022, 1, 1), "A", respostas({true, true})));
    EXPECT_EQ(perguntas, QStringList({t("Já existem apurações Trimestrais, deseja apagá-las para gerar de forma anual para LACS?"),
                                      t("Já existem apurações Trimestrais, deseja apagá-las para gerar de forma anual para L210?")}));
    EXPECT_EQ(linhas("APURACAO_LACS", 1) + linhas("APURACAO_L210", 1), 0);

    perguntas.clear();
    EXPECT_TRUE(closing::ApagaPeriodosParaNovaForma(1, QDate(2022, 1, 1), "T", respostas({})));
    EXPECT_TRUE(perguntas.isEmpty());
}

TEST_P(FechamentoApuracaoTest, TheLatestEarlierClosingIsTheLatestStart)
{
    insereApuracao(9, 1, QDate(2020, 1, 1), QDate(2020, 12, 31), false);
    insereApuracao(4, 1, QDate(2021, 1, 1), QDate(2021, 12, 31), false);
    insereApuracao(12, 2, QDate(2025, 1, 1), QDate(2025, 12, 31), false);
    EXPECT_EQ(closing::UltimaApuracao(1), 4);
    EXPECT_EQ(closing::UltimaApuracao(2), 12);
    EXPECT_EQ(closing::UltimaApuracao(3), 0);
}

TEST_P(FechamentoApuracaoTest, CompaniesAreThePermittedHeadOfficesAndABranchSessionSeesItsHeadOffice)
{
    auto empresas = [] {
        db::Dataset q;
        q.setSql(closing::SqlEmpresas());
        q.open();
        QStringList nomes;
        for (q.first(); !q.eof(); q.next())
            nomes << q.value("RAZAO_SOCIAL").toString();
        return nomes;
    };
    EXPECT_EQ(empresas(), QStringList({"(01) ALFA INDUSTRIA LTDA", "(02) BETA COMERCIO SA", "(04) GAMA COLIGADA LTDA"}));
    EXPECT_EQ(closing::FormataCgc("J", "11222333000181"), "11.222.333/0001-81");
    EXPECT_EQ(closing::FormataCgc("F", "12345678909"), "123.456.789-09");
    EXPECT_EQ(closing::EmpresaDaSessao(3), 1);   // plain branch
    EXPECT_EQ(closing::EmpresaDaSessao(4), 4);   // affiliated company: itself
    EXPECT_EQ(closing::EmpresaDaSessao(2), 2);
    EXPECT_EQ(closing::EmpresaDaSessao(99), 0);

    hostdb::grantUser(UsuarioBanco(), false, {2, 3});
    EXPECT_EQ(empresas(), QStringList({"(02) BETA COMERCIO SA"}));
}

TEST(OpcoesCSLLTest, TheQuestionFollowsTheStartYear)
{
    struct Caso {
        int ano;
        QStringList itens;
        QStringList valores;
        int colunas;
        QString inicial;
    };
    const QVector<Caso> casos = {
        {2014, {"Sim", t("Não")}, {"S", "N"}, 2, "N"},
        {2015, {"9%", "17%", "20%"}, {"1", "2", "3"}, 3, "2"},
        {2018, {"9%", "17%", "20%"}, {"1", "2", "3"}, 3, "2"},
        {2019, {"9%", "15%", "20%"}, {"1", "4", "3"}, 3, "1"},
        {2020, {"9%", "15%", "20%"}, {"1", "4", "3"}, 3, "1"},
    };
    for (const Caso& c : casos) {
        const closing::OpcoesCSLL o = closing::OpcoesAliquotaCSLL(c.ano);
        EXPECT_EQ(o.itens, c.itens) << c.ano;
        EXPECT_EQ(o.valores, c.valores) << c.ano;
        EXPECT_EQ(o.colunas, c.colunas) << c.ano;
        EXPECT_EQ(o.valorInicial, c.inicial) << c.ano;
    }
    EXPECT_GT(closing::OpcoesAliquotaCSLL(2020).largura, closing::OpcoesAliquotaCSLL(2014).largura);
    EXPECT_EQ(closing::OpcoesAliquotaCSLL(2014).legenda, t("PJ Sujeita à Alíquota da CSLL de 15%"));
}

APURACAO_DB_TESTS(FechamentoApuracaoTest);
