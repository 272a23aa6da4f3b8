// The closings windows as a new user meets them, offscreen on both databases: a tax-number box
// that keeps its check after "Cancelar", refusals that show their field on its tab, the list's
// order after a new closing, a copied special situation without its date, the substitution panel
// inside the window, pages opening at their top, "Gerais" whole on a 1366×768 screen, and the
// list's titles in the three languages.
#include "ClosingWindowTest.h"

#include "closing/GrupoECD.h"
#include "closing/RegistroApuracao.h"
#include "closing/TF_ApuracaoContabil.h"
#include "closing/TF_ApuracaoContabilDetalhe.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Demo.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Language.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace closingtest;
namespace demo = hostdb::demo;
namespace msg = closing::msg;

class WindowUseTest : public closingtest::ClosingWindowTest {
protected:
    // The scroll area of a page of PageControl2.
    static QScrollArea* rolagem(QWidget* pagina)
    {
        return qobject_cast<QScrollArea*>(pagina->parentWidget() ? pagina->parentWidget()->parentWidget() : nullptr);
    }
};

TEST_P(WindowUseTest, ATaxNumberBoxKeepsItsCheckAfterCancel)
{
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoAberta2023, [&](TF_ApuracaoContabilDetalhe& d) {
        // Something changed, so that leaving the window asks.
        digita(d.edtNome, "FULANO DE TAL");
        sai(d.edtNome);
        d.Registro().setValue("ECF_CONTADOR_CNPJ_CPF", QVariant());
        struct Caso {
            const char* quando;
            QString antes;    // in the box before the user tries to leave the window
            bool outraJanela; // the question's box took the activation (as on a desktop)
            QString digita;   // typed after "Cancelar", at the start of the box
            QString campo;    // what the field holds after leaving the box
            QString mostra;
        };
        const std::vector<Caso> casos = {
            {"an empty box", "", false, "x12345678909", "12345678909", "123.456.789-09"},
            {"an empty box, the question in a window of its own", "", true, "x12345678909", "12345678909",
             "123.456.789-09"},
            {"a CPF in the box", "12345678909", true, "x", "12345678909", "123.456.789-09"},
            {"a CNPJ in the box", "11222333000181", false, "a", "11222333000181", "11.222.333/0001-81"},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.quando);
            if (c.antes.isEmpty())
                d.edtCNPJ_CPF->setFocus(Qt::TabFocusReason);
            else
                digita(d.edtCNPJ_CPF, c.antes);
            // Leaving the window with the box in focus: "Dados alterados..." answered "Cancelar".
            if (c.outraJanela)
                QApplication::setActiveWindow(nullptr);
            dialogo().answer(ui::Answer::Cancel);
            d.B_Sair->click();
            ASSERT_TRUE(d.isVisible());
            QApplication::setActiveWindow(&d);
            EXPECT_EQ(dialogo().lastText(), t("Dados alterados. Deseja gravar o registro?"));
            d.edtCNPJ_CPF->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(d.edtCNPJ_CPF, Qt::Key_Home);
            QTest::keyClicks(d.edtCNPJ_CPF, c.digita);
            EXPECT_FALSE(d.edtCNPJ_CPF->text().contains(QRegularExpression("[a-z]")));
            sai(d.edtCNPJ_CPF);
            EXPECT_EQ(d.Registro().value("ECF_CONTADOR_CNPJ_CPF").toString(), c.campo);
            EXPECT_EQ(d.edtCNPJ_CPF->displayText(), c.mostra);
        }
        d.B_Grava->click();
    });
    EXPECT_EQ(armazenado(demo::ApuracaoAberta2023, "ECF_CONTADOR_CNPJ_CPF").toString(), "11222333000181");
}

TEST_P(WindowUseTest, ARefusalShowsItsFieldOnItsTab)
{
    struct Caso {
        const char* quando;
        std::function<void(TF_ApuracaoContabilDetalhe&)> prepara;
        bool fechando;   // "Fechar" (the checks of a closed closing), else "Grava"
        QString mensagem;
        std::function<QWidget*(TF_ApuracaoContabilDetalhe&)> campo;
    };
    auto completo = [](TF_ApuracaoContabilDetalhe& d) {
        d.rdbRespAssinante2->click();
        escolhe(d.lkpContadorUF, "SP");
        digita(d.edtContadorValidadeCRC, "31122030");
        sai(d.edtContadorValidadeCRC);
    };
    const std::vector<Caso> casos = {
        {"no responsible signatory", [](TF_ApuracaoContabilDetalhe&) {}, true, t(msg::ResponsavelLegal),
         [](TF_ApuracaoContabilDetalhe& d) -> QWidget* { return d.rdbRespAssinante1; }},
        {"an accountant without the CRC's state",
         [](TF_ApuracaoContabilDetalhe& d) { d.rdbRespAssinante2->click(); }, true, t(msg::CrcContador),
         [](TF_ApuracaoContabilDetalhe& d) -> QWidget* { return d.lkpContadorUF; }},
        {"a monthly estimate outside the list",
         [&](TF_ApuracaoContabilDetalhe& d) {
             completo(d);
             d.Registro().setValue("ECF_MES_BAL_RED", "X");
         },
         true, t(msg::EstimativaRealOuEstimativa),
         [](TF_ApuracaoContabilDetalhe& d) -> QWidget* { return d.cmbFormaApuracaoEstimativaMensal; }},
        {"special regimes without one chosen",
         [](TF_ApuracaoContabilDetalhe& d) {
             d.cxDBRadioPJHab->button(0)->click();
             for (const QString& r : TF_ApuracaoContabilDetalhe::RegimesEspeciais())
                 d.Pergunta(r)->button(1)->click();
         },
         false, t("O campo \"PJ Habilitada"),
         [](TF_ApuracaoContabilDetalhe& d) -> QWidget* { return d.Pergunta("RdG_IND_REPES"); }},
    };
    abre();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.quando);
        naApuracao(demo::EmpresaIndustria, demo::ApuracaoAberta2023, [&](TF_ApuracaoContabilDetalhe& d) {
            c.prepara(d);
            // The user is elsewhere: another inner tab, then "Fechamento".
            d.PageControl2->setCurrentWidget(d.pgExtemporaneos);
            d.PageControl1->setCurrentIndex(1);
            QApplication::processEvents();
            if (c.fechando)
                d.B_ImprimirApuracao->click();
            else
                d.B_Grava->click();
            EXPECT_TRUE(dialogo().lastText().startsWith(c.mensagem)) << dialogo().lastText().toStdString();
            QWidget* campo = c.campo(d);
            EXPECT_EQ(d.PageControl1->currentWidget(), d.pgParametros);
            EXPECT_TRUE(d.PageControl2->currentWidget()->isAncestorOf(campo));
            EXPECT_TRUE(campo->isVisible());
            QWidget* foco = QApplication::focusWidget();
            EXPECT_TRUE(foco == campo || campo->isAncestorOf(foco)) << (foco ? foco->objectName().toStdString() : "none");
            EXPECT_TRUE(d.isVisible());   // nothing lost: still editing what was typed
            EXPECT_TRUE(d.Registro().isEditing());
            d.Cancela();
        });
    }
    EXPECT_TRUE(armazenado(demo::ApuracaoAberta2023, "DATA_FECHAMENTO").isNull());
}

TEST_P(WindowUseTest, ANewClosingTakesItsPlaceInTheList)
{
    TF_ApuracaoContabil& l = abre();
    l.MainTable.first();
    double id = 0;
    naJanela(l.B_Novo, [&](TF_ApuracaoContabilDetalhe& d) {
        id = d.IdApuracao();
        digita(d.edtDataInicial, "01012024");
        sai(d.edtDataInicial);
        d.B_Grava->click();
    });
    QList<double> ordem;
    for (int i = 0; i < l.MainTable.recordCount(); ++i)
        ordem << l.MainTable.valueAt(i, l.MainTable.fieldIndex("ID_APURACAO_CONTABIL")).toDouble();
    EXPECT_EQ(ordem, QList<double>({demo::ApuracaoFechada2022, demo::ApuracaoAberta2023, id}));
    EXPECT_EQ(l.MainTable.value("ID_APURACAO_CONTABIL").toDouble(), id);
    EXPECT_EQ(l.cxGridApuracaoContabil->currentIndex().row(), 2);
}

TEST_P(WindowUseTest, ACopiedSpecialSituationLeavesItsDateToTheUser)
{
    // The company's latest closing ended early: extinction (9) on 15/06/2022.
    db::Query::run("UPDATE APURACAO_CONTABIL SET ECF_SIT_ESPECIAL = 9, ECD_DATA_SIT_ESP = :D\n"
                   " WHERE ID_APURACAO_CONTABIL = :ID",
                   {{"D", QDate(2022, 6, 15)}, {"ID", demo::ApuracaoConsolidada2022}});
    TF_ApuracaoContabil& l = abre(demo::EmpresaServicos);
    double id = 0;
    naJanela(l.B_Novo, [&](TF_ApuracaoContabilDetalhe& d) {
        id = d.IdApuracao();
        EXPECT_EQ(d.Registro().value("ECF_SIT_ESPECIAL").toInt(), 9);
        EXPECT_TRUE(d.Registro().field("ECD_DATA_SIT_ESP").isNull());
        digita(d.edtDataInicial, "01012023");
        sai(d.edtDataInicial);
        d.B_Grava->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_FALSE(mensagens().contains(t(msg::DataSituacaoEspecial)));
    EXPECT_EQ(armazenado(id, "DATA_FINAL").toDate(), QDate(2023, 12, 31));
    EXPECT_TRUE(armazenado(id, "ECD_DATA_SIT_ESP").isNull());

    // A date the user types is checked: before the start it is refused with the warning.
    struct Caso {
        QString data;
        bool avisa;
        QDate fim;
    };
    for (const Caso& c : {Caso{"15062022", true, QDate(2023, 12, 31)}, Caso{"15062023", false, QDate(2023, 6, 14)}}) {
        SCOPED_TRACE(c.data.toStdString());
        naApuracao(demo::EmpresaServicos, id, [&](TF_ApuracaoContabilDetalhe& d) {
            const size_t antes = dialogo().shown.size();
            digita(d.edtDataSituacaoEspecial2, c.data);
            sai(d.edtDataSituacaoEspecial2);
            d.B_Grava->click();
            bool avisou = false;
            for (size_t i = antes; i < dialogo().shown.size(); ++i)
                avisou = avisou || dialogo().shown[i].text == t(msg::DataSituacaoEspecial);
            EXPECT_EQ(avisou, c.avisa);
        });
        EXPECT_EQ(armazenado(id, "DATA_FINAL").toDate(), c.fim);
    }
}

TEST_P(WindowUseTest, TheSubstitutionPanelNeverGrowsTheWindow)
{
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoAberta2023, [&](TF_ApuracaoContabilDetalhe& d) {
        closing::GrupoECD& ecd = *d.findChild<closing::GrupoECD*>("GrupoECD");
        d.PageControl1->setCurrentIndex(1);
        QApplication::processEvents();
        const QSize tamanho = d.size();
        for (int item : {1, 0, 1}) {
            ecd.rdgRetificadoraECD->button(item)->click();
            QApplication::processEvents();
            EXPECT_EQ(ecd.pnlECDRespTermo->isVisible(), item == 1);
            EXPECT_EQ(d.size(), tamanho);
        }
        d.Cancela();
    });
}

TEST_P(WindowUseTest, PagesOpenAtTheirTopAndGeraisFitsA1366x768Screen)
{
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoAberta2023, [&](TF_ApuracaoContabilDetalhe& d) {
        // At its opening size on 1366×768 (the screen's bottom bar taken off) nothing of "Gerais"
        // is out of view.
        d.resize(TF_ApuracaoContabilDetalhe::TamanhoInicial(QSize(1366, 728)));
        QApplication::processEvents();
        QScrollArea* gerais = rolagem(d.pgGerais);
        ASSERT_NE(gerais, nullptr);
        EXPECT_EQ(gerais->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(gerais->horizontalScrollBar()->maximum(), 0);
        // A smaller window scrolls; the user leaves "Gerais" scrolled down.
        d.resize(700, 400);
        QApplication::processEvents();
        ASSERT_GT(gerais->verticalScrollBar()->maximum(), 0);
        gerais->verticalScrollBar()->setValue(gerais->verticalScrollBar()->maximum());
        d.Cancela();
        d.B_Sair->click();
    });
    naApuracao(demo::EmpresaIndustria, demo::ApuracaoAberta2023, [&](TF_ApuracaoContabilDetalhe& d) {
        EXPECT_EQ(rolagem(d.pgGerais)->verticalScrollBar()->value(), 0);
        d.Cancela();
    });
}

TEST_P(WindowUseTest, TheListTitlesShowWholeInEveryLanguage)
{
    TF_ApuracaoContabil& l = abre();
    for (int idioma : {ui::Language::Spanish, ui::Language::English, ui::Language::Portuguese}) {
        SCOPED_TRACE(idioma);
        ui::Language::set(idioma);
        QApplication::processEvents();
        QHeaderView* titulos = l.cxGridApuracaoContabil->horizontalHeader();
        for (int i = 0; i < titulos->count(); ++i)
            EXPECT_GE(titulos->sectionSize(i), titulos->sectionSizeHint(i))
                << l.cxGridApuracaoContabil->columns().value(i).caption.toStdString();
    }
}

APURACAO_DB_TESTS(WindowUseTest);
