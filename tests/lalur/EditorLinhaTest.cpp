// The line window of a demonstration, used as a user does on the demonstration's open 2023
// closing: an account of the chart found by its movement, with its journal entries, and a Part B
// posting make the line's value; deleting an entry lowers the account; deleting every part leaves
// the line at 0 and the value typable again. The Part B posting window shows the account's
// balances and refuses what is missing.
#include "AbaTeste.h"

#include "framework/TF_PesquisaGlobal5.h"
#include "lalur/ServicosLinha.h"
#include "lalur/TF_DemonstracaoLucro_Detalhes.h"
#include "lalur/TF_Detalhes_ParteB.h"
#include "platform/hostdb/Routines.h"

using db::Query;
using namespace lalurtest;
namespace demo = hostdb::demo;

namespace {

const QDate Inicio(2023, 1, 1), Fim(2023, 12, 31);

class EditorLinha : public AbaTeste {
protected:
    void SetUp() override
    {
        AbaTeste::SetUp();
        if (IsSkipped())
            return;
        // The fines account of the demo (behind line 8.60 of 2022) and a Part B account of 2023
        // with an opening balance of 5.000,00 "D" and a posting of 300,00 "C" on line 173.
        conta = Query::scalar("SELECT CODIGO_CONTA_CONTABIL FROM APURACAO_LALUR_CONTAS WHERE ID_APURACAO_LALUR_CONTAS = 4").toDouble();
        movimento = lalur::ValorMovimentadoPorContaContabilPeriodo(demo::EmpresaIndustria, conta, Inicio, Fim);
        Query::run("INSERT INTO APURACAO_LALUR_CONTAS_PARTEB (ID_LALUR_CONTAS_PARTEB, ID_APURACAO_CONTABIL, CODIGO_CONTA,"
                   " DESCRICAO, DATA_CRIACAO, ID_APURACAO_LALUR_TABELA_RFB, SALDO_INICIAL, TIPO, TIPO_TRIBUTO)"
                   " SELECT 900, 2, 'PB-2023', 'Adições temporárias', :D, ID_APURACAO_LALUR_TABELA_RFB, 5000, 'D', 'I'"
                   " FROM APURACAO_LALUR_TABELA_RFB WHERE CODIGO_TABELA_RFB = '1005'",
                   {{"D", QDate(2022, 12, 31)}});
    }
    // Opens the line window of an IRPJ line of 2023 and runs `acao` inside it.
    void naLinha(lalur::AbaIRPJCSLL& a, const QString& codigo, std::function<void(TF_Lalur_DemonstracaoLucro_Detalhes&)> acao)
    {
        a.Lalur.paginas->setCurrentWidget(a.Lalur.abaDemonstracao);
        lalur::AbaIRPJCSLL::Trimestre& tr = a.Lalur.trimestres[0];
        ASSERT_TRUE(tr.consulta->locate("CODIGO_LANCAMENTO", codigo));
        bool abriu = false;
        dialogo().onModal("F_Lalur_DemonstracaoLucro_Detalhes", [&](QDialog& w) {
            abriu = true;
            acao(static_cast<TF_Lalur_DemonstracaoLucro_Detalhes&>(w));
        });
        tr.botao->click();
        EXPECT_TRUE(abriu);
    }
    // The search answers with the fines account.
    void escolheContaDeMultas()
    {
        dialogo().onModal("F_PesquisaGlobal5", [this](QDialog& p) {
            auto& s = static_cast<TF_PesquisaGlobal5&>(p);
            ASSERT_TRUE(s.Query.locate("ID", conta));
            EXPECT_NEAR(s.Query.value("Saldo").toDouble(), movimento.valor, 0.005);
            EXPECT_EQ(s.Query.value("D/C").toString(), "D");
            s.B_OK->click();
        });
    }
    double linha(const QString& codigo) { return valorLinha("LALUR", demo::ApuracaoAberta2023, codigo, Inicio).toDouble(); }

    double conta = 0;
    lalur::Movimento movimento;
};

} // namespace

TEST_P(EditorLinha, AnAccountAPostingAndEntriesMakeTheLineValue)
{
    ASSERT_GT(movimento.valor, 0);
    lalur::AbaIRPJCSLL& a = abre(demo::ApuracaoAberta2023);
    naLinha(a, "8.60", [&](TF_Lalur_DemonstracaoLucro_Detalhes& j) {
        EXPECT_EQ(j.windowTitle(), t("Detalhes Demonstração do Lucro Real"));
        EXPECT_EQ(j.PGC_Contas->tabText(0), "M305 - Parte B");
        EXPECT_EQ(j.PGC_Contas->tabText(1), t("M310 - Contas Contábeis"));
        EXPECT_TRUE(j.DBE_Valor->isEnabled());
        for (QToolButton* b : {j.btnExcluir, j.B_ModM3002T, j.B_Exclui, j.btnExcluiLanc})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        // The entries show with the accounts only.
        EXPECT_FALSE(j.grpM312->isVisible());
        j.PGC_Contas->setCurrentWidget(j.TbS_M310);
        EXPECT_TRUE(j.grpM312->isVisible());
        EXPECT_EQ(j.height(), 665);

        // The fines account: its movement of 2023, each of its entries once, the line follows.
        escolheContaDeMultas();
        j.B_Add->click();
        ASSERT_EQ(j.Q_M310.recordCount(), 1);
        EXPECT_NEAR(j.Q_M310.value("VALOR").toDouble(), movimento.valor, 0.005);
        EXPECT_EQ(j.Q_M310.value("TIPO").toString(), "D");
        const int entradas = Query::scalar("SELECT COUNT(DISTINCT I.ID_LANCAMENTO_CONTABIL) FROM ITEM_LANCAMENTO_CONTABIL I"
                                           " JOIN LANCAMENTO_CONTABIL L ON L.ID_LANCAMENTO_CONTABIL = I.ID_LANCAMENTO_CONTABIL"
                                           " WHERE I.CODIGO_CONTA_CONTABIL = :C AND L.DATA >= :I AND L.DATA <= :F"
                                           " AND L.ORIGEM <> 9 AND COALESCE(I.ID_FILIAL, 0) <> :AFILIADA",
                                           {{"C", conta}, {"I", Inicio}, {"F", Fim}, {"AFILIADA", demo::FilialColigada}})
                                 .toInt();
        EXPECT_EQ(j.Q_M312.recordCount(), entradas);
        EXPECT_GT(entradas, 1);
        EXPECT_NEAR(linha("8.60"), movimento.valor, 0.005);
        EXPECT_NEAR(j.DS_Linha.dataset()->value("VALOR").toDouble(), movimento.valor, 0.005);
        EXPECT_FALSE(j.DBE_Valor->isEnabled());
        EXPECT_EQ(j.lblTipoTotal->text(), "D");
        // The same account again adds nothing, without a message.
        escolheContaDeMultas();
        j.B_Add->click();
        EXPECT_EQ(j.Q_M310.recordCount(), 1);
        EXPECT_TRUE(dialogo().shown.empty()) << dialogo().lastText().toStdString();

        // A Part B posting of 100,00 "C": the addition is lowered by it.
        QStringList avisos;
        dialogo().onModal("F_Detalhes_ParteB", [&](QDialog& d) {
            auto& b = static_cast<TF_Detalhes_ParteB&>(d);
            EXPECT_EQ(b.windowTitle(), t("Detalhes Parte B - LALUR"));
            EXPECT_TRUE(b.edtCodigoConta->isEnabled());
            digita(b.edtCodigoConta, "PB-2023");
            sai(b.edtCodigoConta);
            // No earlier posting in the year: the opening balance is all there is.
            EXPECT_EQ(b.lblDescricaoConta->text(), t("Adições temporárias"));
            EXPECT_EQ(b.lblSaldoInicial->text(), "5.000,00");
            EXPECT_EQ(b.lblTipoSaldoInicial->text(), "D");
            EXPECT_EQ(b.lblLancamentos->text(), "0,00");
            EXPECT_EQ(b.lblTipoLancamentos->text(), "");
            EXPECT_EQ(b.lblDisponivel->text(), "5.000,00");
            EXPECT_EQ(b.lblTipoDisponivel->text(), "D");
            b.B_Grava->click();
            digita(b.edtValor, "100");
            sai(b.edtValor);
            b.B_Grava->click();
            avisos = erros;
            j.Q_M305.setValue("TIPO", "C");
            b.B_Grava->click();
            EXPECT_FALSE(b.isVisible());
        });
        j.btnAdd->click();
        EXPECT_EQ(avisos, QStringList({t("Obrigatório informar o valor!"), t("Obrigatório informar se é crédito ou débito!")}));
        erros.clear();
        ASSERT_EQ(j.Q_M305.recordCount(), 1);
        EXPECT_EQ(j.Q_M305.value("CODIGO_CONTA").toString(), "PB-2023");
        EXPECT_NEAR(linha("8.60"), movimento.valor - 100, 0.005);

        // A second posting on the same line offers no account: the only one is taken.
        dialogo().onModal("F_Detalhes_ParteB", [&](QDialog& d) {
            auto& b = static_cast<TF_Detalhes_ParteB&>(d);
            digita(b.edtCodigoConta, "PB-2023");
            sai(b.edtCodigoConta);
            EXPECT_EQ(dialogo().lastText(), t("Código de Conta Inválido"));
            EXPECT_TRUE(b.edtCodigoConta->text().isEmpty());
            b.B_Sair->click();
        });
        j.btnAdd->click();
        EXPECT_EQ(j.Q_M305.recordCount(), 1);

        // One entry less: the account loses that entry's items, the line follows.
        j.PGC_Contas->setCurrentWidget(j.TbS_M310);
        ASSERT_TRUE(j.btnExcluiLanc->isEnabled());
        const double item = j.Q_M312.value("VALOR_TIPO").toDouble();
        dialogo().answer(ui::Answer::Yes);   // "Deseja Excluir o Registro?"
        j.btnExcluiLanc->click();
        EXPECT_EQ(j.Q_M312.recordCount(), entradas - 1);
        EXPECT_NEAR(j.Q_M310.value("VALOR").toDouble(), movimento.valor - item, 0.005);
        EXPECT_NEAR(linha("8.60"), movimento.valor - item - 100, 0.005);
        // "No" keeps the entry.
        dialogo().answer(ui::Answer::No);
        j.btnExcluiLanc->click();
        EXPECT_EQ(j.Q_M312.recordCount(), entradas - 1);
        j.B_Grava->click();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join("; ").toStdString();
    // The window closed with a new value: the period's totals follow.
    EXPECT_NEAR(linha("93"), linha("8.60") + linha("9"), 0.005);
    EXPECT_NEAR(linha("169"), linha("2") + linha("93") - linha("168"), 0.005);

    // Deleting every part leaves the line at 0, the value typable, and no entries behind.
    naLinha(a, "8.60", [&](TF_Lalur_DemonstracaoLucro_Detalhes& j) {
        EXPECT_FALSE(j.DBE_Valor->isEnabled());
        EXPECT_EQ(j.Q_M305.recordCount(), 1);
        dialogo().answer(ui::Answer::Yes);
        j.btnExcluir->click();
        EXPECT_FALSE(j.DBE_Valor->isEnabled());
        dialogo().answer(ui::Answer::Yes);
        j.B_Exclui->click();
        EXPECT_EQ(j.Q_M310.recordCount(), 0);
        EXPECT_TRUE(j.DBE_Valor->isEnabled());
        EXPECT_EQ(linha("8.60"), 0.0);
        j.B_Grava->click();
    });
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM APURACAO_LALUR_LANCAMENTOS L JOIN APURACAO_LALUR_CONTAS C"
                            " ON C.ID_APURACAO_LALUR_CONTAS = L.ID_APURACAO_LALUR_CONTAS JOIN APURACAO_LALUR A"
                            " ON A.ID_APURACAO_LALUR = C.ID_APURACAO_LALUR WHERE A.ID_APURACAO_CONTABIL = 2")
                  .toInt(),
              0);
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM APURACAO_LALUR_LANCAMENTOS WHERE ID_APURACAO_LALUR_CONTAS NOT IN"
                            " (SELECT ID_APURACAO_LALUR_CONTAS FROM APURACAO_LALUR_CONTAS)")
                  .toInt(),
              0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join("; ").toStdString();
}

TEST_P(EditorLinha, APostingShowsWhatThePeriodPostedAlready)
{
    // 300,00 "C" posted on line 173 of 2023: the posting on line 8.60 sees it.
    hostdb::Routines::call("PKG_APURACAO_CONTABIL.InserePeriodosLalur", {demo::ApuracaoAberta2023, 0, Inicio});
    Query::run("INSERT INTO APURACAO_LALUR_LANC_PARTEB (ID_APURACAO_LALUR_LANC_PARTEB, ID_APURACAO_LALUR,"
               " ID_APURACAO_LALUR_C_PARTEB, VALOR, TIPO)"
               " SELECT 901, L.ID_APURACAO_LALUR, 900, 300, 'C' FROM APURACAO_LALUR L JOIN TIPO_LANCAMENTO_LALUR T"
               " ON T.ID_TIPO_LANCAMENTO_LALUR = L.ID_TIPO_LANCAMENTO_LALUR"
               " WHERE L.ID_APURACAO_CONTABIL = 2 AND T.CODIGO_LANCAMENTO = '173'");
    lalur::AbaIRPJCSLL& a = abre(demo::ApuracaoAberta2023);
    ASSERT_EQ(Query::scalar("SELECT COUNT(*) FROM APURACAO_LALUR_LANC_PARTEB WHERE ID_APURACAO_LALUR_LANC_PARTEB = 901").toInt(), 1);
    naLinha(a, "8.60", [&](TF_Lalur_DemonstracaoLucro_Detalhes& j) {
        dialogo().onModal("F_Detalhes_ParteB", [&](QDialog& d) {
            auto& b = static_cast<TF_Detalhes_ParteB&>(d);
            // The search offers the account (it has no posting on this line).
            dialogo().onModal("F_PesquisaGlobal5", [](QDialog& p) {
                auto& s = static_cast<TF_PesquisaGlobal5&>(p);
                ASSERT_EQ(s.Query.recordCount(), 1);
                s.B_OK->click();
            });
            b.btnPesquisaConta->click();
            EXPECT_EQ(b.edtCodigoConta->text(), "PB-2023");
            EXPECT_EQ(b.lblLancamentos->text(), "300,00");
            EXPECT_EQ(b.lblTipoLancamentos->text(), "C");
            // Posted credits: −(5.000 − 300), shown with the postings' "C".
            EXPECT_EQ(b.lblDisponivel->text(), "-4.700,00");
            EXPECT_EQ(b.lblTipoDisponivel->text(), "C");
            b.B_Sair->click();
        });
        j.btnAdd->click();
        EXPECT_EQ(j.Q_M305.recordCount(), 0);
        j.B_Sair->click();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join("; ").toStdString();
}

APURACAO_DB_TESTS(EditorLinha);
