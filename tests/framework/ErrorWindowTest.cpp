// The error window as the application's exception handler, and the inconsistency list of the
// online posting.
#include "Fixture.h"

#include "module/TF_Erro.h"
#include "module/TF_ProcessarContabilizacaoInconsistencia.h"
#include "platform/hostdb/Routines.h"

#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace fwtest;
using testsupport::DbTest;

namespace {

class ErrorWindowTest : public DbTest {
protected:
    ui::ScopedScriptedDialogs dialogs;
};

TEST_P(ErrorWindowTest, ShowsTheDatabaseWordingAndCopiesBothTexts)
{
    createTable(conn());
    // A real database error, raised by a window action.
    QString raw;
    try {
        db::Query::run("INSERT INTO T_REG (ID, NOME) VALUES (1, 'x')");
    } catch (const db::Error& e) {
        raw = e.message();
    }
    ASSERT_FALSE(raw.isEmpty());
    const QString wording = hostdb::Routines::call("ORVEX.PKG_ERRO.MENSAGEM_ERRO", {raw}).toString();

    TF_Erro erro;
    erro.Instala();
    QString copied;
    dialogs->onModal("F_Erro", [&](QDialog& d) {
        auto& w = static_cast<TF_Erro&>(d);
        EXPECT_EQ(w.Memo1->toPlainText(), wording);
        EXPECT_TRUE(w.Memo1->isReadOnly());
        w.Copiarinformaestcnicas1->trigger();
        copied = QApplication::clipboard()->text();
        QTest::keyClick(&w, Qt::Key_Return);   // "Fechar"
        EXPECT_FALSE(w.isVisible());
    });
    ui::guard(nullptr, [] { db::Query::run("INSERT INTO T_REG (ID, NOME) VALUES (1, 'x')"); });
    EXPECT_EQ(dialogs->modalWindows, QStringList({"F_Erro"}));
    EXPECT_EQ(erro.sMensagemTecnica, raw);
    EXPECT_EQ(copied, "****** Mensagem Exibida ******\n" + wording + "\n\n****** Mensagem Técnica ******\n" + raw + "\n");

    // An abort never reaches the window.
    ui::guard(nullptr, [] { throw db::Abort(); });
    EXPECT_EQ(dialogs->modalWindows.size(), 1);
}

TEST_P(ErrorWindowTest, WithoutTheWordingTheRawMessageIsShown)
{
    hostdb::Routines::add("PKG_ERRO.MENSAGEM_ERRO", [](db::Connection&, const QVariantList&) -> QVariant {
        throw db::Error("conexão perdida");
    });
    TF_Erro erro;
    QString shown;
    dialogs->onModal("F_Erro", [&](QDialog& d) { shown = static_cast<TF_Erro&>(d).Memo1->toPlainText(); });
    erro.Translate(nullptr, db::Error("ORA-03113: end-of-file on communication channel"));
    hostdb::registerSessionRoutines();   // the real wording back
    EXPECT_EQ(shown, "ORA-03113: end-of-file on communication channel");
}

TEST_P(ErrorWindowTest, OnlinePostingErrorsGoToTheInconsistencyListAndAreClearedInEveryCase)
{
    TF_Erro erro;
    // Nothing stored: no window at all.
    erro.Translate(nullptr, db::Error("Falha CTB_ONLINE na contabilização"));
    EXPECT_TRUE(dialogs->modalWindows.isEmpty());

    hostdb::recordInconsistency(1, QDate(2023, 5, 2), "L-10", "NF", "123", "Conta sem classificação " + QString(300, 'x'));
    hostdb::recordInconsistency(1, QDate(2023, 5, 1), "L-11", "NF", "124", "Centro de custo inválido");
    QTemporaryDir dir;
    dialogs->printToPdf = dir.filePath("inconsistencias.pdf");
    fw::TableReport report;
    dialogs->onModal("F_ProcessarContabilizacaoInconsistencia", [&](QDialog& d) {
        auto& w = static_cast<TF_ProcessarContabilizacaoInconsistencia&>(d);
        EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, &w);
        EXPECT_EQ(w.windowTitle(), "Inconsistências Contábeis");
        ASSERT_EQ(w.Q_Inconsistencia.recordCount(), 2);
        EXPECT_EQ(w.Q_Inconsistencia.textAt(0, w.Q_Inconsistencia.fieldIndex("CHAVE")), "L-11");   // by date
        EXPECT_EQ(w.Q_Inconsistencia.textAt(1, w.Q_Inconsistencia.fieldIndex("DESCRICAO")).size(), 250);
        EXPECT_EQ(w.lblTotal->text(), "Total: 2");
        EXPECT_EQ(w.cxGrid->model()->headerData(3, Qt::Horizontal).toString(), "Espécie");
        report = w.Relatorio();
        w.B_Imprime->click();
        w.B_Sair->click();
    });
    erro.Translate(nullptr, db::Error("CTB_ONLINE: lançamento recusado"));
    EXPECT_EQ(dialogs->modalWindows, QStringList({"F_ProcessarContabilizacaoInconsistencia"}));
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(db::Query::scalar("SELECT COUNT(*) FROM INCONSISTENCIA_CONTABILIZACAO").toInt(), 0);
    EXPECT_TRUE(erro.sMensagemTecnica.isEmpty());   // the raw text is not kept

    EXPECT_EQ(report.title, "Relação Inconsistências Contabilização");
    EXPECT_TRUE(report.headerLines[0].startsWith("Empresa: "));
    EXPECT_TRUE(report.headerLines[1].startsWith("Período: "));
    EXPECT_EQ(report.footer, "Orvex - Sistemas Corporativos - RB");
    ASSERT_EQ(report.rows.size(), 2);
    EXPECT_EQ(report.rows[1][5].size(), QString("Conta sem classificação ").size() + 300);   // the full text
    EXPECT_EQ(report.rows[0][1], "01/05/2023");
    EXPECT_EQ(dialogs->printRequests, 1);
    EXPECT_GT(QFileInfo(dialogs->printToPdf).size(), 0);
}

APURACAO_DB_TESTS(ErrorWindowTest);

} // namespace
