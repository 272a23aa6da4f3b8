// Changing the period form (annual <-> quarterly) in the closing detail window: the questions are
// asked at once, but the e-LALUR, e-LACS and L210 rows go only when the change is saved, in the
// save's transaction. Declining, cancelling or a failed save keeps every row; a user without the
// right to change cannot change the form. On both databases, with the demonstration's closings.
#include "BooksFixture.h"
#include "ClosingWindowTest.h"

#include "platform/db/Error.h"
#include "platform/hostdb/SharedRoutines.h"
#include "platform/ui/Guard.h"

using db::Query;
using namespace closingtest;
namespace demo = hostdb::demo;

class PeriodFormChangeTest : public ClosingWindowTest {
protected:
    void SetUp() override
    {
        ClosingWindowTest::SetUp();
        if (IsSkipped())
            return;
        preencheLivros(demo::ApuracaoAberta2023, QDate(2023, 1, 1));
        m_antes = contaLivros(demo::ApuracaoAberta2023);
        for (auto it = m_antes.cbegin(); it != m_antes.cend(); ++it)
            ASSERT_GT(it.value(), 0) << it.key().toStdString();
        m_outra = contaLivros(demo::ApuracaoFechada2022);
    }

    // Opens the open 2023 closing, switches it to quarterly answering yes for the three books, and
    // leaves the window with `sai`.
    void mudaParaTrimestral(const std::function<void(TF_ApuracaoContabilDetalhe&)>& sai)
    {
        TF_ApuracaoContabil& l = abre();
        ASSERT_TRUE(l.MainTable.locate("ID_APURACAO_CONTABIL", demo::ApuracaoAberta2023));
        naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
            for (int i = 0; i < 3; ++i)
                dialogo().answer(ui::Answer::Yes);
            d.rgFormaApuracao->button(1)->click();
            EXPECT_EQ(l.MainTable.value("ECF_FORMA_APURACAO").toString(), "T");
            EXPECT_EQ(mensagens().size(), 3);
            // Asked, not yet deleted.
            EXPECT_EQ(contaLivros(demo::ApuracaoAberta2023), m_antes);
            sai(d);
        });
    }

    QMap<QString, int> m_antes;   // the 2023 closing's books
    QMap<QString, int> m_outra;   // the 2022 closing's books, never touched
};

TEST_P(PeriodFormChangeTest, TheBooksGoOnlyWhenTheChangeIsSaved)
{
    mudaParaTrimestral([](TF_ApuracaoContabilDetalhe& d) { d.B_Grava->click(); });
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_FORMA_APURACAO").toString(), "T");
    const QMap<QString, int> depois = contaLivros(demo::ApuracaoAberta2023);
    for (auto it = depois.cbegin(); it != depois.cend(); ++it)
        EXPECT_EQ(it.value(), 0) << it.key().toStdString();
    // The Part B accounts belong to the closing, not to a period: they stay.
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM APURACAO_LALUR_CONTAS_PARTEB WHERE ID_LALUR_CONTAS_PARTEB = 900001")
                  .toInt(),
              1);
    EXPECT_EQ(contaLivros(demo::ApuracaoFechada2022), m_outra);
}

TEST_P(PeriodFormChangeTest, DecliningCancellingOrAFailedSaveKeepsEveryRow)
{
    // Each way ends with "Dados alterados. Deseja gravar o registro?" answered No.
    auto recusaGravar = [this](TF_ApuracaoContabilDetalhe& d) {
        dialogo().answer(ui::Answer::No);
        d.B_Sair->click();
    };
    auto nadaMudou = [this](TF_ApuracaoContabilDetalhe& d) {
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_FORMA_APURACAO").toString(), "A");
        EXPECT_EQ(contaLivros(demo::ApuracaoAberta2023), m_antes);
    };
    struct Caso {
        const char* nome;
        std::function<void(TF_ApuracaoContabilDetalhe&)> sai;
    };
    const Caso casos[] = {
        {"declined", recusaGravar},
        {"cancelled, then declined",
         [&](TF_ApuracaoContabilDetalhe& d) {
             dialogo().answer(ui::Answer::Cancel);
             d.B_Sair->click();
             nadaMudou(d);
             recusaGravar(d);
         }},
        {"save refused by the closing's checks",
         [&](TF_ApuracaoContabilDetalhe& d) {
             // Enabled for special regimes, none chosen.
             d.cxDBRadioPJHab->button(0)->click();
             d.Pergunta("RdG_IND_OUTROS")->button(1)->click();
             d.B_Grava->click();
             EXPECT_TRUE(dialogo().lastText().startsWith(t("O campo \"PJ Habilitada")));
             nadaMudou(d);
             recusaGravar(d);
         }},
        {"save failing in the database",
         [&](TF_ApuracaoContabilDetalhe& d) {
             // The L210 book, the last one deleted, cannot be: the whole save is rolled back.
             QStringList erros;
             ui::ExceptionHandler::install([&](QObject*, const std::exception& e) { erros << db::exceptionText(e); });
             Query::run("ALTER TABLE APURACAO_L210 RENAME TO APURACAO_L210_FORA");
             d.B_Grava->click();
             Query::run("ALTER TABLE APURACAO_L210_FORA RENAME TO APURACAO_L210");
             ui::ExceptionHandler::install({});
             EXPECT_EQ(erros.size(), 1);
             EXPECT_FALSE(db::Connection::dataBase().inTransaction());
             EXPECT_EQ(d.Registro().state(), db::DataState::Edit);
             nadaMudou(d);
             recusaGravar(d);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        mudaParaTrimestral(c.sai);
        EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_FORMA_APURACAO").toString(), "A");
        EXPECT_EQ(contaLivros(demo::ApuracaoAberta2023), m_antes);
        EXPECT_EQ(contaLivros(demo::ApuracaoFechada2022), m_outra);
        EXPECT_FALSE(m_lista->MainTable.updatesPending());
        EXPECT_TRUE(dialogo().answers.empty());
        delete m_lista;
        m_lista = nullptr;
        dialogo().shown.clear();
    }
}

TEST_P(PeriodFormChangeTest, BackToTheStoredFormBeforeSavingDeletesNothing)
{
    mudaParaTrimestral([&](TF_ApuracaoContabilDetalhe& d) {
        const size_t perguntas = dialogo().shown.size();
        d.rgFormaApuracao->button(0)->click();   // annual again: nothing to ask
        EXPECT_EQ(dialogo().shown.size(), perguntas);
        EXPECT_EQ(d.Registro().value("ECF_FORMA_APURACAO").toString(), "A");
        d.B_Grava->click();
    });
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_FORMA_APURACAO").toString(), "A");
    EXPECT_EQ(contaLivros(demo::ApuracaoAberta2023), m_antes);
}

TEST_P(PeriodFormChangeTest, AUserWhoMayNotChangeCannotChangeTheForm)
{
    hostdb::grantUser(UsuarioBanco(), true, {}, false, true, false);
    TF_ApuracaoContabil& l = abre();
    ASSERT_TRUE(l.MainTable.locate("ID_APURACAO_CONTABIL", demo::ApuracaoAberta2023));
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        EXPECT_FALSE(d.rgFormaApuracao->isEnabled());
        d.rgFormaApuracao->button(1)->click();
        // Even set by program, the change is refused, without a question.
        EXPECT_THROW(d.Registro().setValue("ECF_FORMA_APURACAO", "T"), db::Abort);
        EXPECT_EQ(d.Registro().value("ECF_FORMA_APURACAO").toString(), "A");
        d.B_Sair->click();
    });
    EXPECT_TRUE(dialogo().shown.empty());
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_FORMA_APURACAO").toString(), "A");
    EXPECT_EQ(contaLivros(demo::ApuracaoAberta2023), m_antes);
}

APURACAO_DB_TESTS(PeriodFormChangeTest);
