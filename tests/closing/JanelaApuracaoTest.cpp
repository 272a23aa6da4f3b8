// The closings windows as a user works them, offscreen, on a copy of the demonstration database
// (both databases): the list with its companies, creating, filling, saving, closing, reopening and
// deleting closings of both demo companies, and the detail window's rules.
#include "ClosingWindowTest.h"

#include "closing/ConsultasApuracao.h"
#include "closing/FechamentoApuracao.h"
#include "closing/RegistroApuracao.h"
#include "closing/TF_ApuracaoContabil.h"
#include "closing/TF_ApuracaoContabilDetalhe.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Demo.h"
#include "platform/hostdb/Routines.h"
#include "platform/hostdb/Session.h"
#include "platform/hostdb/SharedRoutines.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Styling.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using db::Query;
using namespace closingtest;
namespace demo = hostdb::demo;
namespace msg = closing::msg;


class JanelaApuracaoTest : public closingtest::ClosingWindowTest {
protected:
    TF_ApuracaoContabilDetalhe& detalhe() { return *m_lista->Detalhe(); }
    void posiciona(double id) { ASSERT_TRUE(m_lista->MainTable.locate("ID_APURACAO_CONTABIL", id)); }
};

TEST_P(JanelaApuracaoTest, TheListShowsThePermittedHeadOfficesAndABranchSessionSeesItsHeadOffice)
{
    TF_ApuracaoContabil& l = abre(demo::EmpresaFilial);
    QList<int> empresas;
    for (int i = 0; i < l.DBLookupComboBoxEmpresa->count(); ++i)
        empresas << l.DBLookupComboBoxEmpresa->itemData(i).toInt();
    std::sort(empresas.begin(), empresas.end());
    EXPECT_EQ(empresas, QList<int>({demo::EmpresaIndustria, demo::EmpresaServicos, demo::EmpresaColigada,
                                    demo::EmpresaConsultoria}));
    EXPECT_EQ(l.CodigoEmpresa(), demo::EmpresaIndustria);
    EXPECT_TRUE(l.DBLookupComboBoxEmpresa->currentText().startsWith("(01) "));
    EXPECT_EQ(l.MainTable.recordCount(), 2);
    QStringList titulos;
    for (const ui::GridColumn& c : l.cxGridApuracaoContabil->columns())
        titulos << c.caption;
    EXPECT_EQ(titulos, QStringList({t("Chave Apuração"), "Data Inicial", "Data Final", t("Usuário Apuração"),
                                    "Data Fechamento", t("Usuário Fechamento")}));
    EXPECT_TRUE(l.B_Altera->isEnabled());
    EXPECT_FALSE(l.B_Filtro->isVisibleTo(&l));
    ASSERT_NE(l.Detalhe(), nullptr);
    EXPECT_EQ(F_ApuracaoContabilDetalhe.data(), l.Detalhe());

    // The user picks the other company: its closings follow.
    escolhe(l.DBLookupComboBoxEmpresa, demo::EmpresaServicos);
    EXPECT_EQ(l.MainTable.recordCount(), 1);
    EXPECT_EQ(l.MainTable.value("ID_APURACAO_CONTABIL").toInt(), demo::ApuracaoConsolidada2022);

    // A closing stored meanwhile by someone else shows after "&Localiza".
    Query::run("INSERT INTO APURACAO_CONTABIL (ID_APURACAO_CONTABIL, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL) "
               "VALUES (900, 2, :I, :F)", {{"I", QDate(2024, 1, 1)}, {"F", QDate(2024, 12, 31)}});
    l.B_Localiza->click();
    EXPECT_EQ(l.MainTable.recordCount(), 2);
}

TEST_P(JanelaApuracaoTest, AnAffiliatedCompanySessionStartsOnItselfWithNothingToChange)
{
    TF_ApuracaoContabil& l = abre(demo::EmpresaColigada);
    EXPECT_EQ(l.CodigoEmpresa(), demo::EmpresaColigada);
    EXPECT_EQ(l.MainTable.recordCount(), 0);
    EXPECT_FALSE(l.B_Altera->isEnabled());
    EXPECT_FALSE(l.B_Exclui->isEnabled());
    EXPECT_TRUE(l.B_Novo->isEnabled());
    l.btnExportaExcel->click();   // nothing to export: nothing asked, nothing said
    EXPECT_TRUE(dialogo().shown.empty());
    EXPECT_TRUE(dialogo().fileRequests.empty());
}

TEST_P(JanelaApuracaoTest, ANewClosingIsTypedAndSavedThroughTheDetailWindow)
{
    TF_ApuracaoContabil& l = abre(demo::EmpresaServicos);
    ASSERT_EQ(l.CodigoEmpresa(), demo::EmpresaServicos);
    double id = 0;
    naJanela(l.B_Novo, [&](TF_ApuracaoContabilDetalhe& d) {
        id = d.IdApuracao();
        EXPECT_GT(id, 3);
        EXPECT_TRUE(d.txtEmpresa->text().contains("(02)"));
        digita(d.edtDataInicial, "01012023");
        sai(d.edtDataInicial);
        EXPECT_EQ(d.edtDataFinal->text(), "31/12/2023");
        EXPECT_EQ(d.txtVersaoECD->text(), "9.00");
        EXPECT_EQ(d.txtVersaoECF->text(), "0010");
        EXPECT_EQ(d.lblCSLL->text(), t("PJ Sujeita à Alíquota da CSLL de 9% ou 15% ou 20%"));
        ASSERT_EQ(d.cxDBRadioCSLL->items().size(), 3);
        EXPECT_EQ(d.cxDBRadioCSLL->itemIndex(), 0);
        digita(d.edtNome, "FULANO DE TAL");
        sai(d.edtNome);
        d.B_Grava->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(l.v_ultima_apuracao, demo::ApuracaoConsolidada2022);
    EXPECT_EQ(armazenado(id, "CODIGO_EMPRESA").toInt(), demo::EmpresaServicos);
    EXPECT_EQ(armazenado(id, "DATA_FINAL").toDate(), QDate(2023, 12, 31));
    EXPECT_EQ(armazenado(id, "ECF_CONTADOR_NOME").toString(), "FULANO DE TAL");
    EXPECT_EQ(armazenado(id, "ECF_IND_ALIQ_CSLL").toString(), "1");
    // Not consolidated until the user says so, although closing 3 is.
    EXPECT_EQ(armazenado(id, "ESCRITURACAO_CONSOLIDADA").toInt(), 0);
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM ECD_EMPRESA_CONSOLIDADA WHERE ID_APURACAO_CONTABIL = :ID",
                            {{"ID", id}}).toInt(), 0);
    EXPECT_EQ(armazenado(id, "ECF_CONTADOR_CRC").toString(), "123456");
    EXPECT_TRUE(armazenado(id, "DATA_FECHAMENTO").isNull());
    EXPECT_EQ(l.MainTable.recordCount(), 2);
    EXPECT_FALSE(l.MainTable.updatesPending());
}

TEST_P(JanelaApuracaoTest, ANewClosingTakesTheLastOnesConsolidationOnlyWhenTheUserTicksTheOption)
{
    TF_ApuracaoContabil& l = abre(demo::EmpresaServicos);
    double id = 0;
    naJanela(l.B_Novo, [&](TF_ApuracaoContabilDetalhe& d) {
        id = d.IdApuracao();
        // Without a start date no other tab opens.
        d.PageControl2->setCurrentIndex(TF_ApuracaoContabilDetalhe::IdxConsolidacao);
        EXPECT_EQ(dialogo().lastText(), t("ATENÇÃO! Informe a data inicial."));
        EXPECT_EQ(d.PageControl2->currentIndex(), int(TF_ApuracaoContabilDetalhe::IdxGerais));
        EXPECT_TRUE(armazenado(id, "ID_APURACAO_CONTABIL").isNull());

        digita(d.edtDataInicial, "01012023");
        sai(d.edtDataInicial);
        d.PageControl2->setCurrentIndex(TF_ApuracaoContabilDetalhe::IdxConsolidacao);
        // Opening the tab stores nothing and copies nothing: the new closing is not consolidated.
        EXPECT_EQ(l.MainTable.state(), db::DataState::Insert);
        EXPECT_TRUE(armazenado(id, "ID_APURACAO_CONTABIL").isNull());
        auto* opcao = d.findChild<ui::DBCheckBox*>("DBCheckBox1");
        ASSERT_NE(opcao, nullptr);
        EXPECT_TRUE(opcao->isVisibleTo(&d));
        EXPECT_FALSE(opcao->isChecked());
        EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM ECD_EMPRESA_CONSOLIDADA WHERE ID_APURACAO_CONTABIL = :ID",
                                {{"ID", id}}).toInt(), 0);
        // Ticking it saves the closing (back in edit) and copies the consolidation over the new period.
        opcao->click();
        EXPECT_EQ(l.MainTable.state(), db::DataState::Edit);
        EXPECT_EQ(armazenado(id, "ESCRITURACAO_CONSOLIDADA").toInt(), 1);
        EXPECT_EQ(armazenado(id, "DATA_FINAL").toDate(), QDate(2023, 12, 31));
        d.B_Sair->click();
    });
    Query q("SELECT CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL FROM ECD_EMPRESA_CONSOLIDADA "
            "WHERE ID_APURACAO_CONTABIL = :ID ORDER BY CODIGO_EMPRESA");
    q.bind("ID", id);
    q.exec();
    QStringList linhas;
    while (q.next())
        linhas << QString("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toDate().toString("yyyyMMdd"),
                                                                  q.value(2).toDate().toString("yyyyMMdd"));
    EXPECT_EQ(linhas, QStringList({"1 20230101 20231231", "2 20230101 20231231"}));
    EXPECT_GT(Query::scalar("SELECT COUNT(*) FROM ECD_CONTA_CONSOLIDADA WHERE ID_APURACAO_CONTABIL = :ID",
                            {{"ID", id}}).toInt(), 0);
}

TEST_P(JanelaApuracaoTest, AClosingIsClosedAndReopenedInTheDetailWindow)
{
    TF_ApuracaoContabil& l = abre();
    posiciona(demo::ApuracaoAberta2023);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        EXPECT_EQ(d.B_ImprimirApuracao->text(), "Fechar");
        EXPECT_FALSE(ui::isReadOnly(d.edtNome));
        // Incomplete: no legally responsible signatory.
        d.B_ImprimirApuracao->click();
        EXPECT_EQ(dialogo().lastText(), t(msg::ResponsavelLegal));
        EXPECT_FALSE(closing::ApuracaoFechada(demo::ApuracaoAberta2023));
        EXPECT_TRUE(l.MainTable.field("DATA_FECHAMENTO").isNull());
        EXPECT_EQ(d.B_ImprimirApuracao->text(), "Fechar");

        d.rdbRespAssinante2->click();
        escolhe(d.lkpContadorUF, "SP");
        digita(d.edtContadorValidadeCRC, "31122030");
        sai(d.edtContadorValidadeCRC);
        d.B_ImprimirApuracao->click();
        EXPECT_TRUE(closing::ApuracaoFechada(demo::ApuracaoAberta2023));
        EXPECT_EQ(d.B_ImprimirApuracao->text(), "Reabrir");
        EXPECT_EQ(d.txtDataFechamento->text(), DataServidor().date().toString("dd/MM/yyyy"));
        EXPECT_EQ(d.txtUsuarioFechamento->text(), UsuarioBanco());
        // Locked, but for the output paths.
        EXPECT_TRUE(ui::isReadOnly(d.edtNome));
        EXPECT_TRUE(ui::isReadOnly(d.edtDataInicial));
        EXPECT_FALSE(d.rgFormaApuracao->isEnabled());
        EXPECT_FALSE(d.edtCaminhoECD->isReadOnly());
        EXPECT_TRUE(d.B_ImprimirApuracao->isEnabled());

        d.B_ImprimirApuracao->click();
        EXPECT_FALSE(closing::ApuracaoFechada(demo::ApuracaoAberta2023));
        EXPECT_EQ(d.B_ImprimirApuracao->text(), "Fechar");
        EXPECT_FALSE(ui::isReadOnly(d.edtNome));
        d.B_Sair->click();
    });
    EXPECT_TRUE(armazenado(demo::ApuracaoAberta2023, "DATA_FECHAMENTO").isNull());
    EXPECT_TRUE(armazenado(demo::ApuracaoAberta2023, "USUARIO_FECHAMENTO").isNull());
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_PROCURADOR_RESP_LEGAL").toString(), "S");
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_CONTADOR_CRC_UF").toString(), "SP");
}

TEST_P(JanelaApuracaoTest, PeriodsCloseAndReopenOnlyInTheirOrder)
{
    // A 2021 closing still open before the closed 2022 one.
    Query::run("INSERT INTO APURACAO_CONTABIL (ID_APURACAO_CONTABIL, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL, "
               "ECF_FORMA_APURACAO) VALUES (900, 1, :I, :F, 'A')", {{"I", QDate(2021, 1, 1)}, {"F", QDate(2021, 12, 31)}});
    Query::run("UPDATE APURACAO_CONTABIL SET ECF_PROCURADOR_RESP_LEGAL = 'S', ECF_CONTADOR_CRC_UF = 'SP', "
               "ECF_CONTADOR_CRC_DATA = :D WHERE ID_APURACAO_CONTABIL = 2", {{"D", QDate(2030, 1, 1)}});
    TF_ApuracaoContabil& l = abre();
    posiciona(demo::ApuracaoAberta2023);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        d.B_ImprimirApuracao->click();
        d.B_Sair->click();
    });
    EXPECT_EQ(dialogo().lastText(), t(msg::AnteriorEmAberto));
    EXPECT_FALSE(closing::ApuracaoFechada(demo::ApuracaoAberta2023));

    Query::run("DELETE FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = 900");
    l.B_Localiza->click();
    posiciona(demo::ApuracaoAberta2023);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        d.B_ImprimirApuracao->click();
        d.B_Sair->click();
    });
    ASSERT_TRUE(closing::ApuracaoFechada(demo::ApuracaoAberta2023));

    // 2022 cannot be reopened while 2023 is closed.
    posiciona(demo::ApuracaoFechada2022);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        EXPECT_EQ(d.B_ImprimirApuracao->text(), "Reabrir");
        d.B_ImprimirApuracao->click();
        d.B_Sair->click();
    });
    EXPECT_EQ(dialogo().lastText(), t(msg::PosteriorFechado));
    EXPECT_TRUE(closing::ApuracaoFechada(demo::ApuracaoFechada2022));
}

TEST_P(JanelaApuracaoTest, OnlyAnOpenClosingIsDeleted)
{
    TF_ApuracaoContabil& l = abre();
    posiciona(demo::ApuracaoFechada2022);
    dialogo().answer(ui::Answer::Yes);
    l.B_Exclui->click();
    EXPECT_EQ(dialogo().lastText(), t(msg::ExclusaoFechada));
    EXPECT_FALSE(armazenado(demo::ApuracaoFechada2022, "ID_APURACAO_CONTABIL").isNull());
    EXPECT_EQ(l.MainTable.recordCount(), 2);

    posiciona(demo::ApuracaoAberta2023);
    dialogo().answer(ui::Answer::No);
    l.B_Exclui->click();
    EXPECT_FALSE(armazenado(demo::ApuracaoAberta2023, "ID_APURACAO_CONTABIL").isNull());
    dialogo().answer(ui::Answer::Yes);
    l.B_Exclui->click();
    EXPECT_TRUE(armazenado(demo::ApuracaoAberta2023, "ID_APURACAO_CONTABIL").isNull());
    EXPECT_EQ(l.MainTable.recordCount(), 1);
}

TEST_P(JanelaApuracaoTest, ChangingThePeriodFormAsksPerBookAndARefusalKeepsTheForm)
{
    for (const char* r : {"InserePeriodosLalur", "InserePeriodosLacs"})
        hostdb::Routines::call(QString("PKG_APURACAO_CONTABIL.") + r, {demo::ApuracaoAberta2023, 0, QDate(2023, 1, 1)});
    auto linhas = [](const char* tabela) {
        return Query::scalar(QString("SELECT COUNT(*) FROM ") + tabela + " WHERE ID_APURACAO_CONTABIL = 2").toInt();
    };
    ASSERT_GT(linhas("APURACAO_LALUR"), 0);
    TF_ApuracaoContabil& l = abre();
    posiciona(demo::ApuracaoAberta2023);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        d.PageControl2->setCurrentIndex(TF_ApuracaoContabilDetalhe::IdxQuestionario);
        dialogo().answer(ui::Answer::Yes);   // LALUR
        dialogo().answer(ui::Answer::No);    // LACS
        d.rgFormaApuracao->button(1)->click();
        EXPECT_EQ(d.rgFormaApuracao->itemIndex(), 0);
        EXPECT_EQ(l.MainTable.value("ECF_FORMA_APURACAO").toString(), "A");
        EXPECT_EQ(d.PageControl2->currentIndex(), int(TF_ApuracaoContabilDetalhe::IdxGerais));
        dialogo().answer(ui::Answer::No);    // nothing to save
        d.B_Sair->click();
    });
    const QStringList m = mensagens();
    ASSERT_GE(m.size(), 2);
    EXPECT_EQ(m[0], t("Já existe apuração Anual, deseja apagá-la para gerar de forma trimestral para LALUR?"));
    EXPECT_EQ(m[1], t("Já existe apuração Anual, deseja apagá-la para gerar de forma trimestral para LACS??"));
    // Asked, not deleted: the books go only when a change of the form is saved.
    EXPECT_GT(linhas("APURACAO_LALUR"), 0);
    EXPECT_GT(linhas("APURACAO_LACS"), 0);
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_FORMA_APURACAO").toString(), "A");
}

TEST_P(JanelaApuracaoTest, TaxNumbersTakeElevenOrFourteenDigitsAndShowTheirMask)
{
    TF_ApuracaoContabil& l = abre();
    posiciona(demo::ApuracaoAberta2023);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        digita(d.edtCNPJ_CPF, "12345a67890");
        EXPECT_EQ(d.edtCNPJ_CPF->text(), "1234567890");   // digits only
        sai(d.edtCNPJ_CPF);
        EXPECT_EQ(dialogo().lastText(), t(closing::msg::DigitosCnpjCpf));
        EXPECT_TRUE(d.edtCNPJ_CPF->hasFocus());
        QTest::keyClick(d.edtCNPJ_CPF, Qt::Key_End);
        QTest::keyClicks(d.edtCNPJ_CPF, "9");
        sai(d.edtCNPJ_CPF);
        EXPECT_EQ(l.MainTable.value("ECF_CONTADOR_CNPJ_CPF").toString(), "12345678909");
        EXPECT_EQ(d.edtCNPJ_CPF->displayText(), "123.456.789-09");
        digita(d.edtCNPJ_CPF_Procurador, "11222333000181");
        sai(d.edtCNPJ_CPF_Procurador);
        EXPECT_EQ(d.edtCNPJ_CPF_Procurador->displayText(), "11.222.333/0001-81");
        d.B_Grava->click();
    });
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_CONTADOR_CNPJ_CPF").toString(), "12345678909");
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_PROCURADOR_CNPJ_CPF").toString(), "11222333000181");
}

TEST_P(JanelaApuracaoTest, GeneralFieldsFollowTheirEnablingRules)
{
    TF_ApuracaoContabil& l = abre();
    posiciona(demo::ApuracaoAberta2023);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        db::Dataset& r = l.MainTable;
        // Special regimes only under the habilitation answer.
        EXPECT_FALSE(d.Pergunta("RdG_IND_OUTROS")->isHidden());
        d.cxDBRadioPJHab->button(1)->click();
        EXPECT_TRUE(d.Pergunta("RdG_IND_REPES")->isHidden());
        EXPECT_TRUE(d.LegendasPerguntas.value("RdG_IND_OUTROS")->isHidden());
        d.cxDBRadioPJHab->button(0)->click();
        EXPECT_FALSE(d.Pergunta("RdG_IND_REPES")->isHidden());

        // SCP fields only for an SCP book.
        EXPECT_TRUE(ui::isReadOnly(d.edtCodigoSCP));
        escolhe(d.cmbIndicadorTipoECF, "1");
        EXPECT_FALSE(ui::isReadOnly(d.edtCodigoSCP));
        digita(d.edtCodigoSCP, "SCP01");
        sai(d.edtCodigoSCP);
        EXPECT_EQ(r.value("ECF_ECD_COD_SCP").toString(), "SCP01");
        escolhe(d.cmbIndicadorTipoECF, "0");
        EXPECT_TRUE(ui::isReadOnly(d.edtCodigoSCP));
        EXPECT_TRUE(r.field("ECF_ECD_COD_SCP").isNull());

        // Presumed profit: the revenue criterion opens with 1; real profit clears it.
        EXPECT_FALSE(d.cmbIndRecReceita->isEnabled());
        escolhe(d.cmbFormaTributacao, "5");
        EXPECT_TRUE(d.cmbIndRecReceita->isEnabled());
        EXPECT_EQ(r.value("ECF_IND_REC_RECEITA").toInt(), 1);
        EXPECT_TRUE(d.cmbEscrituracao->isEnabled());
        escolhe(d.cmbFormaTributacao, "1");
        EXPECT_FALSE(d.cmbIndRecReceita->isEnabled());
        EXPECT_TRUE(r.field("ECF_IND_REC_RECEITA").isNull());
        EXPECT_FALSE(d.cmbEscrituracao->isEnabled());

        // The IRPJ and CSLL tab only for real profit.
        EXPECT_TRUE(d.PageControl2->isTabVisible(TF_ApuracaoContabilDetalhe::IdxIRPJCSLL));
        escolhe(d.cmbFormaTributacaoPeriodoDetalhe, "P");
        EXPECT_FALSE(d.PageControl2->isTabVisible(TF_ApuracaoContabilDetalhe::IdxIRPJCSLL));

        // A special situation opens its date, which moves the end of the period.
        EXPECT_TRUE(ui::isReadOnly(d.edtDataSituacaoEspecial2));
        escolhe(d.cmbIndicadorSituacaoEspecial, "9");
        EXPECT_FALSE(ui::isReadOnly(d.edtDataSituacaoEspecial2));
        digita(d.edtDataSituacaoEspecial2, "15062023");
        sai(d.edtDataSituacaoEspecial2);
        EXPECT_EQ(d.edtDataFinal->text(), "14/06/2023");

        // Leaving the start date unchanged keeps the CSLL answer.
        r.setValue("ECF_IND_ALIQ_CSLL", "3");
        d.edtDataInicial->setFocus();
        sai(d.edtDataInicial);
        EXPECT_EQ(r.value("ECF_IND_ALIQ_CSLL").toString(), "3");
        dialogo().answer(ui::Answer::No);
        d.B_Sair->click();
    });
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_FORMA_TRIB_PER").toString(), "R");
}

TEST_P(JanelaApuracaoTest, ARefusedSaveKeepsTheWindowOpenWithWhatWasTyped)
{
    TF_ApuracaoContabil& l = abre();
    posiciona(demo::ApuracaoAberta2023);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        // Enabled for special regimes, none chosen.
        d.cxDBRadioPJHab->button(0)->click();
        d.Pergunta("RdG_IND_OUTROS")->button(1)->click();
        digita(d.edtNome, "BELTRANO");
        d.B_Grava->click();
        EXPECT_TRUE(dialogo().lastText().startsWith(t("O campo \"PJ Habilitada ao Repes")));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(l.MainTable.value("ECF_CONTADOR_NOME").toString(), "BELTRANO");
        EXPECT_EQ(l.MainTable.state(), db::DataState::Edit);
        dialogo().answer(ui::Answer::No);
        d.B_Sair->click();
    });
    EXPECT_TRUE(armazenado(demo::ApuracaoAberta2023, "ECF_CONTADOR_NOME").isNull());
    EXPECT_FALSE(l.MainTable.updatesPending());
}

TEST_P(JanelaApuracaoTest, ADatabaseErrorReachesTheErrorHandlerAndTheRecordStaysInEdit)
{
    // A unique period per company makes a second 2023 closing fail in the database.
    Query::run("CREATE UNIQUE INDEX UX_TESTE_PERIODO ON APURACAO_CONTABIL (CODIGO_EMPRESA, DATA_INICIAL)");
    QStringList erros;
    ui::ExceptionHandler::install([&](QObject*, const std::exception& e) { erros << db::exceptionText(e); });
    TF_ApuracaoContabil& l = abre();
    naJanela(l.B_Novo, [&](TF_ApuracaoContabilDetalhe& d) {
        digita(d.edtDataInicial, "01012023");
        sai(d.edtDataInicial);
        digita(d.edtNome, "SICRANO");
        sai(d.edtNome);
        d.B_Grava->click();
        EXPECT_EQ(erros.size(), 1);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(l.MainTable.state(), db::DataState::Edit);
        EXPECT_EQ(l.MainTable.value("ECF_CONTADOR_NOME").toString(), "SICRANO");
        EXPECT_FALSE(db::Connection::dataBase().inTransaction());
        dialogo().answer(ui::Answer::No);
        d.B_Sair->click();
    });
    ui::ExceptionHandler::install({});
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM APURACAO_CONTABIL WHERE CODIGO_EMPRESA = 1").toInt(), 2);
    EXPECT_EQ(l.MainTable.recordCount(), 2);
    EXPECT_FALSE(l.MainTable.updatesPending());
}

TEST_P(JanelaApuracaoTest, ChangingAClosingOffersTheCsllRatesOfItsStartYear)
{
    struct Caso {
        int id;
        int ano;
        QStringList itens;
        const char* legenda;
    };
    const QVector<Caso> casos = {
        {901, 2014, {"Sim", t("Não")}, "PJ Sujeita à Alíquota da CSLL de 15%"},
        {902, 2016, {"9%", "17%", "20%"}, "PJ Sujeita à Alíquota da CSLL de 9% ou 17% ou 20%"},
        {903, 2019, {"9%", "15%", "20%"}, "PJ Sujeita à Alíquota da CSLL de 9% ou 15% ou 20%"},
    };
    for (const Caso& c : casos)
        Query::run("INSERT INTO APURACAO_CONTABIL (ID_APURACAO_CONTABIL, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL, "
                   "ECF_FORMA_APURACAO, ECF_IND_ALIQ_CSLL) VALUES (:ID, 2, :I, :F, 'A', '2')",
                   {{"ID", c.id}, {"I", QDate(c.ano, 1, 1)}, {"F", QDate(c.ano, 12, 31)}});
    TF_ApuracaoContabil& l = abre(demo::EmpresaServicos);
    for (const Caso& c : casos) {
        posiciona(c.id);
        naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
            QStringList itens;
            for (const auto& i : d.cxDBRadioCSLL->items())
                itens << i.caption;
            EXPECT_EQ(itens, c.itens) << c.ano;
            EXPECT_EQ(d.lblCSLL->text(), t(c.legenda));
            // The stored answer is kept: "2" is 17% only from 2015 to 2018.
            EXPECT_EQ(d.cxDBRadioCSLL->itemIndex(), c.ano == 2016 ? 1 : -1) << c.ano;
            EXPECT_EQ(l.MainTable.value("ECF_IND_ALIQ_CSLL").toString(), "2");
            d.B_Sair->click();
        });
    }
}

TEST_P(JanelaApuracaoTest, TheHeaderListsTheBranchTaxNumbersOfACompanyWithSeveral)
{
    TF_ApuracaoContabil& l = abre();
    posiciona(demo::ApuracaoAberta2023);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        EXPECT_FALSE(d.GpB_ApuracaoConsolidada->isHidden());
        const QStringList cnpjs = d.Memo_CNPJConsolidada->toPlainText().split(", ");
        EXPECT_EQ(cnpjs.size(), 3);
        for (const QString& c : cnpjs)
            EXPECT_EQ(c.size(), 18) << c.toStdString();   // 99.999.999/9999-99
        EXPECT_EQ(d.Lbl_CNPJConsolidada->text(), l.CgcEmpresa());
        EXPECT_EQ(l.CgcEmpresa().size(), 18);
        d.B_Sair->click();
    });
    escolhe(l.DBLookupComboBoxEmpresa, demo::EmpresaServicos);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        EXPECT_TRUE(d.GpB_ApuracaoConsolidada->isHidden());
        d.B_Sair->click();
    });
}

TEST_P(JanelaApuracaoTest, TheVersionOfThePeriodChoosesTheWordingOfTheSpecialSituations)
{
    Query::run("INSERT INTO APURACAO_CONTABIL (ID_APURACAO_CONTABIL, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL, "
               "ECF_FORMA_APURACAO) VALUES (901, 2, :I, :F, 'A')", {{"I", QDate(2019, 1, 1)}, {"F", QDate(2019, 12, 31)}});
    auto textoDo7 = [](TF_ApuracaoContabilDetalhe& d) {
        for (int i = 0; i < d.cmbIndicadorSituacaoEspecial->count(); ++i)
            if (d.cmbIndicadorSituacaoEspecial->itemData(i).toString() == "7")
                return d.cmbIndicadorSituacaoEspecial->itemText(i);
        return QString();
    };
    TF_ApuracaoContabil& l = abre(demo::EmpresaServicos);
    posiciona(901);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        EXPECT_EQ(d.txtVersaoECF->text(), "0006");
        EXPECT_EQ(d.txtVersaoECD->text(), "8.00");
        EXPECT_EQ(textoDo7(d), t("7 - Transformação"));
        // Typing 2023 moves the period to layout 0010 and its wording.
        digita(d.edtDataInicial, "01012023");
        sai(d.edtDataInicial);
        EXPECT_EQ(d.txtVersaoECF->text(), "0010");
        EXPECT_EQ(textoDo7(d), t("7 - Mudança de Qualificação da Pessoa Jurídica"));
        dialogo().answer(ui::Answer::No);
        d.B_Sair->click();
    });
}

TEST_P(JanelaApuracaoTest, SignatoriesFollowTheirQualificationAndOneIsResponsible)
{
    auto idDe = [](const char* codigo) {
        return Query::scalar("SELECT ID_ECF_COD_QUALIFICACAO FROM V_ECF_COD_QUALIFICACAO WHERE CODIGO = :C",
                             {{"C", codigo}});
    };
    TF_ApuracaoContabil& l = abre();
    posiciona(demo::ApuracaoFechada2022);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        // The 2022 closing names the director as responsible; it is closed and locked.
        EXPECT_FALSE(d.rdbRespAssinante1->isChecked());
        EXPECT_TRUE(d.rdbRespAssinante2->isChecked());
        EXPECT_TRUE(ui::isReadOnly(d.edtNome));
        EXPECT_FALSE(d.rdbRespAssinante1->isEnabled());
        d.B_Sair->click();
    });
    posiciona(demo::ApuracaoAberta2023);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        EXPECT_FALSE(d.rdbRespAssinante1->isChecked());
        EXPECT_FALSE(d.rdbRespAssinante2->isChecked());
        EXPECT_TRUE(d.edtCRC->isEnabled());              // accountant (900)
        EXPECT_FALSE(d.edtCRC_Procurador->isEnabled());  // director (203)
        escolhe(d.lkpCodQualificacaoCont, idDe("203"));
        EXPECT_FALSE(d.edtCRC->isEnabled());
        EXPECT_FALSE(d.lkpContadorUF->isEnabled());
        escolhe(d.lkpCodQualificacaoProcurador, idDe("900"));
        EXPECT_TRUE(d.edtCRC_Procurador->isEnabled());
        EXPECT_TRUE(d.edtProcuradorValidadeCRC->isEnabled());
        d.rdbRespAssinante1->click();
        d.rdbRespAssinante2->click();
        EXPECT_FALSE(d.rdbRespAssinante1->isChecked());
        d.B_Grava->click();
    });
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_CONTADOR_RESP_LEGAL").toString(), "N");
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_PROCURADOR_RESP_LEGAL").toString(), "S");
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_CONTADOR_COD_QUALIF").toInt(), 203);
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_PROCURADOR_COD_QUALIF").toInt(), 900);
    // The CRC rule sees the code as the previous save stored it: the accountant's CRC goes with
    // the next save.
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_CONTADOR_CRC").toString(), "123456");
    posiciona(demo::ApuracaoAberta2023);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        EXPECT_TRUE(d.rdbRespAssinante2->isChecked());
        EXPECT_FALSE(d.edtCRC->isEnabled());
        d.B_Grava->click();
    });
    EXPECT_TRUE(armazenado(demo::ApuracaoAberta2023, "ECF_CONTADOR_CRC").isNull());
}

TEST_P(JanelaApuracaoTest, AGeneratedFileIsStoredInTheClosingFromItsPath)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("ECD.txt");
    QByteArray conteudo;
    for (int i = 0; i < 2000; ++i)
        conteudo += "|I200|" + QByteArray::number(i) + "|\r\n";
    TF_ApuracaoContabil& l = abre();
    posiciona(demo::ApuracaoFechada2022);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        EXPECT_TRUE(d.edtCaminhoECD->text().isEmpty());
        d.edtCaminhoECD->setText(caminho);
        d.GravaArquivoECD();   // no file yet: nothing stored
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        f.close();
        d.GravaArquivoECD();
        d.edtCaminhoECF->setText(pasta.filePath("nada.txt"));
        d.GravaArquivoECF();
        d.mostraMensagem(true, "ECF");
        EXPECT_TRUE(d.F_Mensagem->isVisible());
        EXPECT_EQ(d.F_Mensagem->lblMensagem2->text(), "Gerando arquivo ECF...");
        EXPECT_EQ(d.F_Mensagem->windowTitle(), t("Apuração Contábil"));
        d.mostraMensagem(false, "ECF");
        EXPECT_FALSE(d.F_Mensagem->isVisible());
        d.B_Sair->click();
    });
    EXPECT_EQ(storedBook(demo::ApuracaoFechada2022, sped::Book::ECD).toByteArray(), conteudo);
    const QVariant ecf = storedBook(demo::ApuracaoFechada2022, sped::Book::ECF);
    Q_UNUSED(ecf);
}

TEST_P(JanelaApuracaoTest, AUserWhoMayNotChangeOnlyLooks)
{
    hostdb::grantUser(UsuarioBanco(), true, {}, false, true, false);
    TF_ApuracaoContabil& l = abre();
    posiciona(demo::ApuracaoAberta2023);
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        EXPECT_FALSE(d.B_ImprimirApuracao->isEnabled());
        EXPECT_FALSE(d.B_Grava->isEnabled());
        EXPECT_TRUE(d.B_Sair->isEnabled());
        d.B_Sair->click();
    });
    EXPECT_TRUE(dialogo().shown.empty());
    EXPECT_FALSE(closing::ApuracaoFechada(demo::ApuracaoAberta2023));
}

TEST_P(JanelaApuracaoTest, TheGridIsExportedToASpreadsheet)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("apuracoes.xlsx");
    TF_ApuracaoContabil& l = abre();
    dialogo().answerFile(arquivo);
    l.btnExportaExcel->click();
    ASSERT_EQ(dialogo().fileRequests.size(), 1u);
    EXPECT_TRUE(QFile::exists(arquivo));
    EXPECT_EQ(dialogo().lastText(), t("Exportação do grid concluída."));
}

INSTANTIATE_TEST_SUITE_P(Db, JanelaApuracaoTest, ::testing::ValuesIn(::testsupport::backends()),
                         ::testsupport::backendName);
