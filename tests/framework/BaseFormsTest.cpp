// The base list and detail windows used as a user uses them: buttons, shortcuts, permissions,
// saving and deleting in a transaction, the leave question, the no-update mode, the Enter key,
// ordering by a title, the languages.
#include "Fixture.h"

#include "framework/TF_Print_Form5.h"
#include "platform/ui/Language.h"

#include <QAction>
#include <QMenu>

using namespace fwtest;
using testsupport::DbTest;

namespace {

class BaseFormsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        createTable(conn());
    }
    // The list window shown, as the host shows it.
    std::unique_ptr<RegLista> openList()
    {
        auto l = std::make_unique<RegLista>();
        activate(l.get());
        return l;
    }
    ui::ScopedScriptedDialogs dialogs;
};

TEST_P(BaseFormsTest, ButtonsFollowPermissionsAndRows)
{
    struct Case {
        bool noInsert, noDelete, emptyList;
        bool novo, altera, exclui, print;
    };
    const Case cases[] = {
        {false, false, false, true, true, true, true},
        {true, false, false, false, true, true, true},
        {false, true, false, true, true, false, true},
        {false, false, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        grantPermissions(c.noInsert, false, c.noDelete);
        if (c.emptyList)
            conn().exec("DELETE FROM T_REG");
        auto l = openList();
        EXPECT_EQ(l->B_Novo->isEnabled(), c.novo);
        EXPECT_EQ(l->Novo1->isEnabled(), c.novo);
        EXPECT_EQ(l->B_Altera->isEnabled(), c.altera);
        EXPECT_EQ(l->Altera1->isEnabled(), c.altera);
        EXPECT_EQ(l->B_Exclui->isEnabled(), c.exclui);
        EXPECT_EQ(l->Exclui1->isEnabled(), c.exclui);
        EXPECT_EQ(l->B_Print->isEnabled(), c.print);
        EXPECT_EQ(l->Imprime1->isEnabled(), c.print);
    }
}

TEST_P(BaseFormsTest, ANewRecordTypedAndSavedWithCtrlSIsStoredAndItsExitCheckRunsOnce)
{
    auto l = openList();
    dialogs->onModal("F_RegDetalhe", [&](QDialog& d) {
        auto& det = static_cast<RegDetalhe&>(d);
        EXPECT_EQ(l->MainTable.state(), db::DataState::Insert);
        typeInto(det.edtNome, "Delta");
        typeInto(det.edtValor, "1.234,5");
        typeInto(det.edtNome, "Delta");     // the focus stays in the edit
        det.nomeExits = 0;
        QTest::keyClick(&det, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(det.nomeExits, 1);
        EXPECT_FALSE(det.isVisible());
    });
    QTest::keyClick(l.get(), Qt::Key_Insert);   // Novo1
    EXPECT_EQ(dialogs->modalWindows, QStringList({"F_RegDetalhe"}));
    EXPECT_EQ(stored(), QStringList({"1:Beta", "2:Alfa", "3:Gama", "4:Delta"}));
    EXPECT_DOUBLE_EQ(db::Query::scalar("SELECT VALOR FROM T_REG WHERE ID = 4").toDouble(), 1234.5);
    EXPECT_EQ(l->detalhe.commits, QList<int>({0}));
    EXPECT_EQ(l->MainTable.state(), db::DataState::Browse);
    EXPECT_FALSE(l->MainTable.updatesPending());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_P(BaseFormsTest, LeavingAsksOnlyAfterAChangeAndCancelKeepsTheWindowOpen)
{
    auto l = openList();
    // No change: nothing asked, the edit is cancelled afterwards.
    dialogs->onModal("F_RegDetalhe", [&](QDialog& d) { static_cast<RegDetalhe&>(d).B_Sair->click(); });
    l->B_Altera->click();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(l->MainTable.state(), db::DataState::Browse);

    dialogs->onModal("F_RegDetalhe", [&](QDialog& d) {
        auto& det = static_cast<RegDetalhe&>(d);
        typeInto(det.edtNome, "Beta 2");
        dialogs->answer(ui::Answer::Cancel);
        QTest::keyClick(&det, Qt::Key_Escape);
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].text, "Dados alterados. Deseja gravar o registro?");
        EXPECT_EQ(dialogs->shown[0].buttons, ui::Answer::Yes | ui::Answer::No | ui::Answer::Cancel);
        EXPECT_TRUE(det.isVisible());
        EXPECT_EQ(l->MainTable.value("NOME").toString(), "Beta 2");
        dialogs->answer(ui::Answer::No);
        det.B_Sair->click();
        EXPECT_FALSE(det.isVisible());
    });
    l->B_Altera->click();
    EXPECT_EQ(l->MainTable.value("NOME").toString(), "Beta");
    EXPECT_EQ(l->detalhe.cancels, 1);
    EXPECT_EQ(stored().first(), "1:Beta");

    // Yes saves.
    dialogs->onModal("F_RegDetalhe", [&](QDialog& d) {
        auto& det = static_cast<RegDetalhe&>(d);
        typeInto(det.edtNome, "Beta 3");
        dialogs->answer(ui::Answer::Yes);
        det.close();
    });
    l->B_Altera->click();
    EXPECT_EQ(stored().first(), "1:Beta 3");
}

TEST_P(BaseFormsTest, ARefusedPostKeepsWhatWasTypedAndWritesNothing)
{
    ErrorLog log;
    auto l = openList();
    dialogs->onModal("F_RegDetalhe", [&](QDialog& d) {
        auto& det = static_cast<RegDetalhe&>(d);
        typeInto(det.edtNome, "RECUSA");
        det.B_Grava->click();
        EXPECT_TRUE(det.isVisible());
        EXPECT_EQ(l->MainTable.state(), db::DataState::Insert);
        EXPECT_EQ(det.edtNome->text(), "RECUSA");
        EXPECT_FALSE(conn().inTransaction());
        dialogs->answer(ui::Answer::No);
        det.B_Sair->click();
    });
    l->B_Novo->click();
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->shown[0].text, "Nome recusado.");
    EXPECT_EQ(dialogs->shown[0].caption, "Apuração Contábil");
    EXPECT_TRUE(log.errors.isEmpty());   // the refusal adds no further message
    EXPECT_EQ(stored().size(), 3);
    EXPECT_EQ(l->MainTable.recordCount(), 3);
}

TEST_P(BaseFormsTest, AFailedSaveRollsBackSaysWhyAndStaysInEdit)
{
    ErrorLog log;
    auto l = openList();
    conn().exec("CREATE TABLE T_REG_LOG (ID INTEGER)");
    l->MainTable.setUpdateSql({"INSERT INTO T_REG (ID, NOME, VALOR, DATA, OBS) VALUES (:ID, :NOME, :VALOR, :DATA, :OBS)",
                               "UPDATE T_REG SET NOME = :NOME WHERE ID = :OLD_ID", ""});
    dialogs->onModal("F_RegDetalhe", [&](QDialog& d) {
        auto& det = static_cast<RegDetalhe&>(d);
        typeInto(det.edtNome, "Zeta");
        l->MainTable.setValue("ID", 2);   // a key that exists: the insert fails
        det.B_Grava->click();
        EXPECT_TRUE(det.isVisible());
        EXPECT_TRUE(l->MainTable.isEditing());
        EXPECT_EQ(l->MainTable.value("NOME").toString(), "Zeta");
        EXPECT_FALSE(conn().inTransaction());
        ASSERT_EQ(log.errors.size(), 1);
        // Corrected, it saves.
        l->MainTable.setValue("ID", 9);
        det.B_Grava->click();
        EXPECT_FALSE(det.isVisible());
    });
    l->B_Novo->click();
    EXPECT_EQ(stored(), QStringList({"1:Beta", "2:Alfa", "3:Gama", "9:Zeta"}));
}

TEST_P(BaseFormsTest, DeletingAsksAndAFailedDeleteBringsTheRowBack)
{
    ErrorLog log;
    auto l = openList();
    dialogs->answer(ui::Answer::No);
    QTest::keyClick(l.get(), Qt::Key_Delete, Qt::ControlModifier);   // Exclui1
    EXPECT_EQ(dialogs->lastText(), "Deseja excluir registro?");
    EXPECT_EQ(stored().size(), 3);

    dialogs->answer(ui::Answer::Yes);
    l->B_Exclui->click();
    EXPECT_EQ(stored(), QStringList({"2:Alfa", "3:Gama"}));
    EXPECT_EQ(l->MainTable.recordCount(), 2);
    EXPECT_EQ(l->detalhe.commits, QList<int>({1}));

    // The database refuses: rolled back, the row is back in the list.
    conn().exec("CREATE TABLE T_FILHO (ID_REG INTEGER REFERENCES T_REG (ID))");
    conn().exec("INSERT INTO T_FILHO VALUES (2)");
    if (conn().kind() == db::Kind::SQLite)
        conn().exec("PRAGMA foreign_keys = ON");
    dialogs->answer(ui::Answer::Yes);
    l->B_Exclui->click();
    EXPECT_EQ(log.errors.size(), 1);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(l->MainTable.recordCount(), 2);
    EXPECT_FALSE(l->MainTable.updatesPending());
    EXPECT_EQ(stored(), QStringList({"2:Alfa", "3:Gama"}));
    EXPECT_TRUE(l->B_Exclui->isEnabled());
}

TEST_P(BaseFormsTest, NoUpdateModeLeavesOnlySair)
{
    grantPermissions(false, true, false);
    auto l = openList();
    EXPECT_TRUE(l->B_Altera->isEnabled());   // NO_Update does not disable "&Altera"
    dialogs->onModal("F_RegDetalhe", [&](QDialog& d) {
        auto& det = static_cast<RegDetalhe&>(d);
        EXPECT_FALSE(det.B_Novo->isEnabled());
        EXPECT_FALSE(det.B_Grava->isEnabled());
        EXPECT_FALSE(det.Grava1->isEnabled());
        EXPECT_TRUE(det.B_Sair->isEnabled());
        EXPECT_TRUE(det.Sair1->isEnabled());
        EXPECT_TRUE(det.grid->isReadOnly());
        EXPECT_GT(det.SavedObjectsCount, 0);
        typeInto(det.edtNome, "Mudado");
        QTest::keyClick(&det, Qt::Key_S, Qt::ControlModifier);   // disabled: nothing saved
        det.B_Sair->click();
        EXPECT_FALSE(det.isVisible());
    });
    l->B_Altera->click();
    EXPECT_TRUE(dialogs->shown.empty());   // closing asks nothing
    EXPECT_EQ(l->MainTable.state(), db::DataState::Browse);
    EXPECT_EQ(l->MainTable.value("NOME").toString(), "Beta");
    EXPECT_EQ(stored().first(), "1:Beta");

    // With the restriction lifted the next opening gives everything back.
    grantPermissions(false, false, false);
    dialogs->onModal("F_RegDetalhe", [&](QDialog& d) {
        auto& det = static_cast<RegDetalhe&>(d);
        EXPECT_TRUE(det.B_Grava->isEnabled());
        EXPECT_TRUE(det.Grava1->isEnabled());
        EXPECT_FALSE(det.grid->isReadOnly());
        det.B_Sair->click();
    });
    l->B_Altera->click();
}

TEST_P(BaseFormsTest, NovoInTheDetailSavesAndStartsAnotherRecord)
{
    auto l = openList();
    dialogs->onModal("F_RegDetalhe", [&](QDialog& d) {
        auto& det = static_cast<RegDetalhe&>(d);
        const int shows = det.shows;
        typeInto(det.edtNome, "Primeiro");
        QTest::keyClick(&det, Qt::Key_Insert);
        EXPECT_EQ(det.shows, shows + 1);   // the show handler prepares the new record
        EXPECT_EQ(l->MainTable.state(), db::DataState::Insert);
        EXPECT_EQ(l->MainTable.value("ID").toInt(), 5);
        typeInto(det.edtNome, "Segundo");
        det.B_Grava->click();
    });
    l->B_Novo->click();
    EXPECT_EQ(stored().mid(3), QStringList({"4:Primeiro", "5:Segundo"}));
}

TEST_P(BaseFormsTest, EnterMovesToTheNextControlToTheNextColumnOrBreaksTheLine)
{
    auto l = openList();
    dialogs->onModal("F_RegDetalhe", [&](QDialog& d) {
        auto& det = static_cast<RegDetalhe&>(d);
        det.edtNome->setFocus();
        QTest::keyClick(det.edtNome, Qt::Key_Return);
        EXPECT_TRUE(det.edtValor->hasFocus());
        EXPECT_TRUE(det.isVisible());
        det.memo->setFocus();
        QTest::keyClicks(det.memo, "a");
        QTest::keyClick(det.memo, Qt::Key_Return);
        QTest::keyClicks(det.memo, "b");
        EXPECT_EQ(det.memo->toPlainText(), "a\nb");
        EXPECT_TRUE(det.memo->hasFocus());
        det.grid->setFocus();
        const int last = det.grid->model()->columnCount() - 1;
        det.grid->setCurrentIndex(det.grid->model()->index(0, last));
        QTest::keyClick(det.grid, Qt::Key_Return);
        EXPECT_EQ(det.grid->currentIndex().column(), 0);
        dialogs->answer(ui::Answer::No);
        det.B_Sair->click();
    });
    l->B_Altera->click();
}

TEST_P(BaseFormsTest, OrderingByATitleKeepsOneOrderClause)
{
    auto l = openList();
    QTest::mouseClick(l->Grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(l->Grid->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    l->CliqueTitulo("NOME");
    const QStringList lines = l->MainTable.lines();
    EXPECT_EQ(lines.filter("/* Clausula ORDER BY */").size(), 1);
    EXPECT_EQ(lines.filter("ORDER BY").size(), 2);   // the marker and one clause
    EXPECT_TRUE(lines.last().startsWith("ORDER BY \"")) << lines.last().toStdString();
    QStringList names;
    for (int r = 0; r < l->MainTable.recordCount(); ++r)
        names << l->MainTable.textAt(r, 1);
    EXPECT_EQ(names, QStringList({"Alfa", "Beta", "Gama"}));

    // The toolkit grid's variant alternates the direction.
    l->CliqueTituloCxGrid(l->Grid, "NOME");
    EXPECT_TRUE(l->MainTable.lines().last().endsWith(" ASC"));
    l->CliqueTituloCxGrid(l->Grid, "NOME");
    EXPECT_TRUE(l->MainTable.lines().last().endsWith(" DESC"));
    EXPECT_EQ(l->MainTable.textAt(0, 1), "Gama");
    l->CliqueTituloCxGrid(l->Grid, "NOME");
    EXPECT_TRUE(l->MainTable.lines().last().endsWith(" ASC"));
}

TEST_P(BaseFormsTest, TheLanguageSwitchesTheWindowsTexts)
{
    auto l = openList();
    ui::Language::set(ui::Language::Spanish);
    EXPECT_EQ(l->B_Novo->text(), "&Nuevo");
    EXPECT_EQ(l->B_Sair->toolTip(), "Cerrar la ventana");
    dialogs->answer(ui::Answer::No);
    l->detalhe.ExcluiRegistro(l->MainTable, true);
    EXPECT_EQ(dialogs->lastText(), "Desea borrar el registro?");
    ui::Language::set(ui::Language::English);
    EXPECT_EQ(l->detalhe.B_Grava->text(), "&Save");
    EXPECT_EQ(ui::Dialogs::defaultCaption(ui::MsgKind::Warning), "Warning");
    ui::Language::set(7);   // anything else is Portuguese
    EXPECT_EQ(ui::Language::current(), ui::Language::Portuguese);
    EXPECT_EQ(l->B_Novo->text(), "&Novo");
    EXPECT_EQ(l->detalhe.B_Grava->text(), "&Grava");
}

APURACAO_DB_TESTS(BaseFormsTest);

// --- the report base's action guard ---------------------------------------------------------

class Gerador : public TF_Print_Form5 {
public:
    int runs = 0;
    bool failNext = false;
    void B_VisualizaClick() override
    {
        TF_Print_Form5::B_VisualizaClick();
        ++runs;
        EXPECT_TRUE(BotaoClicado);
        B_Visualiza->click();   // a second press while the first runs
        if (failNext) {
            failNext = false;
            throw db::Error("falha na geração");
        }
    }
};

TEST(PrintForm, ASecondPressWhileRunningDoesNothingAndAFailureClearsTheGuard)
{
    testsupport::ensureApplication();
    ui::ScopedScriptedDialogs dialogs;
    ErrorLog log;
    Gerador g;
    activate(&g);
    g.B_Visualiza->click();
    EXPECT_EQ(g.runs, 1);
    EXPECT_FALSE(g.BotaoClicado);
    g.failNext = true;
    g.B_Visualiza->click();
    EXPECT_EQ(g.runs, 2);
    EXPECT_EQ(log.errors, QStringList({"falha na geração"}));
    EXPECT_FALSE(g.BotaoClicado);
    g.B_Visualiza->click();
    EXPECT_EQ(g.runs, 3);
    EXPECT_FALSE(g.B_Exportar->isVisibleTo(&g));
    EXPECT_FALSE(g.B_Envia->isVisibleTo(&g));
}

} // namespace
