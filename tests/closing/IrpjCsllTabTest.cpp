// The "IRPJ e CSLL" tab of the closing detail window, used as a user does on the demonstration's
// closings: the LALUR, LACS and L210 tabs with their periods, the Part B accounts, the lines a user
// may edit, the totals recomputed after an edit, and a closed closing that nothing changes.
#include "ClosingWindowTest.h"

#include "framework/TF_PesquisaGlobal5.h"
#include "lalur/AbaIRPJCSLL.h"
#include "lalur/TF_DemonstracaoLucro_Detalhes.h"
#include "lalur/TF_Lalur_IdentificacaoConta_Detalhes.h"
#include "platform/ui/DBGrid.h"
#include "support/LalurBooks.h"

#include <QTest>

using db::Query;
using namespace closingtest;
namespace demo = hostdb::demo;

namespace {

void escreve(QLineEdit* w, const QString& texto)
{
    w->setFocus(Qt::OtherFocusReason);
    w->selectAll();
    QTest::keyClicks(w, texto);
}

// Leaves a control with Tab: its value is written and its exit check runs.
void deixa(QWidget* w)
{
    QTest::keyClick(w, Qt::Key_Tab);
    QApplication::processEvents();
}

// Rows of a book of a closing, per period ("0101-3112 187").
QStringList periodos(const QString& tabela, double id) { return testsupport::periodsOf(tabela, id); }

QVariant valorLinha(const QString& livro, double id, const QString& codigo, const QDate& inicio)
{
    return Query::scalar(QString("SELECT L.VALOR FROM APURACAO_%1 L JOIN TIPO_LANCAMENTO_%1 T"
                                 " ON T.ID_TIPO_LANCAMENTO_%1 = L.ID_TIPO_LANCAMENTO_%1"
                                 " WHERE L.ID_APURACAO_CONTABIL = :ID AND T.CODIGO_LANCAMENTO = :C AND L.DATA_INICIAL = :I")
                             .arg(livro),
                         {{"ID", id}, {"C", codigo}, {"I", inicio}});
}

// Puts the grid of a period on the line with that code.
void posiciona(lalur::AbaIRPJCSLL::Trimestre& t, const QString& codigo)
{
    ASSERT_TRUE(t.consulta->locate("CODIGO_LANCAMENTO", codigo)) << codigo.toStdString();
}

class IrpjCsllTabTest : public ClosingWindowTest {
protected:
    // Opens closing `id` and its "IRPJ e CSLL" tab.
    void naAba(double id, std::function<void(TF_ApuracaoContabilDetalhe&, lalur::AbaIRPJCSLL&)> acao)
    {
        TF_ApuracaoContabil& l = abre();
        ASSERT_TRUE(l.MainTable.locate("ID_APURACAO_CONTABIL", id));
        naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
            ASSERT_NE(d.AbaIRPJCSLL, nullptr);
            d.PageControl2->setCurrentIndex(TF_ApuracaoContabilDetalhe::IdxIRPJCSLL);
            acao(d, *d.AbaIRPJCSLL);
        });
    }
};

} // namespace

TEST_P(IrpjCsllTabTest, AClosedClosingShowsItsYearAndChangesNothing)
{
    const QStringList antes = periodos("APURACAO_LALUR", demo::ApuracaoFechada2022);
    naAba(demo::ApuracaoFechada2022, [&](TF_ApuracaoContabilDetalhe& d, lalur::AbaIRPJCSLL& a) {
        EXPECT_TRUE(d.apFechada);
        EXPECT_EQ(a.PgC_LALUR_LACS_L210->currentWidget(), a.Lalur.aba);
        EXPECT_EQ(a.PgC_LALUR_LACS_L210->tabText(2), t("L210 - Informativo da Composição de Custos"));
        // Annual: one period tab, "Anual", over the closing's year.
        EXPECT_EQ(a.Lalur.periodos->tabText(0), "Anual");
        for (int i = 1; i < 4; ++i)
            EXPECT_FALSE(a.Lalur.periodos->isTabVisible(i));
        EXPECT_GT(a.Q_Trimestres[0].recordCount(), 100);
        // The IRPJ Part B accounts of the closing only.
        EXPECT_EQ(a.Q_M010.recordCount(), 2);
        // Nothing can change: no button, no line, no L210 value.
        a.Lalur.paginas->setCurrentWidget(a.Lalur.abaDemonstracao);
        posiciona(a.Lalur.trimestres[0], "8.60");
        for (QToolButton* b : {a.Lalur.botaoAddM010, a.Lalur.botaoModM010, a.Lalur.botaoExcluiM010,
                               a.Lalur.botaoTotais, a.Lalur.trimestres[0].botao})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        a.PgC_LALUR_LACS_L210->setCurrentWidget(a.Lacs.aba);
        EXPECT_EQ(a.Q_M010.recordCount(), 1);
        EXPECT_GT(a.Q_Trimestres_Lacs[0].recordCount(), 100);
        a.PgC_LALUR_LACS_L210->setCurrentWidget(a.TbS_L210);
        EXPECT_FALSE(a.TbC_L210->isVisible());
        ASSERT_TRUE(a.Q_Movimentos_L210.locate("CODIGO_LANCAMENTO", "2"));
        EXPECT_TRUE(a.grdL210->isReadOnly());
        EXPECT_TRUE(dialogo().shown.empty()) << dialogo().lastText().toStdString();
    });
    EXPECT_EQ(periodos("APURACAO_LALUR", demo::ApuracaoFechada2022), antes);
}

TEST_P(IrpjCsllTabTest, AnOpenClosingGetsItsPeriodsWhenEachBooksTabIsShown)
{
    const double id = demo::ApuracaoAberta2023;
    ASSERT_TRUE(periodos("APURACAO_LALUR", id).isEmpty());
    naAba(id, [&](TF_ApuracaoContabilDetalhe& d, lalur::AbaIRPJCSLL& a) {
        // Annual: the LALUR tab, shown first, got the year; the other books wait for their tabs.
        EXPECT_EQ(periodos("APURACAO_LALUR", id).size(), 1);
        EXPECT_TRUE(periodos("APURACAO_LACS", id).isEmpty());
        // Quarterly: the change is saved first (the year's book goes), then the quarters come.
        d.PageControl2->setCurrentIndex(TF_ApuracaoContabilDetalhe::IdxGerais);
        dialogo().answer(ui::Answer::Yes);   // "Já existe apuração Anual, deseja apagá-la ... LALUR?"
        d.rgFormaApuracao->button(1)->click();
        EXPECT_TRUE(dialogo().answers.empty());
        d.PageControl2->setCurrentIndex(TF_ApuracaoContabilDetalhe::IdxIRPJCSLL);
        EXPECT_EQ(armazenado(id, "ECF_FORMA_APURACAO").toString(), "T");
        const QStringList lalur = periodos("APURACAO_LALUR", id);
        ASSERT_EQ(lalur.size(), 4);
        EXPECT_TRUE(lalur[0].startsWith("0101-3103 ")) << lalur[0].toStdString();
        EXPECT_TRUE(lalur[3].startsWith("0110-3112 ")) << lalur[3].toStdString();
        EXPECT_TRUE(periodos("APURACAO_LACS", id).isEmpty());
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(a.Lalur.periodos->isTabVisible(i));
            EXPECT_EQ(a.Lalur.periodos->tabText(i), t("%1º Trimestre").arg(i + 1));
            EXPECT_GT(a.Q_Trimestres[size_t(i)].recordCount(), 100);
        }
        a.PgC_LALUR_LACS_L210->setCurrentWidget(a.Lacs.aba);
        EXPECT_EQ(periodos("APURACAO_LACS", id).size(), 4);
        a.PgC_LALUR_LACS_L210->setCurrentWidget(a.TbS_L210);
        EXPECT_EQ(periodos("APURACAO_L210", id).size(), 4);
        EXPECT_EQ(a.TbC_L210->count(), 4);
        EXPECT_EQ(a.TbC_L210->tabText(3), t("4º Trimestre"));
        // Showing a tab again creates nothing more.
        const QStringList l210 = periodos("APURACAO_L210", id);
        a.PgC_LALUR_LACS_L210->setCurrentWidget(a.Lalur.aba);
        a.PgC_LALUR_LACS_L210->setCurrentWidget(a.TbS_L210);
        EXPECT_EQ(periodos("APURACAO_L210", id), l210);
        d.B_Grava->click();
    });
    EXPECT_EQ(periodos("APURACAO_LALUR", id).size(), 4);
}

TEST_P(IrpjCsllTabTest, ANewClosingIsSavedAndGetsItsPeriodsOnTheTab)
{
    TF_ApuracaoContabil& l = abre();
    double id = 0;
    naJanela(l.B_Novo, [&](TF_ApuracaoContabilDetalhe& d) {
        id = d.IdApuracao();
        escreve(d.edtDataInicial, "01012024");
        deixa(d.edtDataInicial);
        ASSERT_TRUE(d.PageControl2->isTabVisible(TF_ApuracaoContabilDetalhe::IdxIRPJCSLL));
        d.PageControl2->setCurrentIndex(TF_ApuracaoContabilDetalhe::IdxIRPJCSLL);
        // Saved (the periods hang on a stored closing) and back in edit.
        EXPECT_EQ(armazenado(id, "DATA_INICIAL").toDate(), QDate(2024, 1, 1));
        EXPECT_EQ(d.Registro().state(), db::DataState::Edit);
        const QStringList anual = periodos("APURACAO_LALUR", id);
        ASSERT_EQ(anual.size(), 1);
        EXPECT_TRUE(anual[0].startsWith("0101-3112 ")) << anual[0].toStdString();
        EXPECT_EQ(d.AbaIRPJCSLL->Q_Trimestres[0].recordCount(), anual[0].section(' ', 1).toInt());
        d.B_Grava->click();
    });
    EXPECT_GT(id, 3);
}

TEST_P(IrpjCsllTabTest, EditableLinesAreEditedAndTheTotalsFollow)
{
    const double id = demo::ApuracaoAberta2023;
    const QDate inicio(2023, 1, 1);
    naAba(id, [&](TF_ApuracaoContabilDetalhe&, lalur::AbaIRPJCSLL& a) {
        a.Lalur.paginas->setCurrentWidget(a.Lalur.abaDemonstracao);
        lalur::AbaIRPJCSLL::Trimestre& tr = a.Lalur.trimestres[0];
        // Headings ("R") and computed-only lines ("CNA") never open; typed ("E") and computed but
        // changeable ("CA") lines do.
        struct Caso {
            const char* codigo;
            bool editavel;
        };
        for (const Caso& c : {Caso{"1", false}, Caso{"93", false}, Caso{"175", false}, Caso{"8.60", true},
                              Caso{"9", true}}) {
            posiciona(tr, c.codigo);
            EXPECT_EQ(tr.botao->isEnabled(), c.editavel) << c.codigo;
        }
        // A double click on a computed line opens nothing.
        posiciona(tr, "93");
        const auto janelas = dialogo().modalWindows.size();
        QTest::mouseDClick(tr.grade->viewport(), Qt::LeftButton, {},
                           tr.grade->visualRect(tr.grade->currentIndex()).center());
        EXPECT_EQ(dialogo().modalWindows.size(), janelas);

        // Fines of 1.234,56 typed on line 8.60 with a history: the additions and the real profit follow.
        posiciona(tr, "8.60");
        dialogo().onModal("F_Lalur_DemonstracaoLucro_Detalhes", [](QDialog& w) {
            auto& j = static_cast<TF_Lalur_DemonstracaoLucro_Detalhes&>(w);
            escreve(j.DBE_Valor, "1234,56");
            j.DBM_Historico->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(j.DBM_Historico, "Multas de transito");
            j.B_Grava->click();
        });
        tr.botao->click();
        EXPECT_EQ(valorLinha("LALUR", id, "8.60", inicio).toDouble(), 1234.56);
        EXPECT_EQ(valorLinha("LALUR", id, "93", inicio).toDouble(), 1234.56 + valorLinha("LALUR", id, "9", inicio).toDouble());
        const double l169 = valorLinha("LALUR", id, "169", inicio).toDouble();
        EXPECT_DOUBLE_EQ(l169, valorLinha("LALUR", id, "2", inicio).toDouble() + valorLinha("LALUR", id, "93", inicio).toDouble() -
                                   valorLinha("LALUR", id, "168", inicio).toDouble());
        EXPECT_DOUBLE_EQ(valorLinha("LALUR", id, "175", inicio).toDouble(), valorLinha("LALUR", id, "171", inicio).toDouble());
        EXPECT_EQ(Query::scalar("SELECT L.HISTORICO FROM APURACAO_LALUR L JOIN TIPO_LANCAMENTO_LALUR T"
                                " ON T.ID_TIPO_LANCAMENTO_LALUR = L.ID_TIPO_LANCAMENTO_LALUR"
                                " WHERE L.ID_APURACAO_CONTABIL = :ID AND T.CODIGO_LANCAMENTO = '8.60'",
                                {{"ID", id}})
                      .toString(),
                  QString("Multas de transito"));
        // The grid shows the stored values, still on the edited line.
        EXPECT_EQ(tr.consulta->value("CODIGO_LANCAMENTO").toString(), "8.60");
        EXPECT_DOUBLE_EQ(tr.consulta->value("VALOR").toDouble(), 1234.56);

        // A value that is not a number is refused with the system's words and nothing is stored.
        dialogo().onModal("F_Lalur_DemonstracaoLucro_Detalhes", [](QDialog& w) {
            auto& j = static_cast<TF_Lalur_DemonstracaoLucro_Detalhes&>(w);
            QStringList erros;
            ui::ExceptionHandler::install([&](QObject*, const std::exception& e) { erros << db::exceptionText(e); });
            escreve(j.DBE_Valor, "mil");
            j.B_Grava->click();
            ui::ExceptionHandler::install({});
            EXPECT_EQ(erros.size(), 1);
            EXPECT_TRUE(j.isVisible());
            j.B_Sair->click();
        });
        dialogo().answer(ui::Answer::No);   // "Dados alterados. Deseja gravar o registro?"
        tr.botao->click();
        EXPECT_EQ(valorLinha("LALUR", id, "8.60", inicio).toDouble(), 1234.56);

        // "Atualiza Totais" puts back a total changed behind the window's back.
        Query::run("UPDATE APURACAO_LALUR SET VALOR = 1 WHERE ID_APURACAO_CONTABIL = :ID AND ID_TIPO_LANCAMENTO_LALUR ="
                   " (SELECT ID_TIPO_LANCAMENTO_LALUR FROM TIPO_LANCAMENTO_LALUR WHERE CODIGO_LANCAMENTO = '169')",
                   {{"ID", id}});
        a.Lalur.botaoTotais->click();
        EXPECT_DOUBLE_EQ(valorLinha("LALUR", id, "169", inicio).toDouble(), l169);
    });
}

TEST_P(IrpjCsllTabTest, AnL210ValueIsWrittenAndItsTotalsFollow)
{
    const double id = demo::ApuracaoAberta2023;
    const QDate inicio(2023, 1, 1);
    naAba(id, [&](TF_ApuracaoContabilDetalhe&, lalur::AbaIRPJCSLL& a) {
        a.PgC_LALUR_LACS_L210->setCurrentWidget(a.TbS_L210);
        ASSERT_GT(a.Q_Movimentos_L210.recordCount(), 50);
        // A computed line takes no value.
        ASSERT_TRUE(a.Q_Movimentos_L210.locate("CODIGO_LANCAMENTO", "31"));
        EXPECT_TRUE(a.grdL210->isReadOnly());
        ASSERT_TRUE(a.Q_Movimentos_L210.locate("CODIGO_LANCAMENTO", "2"));
        EXPECT_FALSE(a.grdL210->isReadOnly());
        const QModelIndex celula = a.grdL210->model()->index(a.Q_Movimentos_L210.currentRow(), a.grdL210->columnOf("VALOR"));
        a.grdL210->setCurrentIndex(celula);
        ASSERT_TRUE(a.grdL210->model()->setData(celula, "1500,25"));
        a.Q_Movimentos_L210.post();
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(Query::scalar("SELECT A.VALOR FROM APURACAO_L210 A JOIN TIPO_LANCAMENTO_L210 T ON"
                                       " T.ID_TIPO_LANCAMENTO_L210 = A.ID_TIPO_LANCAMENTO_L210 WHERE"
                                       " A.ID_APURACAO_CONTABIL = :ID AND T.CODIGO_LANCAMENTO = '99'",
                                       {{"ID", id}})
                             .toDouble(),
                         1500.25);
        EXPECT_EQ(a.Q_Movimentos_L210.value("CODIGO_LANCAMENTO").toString(), "2");
    });
    (void)inicio;
}

TEST_P(IrpjCsllTabTest, PartBAccountsAreKeptWithTheirChecks)
{
    const double id = demo::ApuracaoFechada2022;
    // The closed closing refuses; the 2022 closing is reopened for the test.
    Query::run("UPDATE APURACAO_CONTABIL SET DATA_FECHAMENTO = NULL, USUARIO_FECHAMENTO = NULL WHERE ID_APURACAO_CONTABIL = :ID",
               {{"ID", id}});
    naAba(id, [&](TF_ApuracaoContabilDetalhe&, lalur::AbaIRPJCSLL& a) {
        a.PgC_LALUR_LACS_L210->setCurrentWidget(a.Lacs.aba);
        ASSERT_EQ(a.Q_M010.recordCount(), 1);
        // A new CSLL account: each missing field is named, in order, and the account is kept as typed.
        QStringList avisos;
        dialogo().onModal("F_Lalur_IdentificacaoConta_Detalhes", [&](QDialog& w) {
            auto& j = static_cast<TF_Lalur_IdentificacaoConta_Detalhes&>(w);
            EXPECT_EQ(j.rdgTipoTributo->itemIndex(), 1);   // "C" on the LACS tab
            EXPECT_EQ(j.lblTipo->text(), t("Para valores que aumentam o lucro real em períodos subsequentes"));
            auto grava = [&] {
                const size_t n = dialogo().shown.size();
                j.B_Grava->click();
                avisos << (dialogo().shown.size() > n ? dialogo().lastText() : QString());
            };
            grava();
            escreve(j.edtCodigoConta, "BCN-2022");
            grava();
            escreve(j.edtDescricao, "Base negativa de 2022");
            grava();
            // An unknown standard code is refused on leaving the field.
            escreve(j.edtCodigoTabelaRFB, "99999");
            deixa(j.edtCodigoTabelaRFB);
            avisos << dialogo().lastText();
            // The search offers the codes of every tax; the one chosen is taken.
            QSet<QString> tributos;
            dialogo().onModal("F_PesquisaGlobal5", [&](QDialog& p) {
                auto& pesquisa = static_cast<TF_PesquisaGlobal5&>(p);
                for (int i = 0; i < pesquisa.Query.recordCount(); ++i)
                    tributos << pesquisa.Query.valueAt(i, pesquisa.Query.fieldIndex("Tributo")).toString();
                ASSERT_TRUE(pesquisa.Query.locate("Código", "1003"));
                pesquisa.B_OK->click();
            });
            j.btnPesquisaTabelaRFB->click();
            EXPECT_EQ(tributos, QSet<QString>({"IRPJ", "CSLL", "Ambos"}));
            EXPECT_EQ(j.edtCodigoTabelaRFB->text(), "1003");
            EXPECT_FALSE(j.lblDescricaoTabelaRFB->text().isEmpty());
            // Created inside the closing's period: no opening balance.
            escreve(j.edtDataCriacao, "01062022");
            deixa(j.edtDataCriacao);
            EXPECT_FALSE(j.edtSaldoInicial->isEnabled());
            // The code of the other CSLL account is taken.
            escreve(j.edtCodigoConta, "BCN-2018-001");
            grava();
            escreve(j.edtCodigoConta, "BCN-2022");
            grava();
            EXPECT_FALSE(j.isVisible());
        });
        a.Lacs.botaoAddM010->click();
        EXPECT_EQ(avisos, QStringList({t("Por favor, informe o Código Conta!"), t("Por favor, informe a Descrição!"),
                                       t("Por favor, informe o Código Padrão da Parte B!"),
                                       t("Código não encontrado, por favor, verifique!"),
                                       t("Já existe uma conta da parte B com o código BCN-2018-001 nesta apuração!"),
                                       QString()}));
        EXPECT_EQ(a.Q_M010.recordCount(), 2);
        EXPECT_EQ(Query::scalar("SELECT TIPO_TRIBUTO || '/' || CAST(SALDO_INICIAL AS INTEGER) FROM"
                                " APURACAO_LALUR_CONTAS_PARTEB WHERE CODIGO_CONTA = 'BCN-2022'")
                      .toString(),
                  "C/0");
        // Only on its own tax's list.
        a.PgC_LALUR_LACS_L210->setCurrentWidget(a.Lalur.aba);
        EXPECT_EQ(a.Q_M010.recordCount(), 2);
        EXPECT_FALSE(a.Q_M010.locate("CODIGO_CONTA", "BCN-2022"));

        // An account with postings is not deleted; one without is, after the question.
        ASSERT_TRUE(a.Q_M010.locate("CODIGO_CONTA", "PF-2018-001"));
        dialogo().answer(ui::Answer::Yes);
        a.Lalur.botaoExcluiM010->click();
        EXPECT_TRUE(dialogo().lastText().startsWith(t("Operação não permitida!")));
        ASSERT_TRUE(a.Q_M010.locate("CODIGO_CONTA", "PROV-TRAB"));
        dialogo().answer(ui::Answer::Yes);
        a.Lalur.botaoExcluiM010->click();
        EXPECT_EQ(a.Q_M010.recordCount(), 1);
        EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM APURACAO_LALUR_CONTAS_PARTEB WHERE ID_APURACAO_CONTABIL = :ID",
                                {{"ID", id}})
                      .toInt(),
                  3);
    });
}

APURACAO_DB_TESTS(IrpjCsllTabTest);
