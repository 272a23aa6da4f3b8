// Pictures of the main windows for docs/closings.md, taken offscreen on the demo database when
// APURACAO_SCREENSHOTS names a folder (skipped otherwise):
//   APURACAO_SCREENSHOTS=docs/img QT_QPA_PLATFORM=offscreen build/test_closing --gtest_filter='Screenshots*'
#include "ClosingWindowTest.h"

#include "closing/GrupoECD.h"
#include "closing/TF_ApuracaoContabil.h"
#include "closing/TF_ApuracaoContabilDetalhe.h"
#include "ecd/TF_ExportacaoECD_90.h"
#include "platform/hostdb/Demo.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

using namespace closingtest;
namespace demo = hostdb::demo;

class Screenshots : public closingtest::ClosingWindowTest {
protected:
    void SetUp() override
    {
        m_pasta = qEnvironmentVariable("APURACAO_SCREENSHOTS");
        if (m_pasta.isEmpty())
            GTEST_SKIP() << "APURACAO_SCREENSHOTS is not set";
        closingtest::ClosingWindowTest::SetUp();
        QDir().mkpath(m_pasta);
    }
    void guarda(QWidget* w, const QString& nome)
    {
        QApplication::processEvents();
        const QPixmap p = w->grab();
        EXPECT_FALSE(p.isNull());
        EXPECT_TRUE(p.save(QDir(m_pasta).filePath(nome + ".png"))) << nome.toStdString();
    }
    QString m_pasta;
};

TEST_P(Screenshots, MainWindows)
{
    if (GetParam() != db::Kind::SQLite)
        GTEST_SKIP() << "pictures once, from SQLite";
    TF_ApuracaoContabil& l = abre();
    guarda(&l, "closings-list");
    // An open closing: the pages as the user fills them.
    ASSERT_TRUE(l.MainTable.locate("ID_APURACAO_CONTABIL", demo::ApuracaoAberta2023));
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        d.resize(TF_ApuracaoContabilDetalhe::TamanhoInicial(QSize(1366, 728)));
        guarda(&d, "closing-gerais");
        d.PageControl2->setCurrentWidget(d.pgQuestionario->parentWidget()->parentWidget());
        guarda(&d, "closing-questionario");
        d.Cancela();
    });
    // A closed closing: "Fechamento" and its ECD generator.
    ASSERT_TRUE(l.MainTable.locate("ID_APURACAO_CONTABIL", demo::ApuracaoFechada2022));
    naJanela(l.B_Altera, [&](TF_ApuracaoContabilDetalhe& d) {
        d.resize(TF_ApuracaoContabilDetalhe::TamanhoInicial(QSize(1366, 728)));
        d.PageControl1->setCurrentIndex(1);
        guarda(&d, "closing-fechamento");
        auto& ecd = *d.findChild<closing::GrupoECD*>("GrupoECD");
        dialogo().onModal("F_ExportacaoECD_90", [&](QDialog& w) {
            QApplication::processEvents();
            guarda(&w, "ecd-generator");
        });
        d.edtCaminhoECD->setText(QDir(m_pasta).filePath("ECD_2022.txt"));
        ecd.btnGerarECD->click();
        QFile::remove(QDir(m_pasta).filePath("ECD_2022.txt"));
        d.Cancela();
    });
    // An earlier layout's generator: 4.00, with the book's finality typed in the window.
    naApuracao(demo::EmpresaConsultoria, demo::apuracaoConsultoria(2015), [&](TF_ApuracaoContabilDetalhe& d) {
        auto& ecd = *d.findChild<closing::GrupoECD*>("GrupoECD");
        dialogo().onModal("F_ExportacaoECD_40", [&](QDialog& w) {
            QApplication::processEvents();
            guarda(&w, "ecd-generator-40");
        });
        d.edtCaminhoECD->setText(QDir(m_pasta).filePath("ECD_2015.txt"));
        ecd.btnGerarECD->click();
        QFile::remove(QDir(m_pasta).filePath("ECD_2015.txt"));
    });
}

APURACAO_DB_TESTS(Screenshots);
