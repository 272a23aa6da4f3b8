// Data-aware controls, the dataset grid, the dialog service and the guarded actions, used as a user
// uses them: real widgets offscreen, keys and clicks through QTest.
#include "support/TestDb.h"

#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Styling.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

using namespace db;
using testsupport::DbTest;

namespace {

// Records what reached the exception handler.
struct ErrorLog {
    QStringList errors;
    ErrorLog()
    {
        ui::ExceptionHandler::install(
            [this](QObject*, const std::exception& e) { errors << db::exceptionText(e); });
    }
    ~ErrorLog() { ui::ExceptionHandler::install(nullptr); }
};

void activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

class ControlsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        conn().exec("CREATE TABLE T_CAD (ID INTEGER PRIMARY KEY, NOME VARCHAR(30), NASC DATE, UF VARCHAR(2), "
                    "TIPO VARCHAR(1), ATIVO VARCHAR(1), OBS VARCHAR(200))");
        conn().exec("INSERT INTO T_CAD VALUES (1, 'Ana', '1980-05-17', 'SP', 'A', 'S', NULL)");
        conn().exec("INSERT INTO T_CAD VALUES (2, 'Bia', NULL, 'RJ', 'T', 'N', 'linha 1')");
        conn().exec("CREATE TABLE T_UF (SIGLA VARCHAR(2), NOME VARCHAR(30))");
        conn().exec("INSERT INTO T_UF VALUES ('RJ', 'Rio de Janeiro')");
        conn().exec("INSERT INTO T_UF VALUES ('SP', 'São Paulo')");
        t.setSql("SELECT ID, NOME, NASC, UF, TIPO, ATIVO, OBS FROM T_CAD ORDER BY ID");
        t.open();
        ufs.setSql("SELECT SIGLA, NOME FROM T_UF ORDER BY SIGLA");
        ufs.open();
        window = std::make_unique<QWidget>();
        auto* l = new QVBoxLayout(window.get());
        edtNome = new ui::DBEdit(window.get());
        edtNome->bind(&ds, "NOME");
        edtNasc = new ui::DBDateEdit(window.get());
        edtNasc->bind(&ds, "NASC");
        memo = new ui::DBMemo(window.get());
        memo->bind(&ds, "OBS");
        lkpUf = new ui::DBLookupCombo(window.get());
        lkpUf->setListSource(&ufs, "SIGLA", "NOME");
        lkpUf->bind(&ds, "UF");
        rgTipo = new ui::DBRadioGroup(window.get());
        rgTipo->setItems({{"Anual", "A"}, {"Trimestral", "T"}}, 2);
        rgTipo->bind(&ds, "TIPO");
        chkAtivo = new ui::DBCheckBox(window.get());
        chkAtivo->bind(&ds, "ATIVO");
        for (QWidget* w : std::initializer_list<QWidget*>{edtNome, edtNasc, memo, lkpUf, rgTipo, chkAtivo})
            l->addWidget(w);
        activate(window.get());
    }
    void TearDown() override
    {
        window.reset();
        DbTest::TearDown();
    }
    Dataset t;
    Dataset ufs;
    ui::DataSource ds{&t};
    std::unique_ptr<QWidget> window;
    ui::DBEdit* edtNome = nullptr;
    ui::DBDateEdit* edtNasc = nullptr;
    ui::DBMemo* memo = nullptr;
    ui::DBLookupCombo* lkpUf = nullptr;
    ui::DBRadioGroup* rgTipo = nullptr;
    ui::DBCheckBox* chkAtivo = nullptr;
};

TEST_P(ControlsTest, ControlsShowTheCurrentRecord)
{
    EXPECT_EQ(edtNome->text(), "Ana");
    EXPECT_EQ(edtNasc->text(), "17/05/1980");
    EXPECT_EQ(lkpUf->currentText(), "São Paulo");
    EXPECT_EQ(ufs.currentRow(), 1);   // the list follows the key shown
    EXPECT_EQ(rgTipo->itemIndex(), 0);
    EXPECT_TRUE(chkAtivo->isChecked());
    t.next();
    EXPECT_EQ(edtNome->text(), "Bia");
    EXPECT_TRUE(edtNasc->isEmpty());
    EXPECT_EQ(memo->toPlainText(), "linha 1");
    EXPECT_EQ(lkpUf->currentText(), "Rio de Janeiro");
    EXPECT_EQ(rgTipo->itemIndex(), 1);
    EXPECT_FALSE(chkAtivo->isChecked());
}

TEST_P(ControlsTest, AnEditWritesWhenItLosesTheFocusBeforeItsExitHandler)
{
    QStringList seen;
    t.setValidator("NOME", [&](Field&, const QVariant& v) { seen << "validate " + v.toString(); });
    edtNome->onExit = [&] { seen << "exit " + t.value("NOME").toString(); };
    edtNome->setFocus();
    edtNome->selectAll();
    QTest::keyClicks(edtNome, "Carla");
    EXPECT_EQ(t.state(), DataState::Edit);   // the first keystroke entered edit
    EXPECT_EQ(t.value("NOME").toString(), "Ana");
    t.setValue("UF", "RJ");                  // another field changes meanwhile
    EXPECT_EQ(edtNome->text(), "Carla");
    QTest::keyClick(edtNome, Qt::Key_Tab);
    EXPECT_FALSE(edtNome->hasFocus());
    EXPECT_EQ(t.value("NOME").toString(), "Carla");
    EXPECT_EQ(seen, QStringList({"validate Carla", "exit Carla"}));
}

TEST_P(ControlsTest, ARefusedValueKeepsTheFieldAndBringsTheFocusBack)
{
    ErrorLog log;
    t.setValidator("NOME", [](Field&, const QVariant& v) {
        if (v.toString() == "X")
            throw db::Error("Nome inválido");
    });
    edtNome->setFocus();
    edtNome->selectAll();
    QTest::keyClicks(edtNome, "X");
    QTest::keyClick(edtNome, Qt::Key_Tab);
    EXPECT_EQ(log.errors, QStringList({"Nome inválido"}));
    EXPECT_EQ(t.value("NOME").toString(), "Ana");
    EXPECT_EQ(edtNome->text(), "X");   // what the user typed stays
    QTRY_VERIFY(edtNome->hasFocus());
}

TEST_P(ControlsTest, ADateEditAcceptsEmptyAndRefusesNonDates)
{
    ErrorLog log;
    edtNasc->setFocus();
    edtNasc->selectAll();
    QTest::keyClick(edtNasc, Qt::Key_Delete);
    QTest::keyClick(edtNasc, Qt::Key_Tab);
    EXPECT_TRUE(t.field("NASC").isNull());
    EXPECT_TRUE(log.errors.isEmpty());

    edtNasc->setFocus();
    edtNasc->setCursorPosition(0);
    QTest::keyClicks(edtNasc, "31022020");
    QTest::keyClick(edtNasc, Qt::Key_Tab);
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors[0].contains("31/02/2020")) << log.errors[0].toStdString();
    EXPECT_TRUE(t.field("NASC").isNull());

    edtNasc->setFocus();
    edtNasc->setCursorPosition(0);
    QTest::keyClicks(edtNasc, "29022020");
    QTest::keyClick(edtNasc, Qt::Key_Tab);
    EXPECT_EQ(t.field("NASC").asDate(), QDate(2020, 2, 29));
}

TEST_P(ControlsTest, ChoicesWriteTheirStoredValues)
{
    ErrorLog log;
    // Lookup: the user picks "Rio de Janeiro", the key is stored and the list moves to it.
    lkpUf->setCurrentIndex(0);
    emit lkpUf->activated(0);
    EXPECT_EQ(t.value("UF").toString(), "RJ");
    EXPECT_EQ(ufs.currentRow(), 0);

    QTest::mouseClick(rgTipo->button(1), Qt::LeftButton);
    EXPECT_EQ(t.value("TIPO").toString(), "T");

    chkAtivo->click();
    EXPECT_EQ(t.value("ATIVO").toString(), "N");
    EXPECT_FALSE(chkAtivo->isChecked());
    chkAtivo->click();
    EXPECT_EQ(t.value("ATIVO").toString(), "S");

    // A refused choice puts the previous one back.
    t.setValidator("TIPO", [](Field&, const QVariant&) { throw db::Abort(); });
    QTest::mouseClick(rgTipo->button(0), Qt::LeftButton);
    EXPECT_EQ(t.value("TIPO").toString(), "T");
    EXPECT_EQ(rgTipo->itemIndex(), 1);
    EXPECT_TRUE(log.errors.isEmpty());   // an abort is silent

    // Replacing the items keeps the stored value shown when it is among them.
    rgTipo->setItems({{"Sim", "S"}, {"Não", "N"}, {"Trim", "T"}}, 3);
    EXPECT_EQ(rgTipo->items().size(), 3);
    EXPECT_EQ(rgTipo->itemIndex(), 2);

    // Read-only controls change nothing.
    rgTipo->setReadOnly(true);
    QTest::mouseClick(rgTipo->button(0), Qt::LeftButton);
    EXPECT_EQ(t.value("TIPO").toString(), "T");
    EXPECT_EQ(rgTipo->itemIndex(), 2);
    chkAtivo->setReadOnly(true);
    chkAtivo->click();
    EXPECT_EQ(t.value("ATIVO").toString(), "S");
}

TEST_P(ControlsTest, AnUnboundLookupMovesItsList)
{
    int scrolls = 0;
    ufs.afterScroll.add([&](Dataset&) { ++scrolls; });
    ui::DBLookupCombo free(window.get());
    free.setListSource(&ufs, "SIGLA", "NOME");
    free.setKeyValue("RJ");
    EXPECT_EQ(ufs.currentRow(), 0);
    EXPECT_EQ(free.currentText(), "Rio de Janeiro");
    EXPECT_GE(scrolls, 1);
    EXPECT_EQ(t.state(), DataState::Browse);   // nothing bound, nothing written
}

TEST_P(ControlsTest, TheGridFollowsTheDatasetBothWays)
{
    ui::DBGrid grid(window.get());
    grid.setDataSource(&ds);
    grid.addColumn("ID", "Código", 50);
    grid.addColumn("NOME", "Nome");
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(grid.model()->columnCount(), 2);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "Código");
    EXPECT_EQ(grid.model()->data(grid.model()->index(1, 1)).toString(), "Bia");
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 0), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);
    grid.setCurrentIndex(grid.model()->index(1, 0));
    EXPECT_EQ(t.currentRow(), 1);
    t.first();
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // Editable: a cell change edits the row; moving to another row posts it.
    grid.setEditable(true);
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(0, 1), "Ana Clara"));
    EXPECT_EQ(t.state(), DataState::Edit);
    grid.setCurrentIndex(grid.model()->index(1, 1));
    EXPECT_EQ(t.state(), DataState::Browse);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(grid.currentIndex().column(), 1);
    EXPECT_TRUE(t.updatesPending());
    EXPECT_EQ(t.valueAt(0, 1).toString(), "Ana Clara");

    grid.moveToNextColumn();
    EXPECT_EQ(grid.currentIndex().column(), 0);   // from the last column back to the first
    grid.moveToNextColumn();
    EXPECT_EQ(grid.currentIndex().column(), 1);

    // A new row shows at once; the column list follows a reopening.
    t.append();
    EXPECT_EQ(grid.model()->rowCount(), 3);
    t.cancel();
    EXPECT_EQ(grid.model()->rowCount(), 2);
}

TEST_P(ControlsTest, HabilitaCampoStylesTheEditKinds)
{
    QLineEdit plain(window.get());
    QPushButton other(window.get());
    struct Case {
        QWidget* w;
        bool tabWhenLocked;
    };
    const Case cases[] = {{edtNome, false}, {edtNasc, false}, {memo, true}, {lkpUf, false}, {&plain, false}};
    for (const Case& c : cases) {
        const std::string name = c.w->metaObject()->className();
        c.w->setEnabled(false);
        HabilitaCampo(c.w, true);
        EXPECT_TRUE(c.w->isEnabled()) << name;
        EXPECT_FALSE(ui::isReadOnly(c.w)) << name;
        EXPECT_TRUE(ui::tabStop(c.w)) << name;
        EXPECT_EQ(ui::background(c.w), ui::colors::window()) << name;
        HabilitaCampo(c.w, false);
        EXPECT_TRUE(ui::isReadOnly(c.w)) << name;
        EXPECT_EQ(ui::tabStop(c.w), c.tabWhenLocked) << name;
        EXPECT_EQ(ui::background(c.w), ui::colors::menu()) << name;
    }
    other.setEnabled(false);
    HabilitaCampo(&other, true);
    EXPECT_FALSE(other.isEnabled());   // not an edit control: left alone
}

APURACAO_DB_TESTS(ControlsTest);

// --- the dialog service and the guard -------------------------------------------------------

TEST(Dialogs, ScriptedAnswersAreRecordedAndReturned)
{
    testsupport::ensureApplication();
    ui::ScopedScriptedDialogs d;
    d->answer(ui::Answer::No);
    EXPECT_EQ(ui::Dialogs::confirmation("Deseja excluir registro?"), ui::Answer::No);
    EXPECT_EQ(ui::Dialogs::warning("Cuidado"), ui::Answer::Ok);   // OK-only boxes need no script
    EXPECT_EQ(ui::Dialogs::confirmation("Sem resposta", ui::Answer::Yes | ui::Answer::No | ui::Answer::Cancel),
              ui::Answer::Cancel);
    EXPECT_EQ(d->unanswered, 1);
    ASSERT_EQ(d->shown.size(), 3u);
    EXPECT_EQ(d->shown[0].kind, ui::MsgKind::Confirmation);
    EXPECT_EQ(d->shown[0].caption, "Confirmação");
    EXPECT_EQ(d->shown[0].buttons, ui::Answer::Yes | ui::Answer::No);
    EXPECT_EQ(d->shown[1].caption, "Aviso");
    ui::Dialogs::error("Falhou", ui::Answer::Ok, "Apuração Contábil");
    EXPECT_EQ(d->shown.back().caption, "Apuração Contábil");
    EXPECT_EQ(d->shown.back().kind, ui::MsgKind::Error);

    d->answerFile("/tmp/x.xlsx");
    EXPECT_EQ(ui::Dialogs::saveFile("Exportar", "Excel XLSX (*.xlsx)|*.XLSX", "xlsx"), "/tmp/x.xlsx");
    EXPECT_EQ(ui::Dialogs::saveFile("Exportar"), QString());   // cancelled
    EXPECT_EQ(d->fileRequests[0].mode, ui::FileRequest::Save);
    EXPECT_EQ(ui::Dialogs::qtFilter("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"),
              "Excel XLSX (*.xlsx);;Excel XLS (*.xls)");
}

TEST(Dialogs, AModalWindowIsHandedToItsHandler)
{
    testsupport::ensureApplication();
    ui::ScopedScriptedDialogs d;
    QDialog dlg;
    dlg.setObjectName("F_Teste");
    auto* ok = new QPushButton("OK", &dlg);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    d->onModal("F_Teste", [&](QDialog& w) {
        EXPECT_TRUE(w.isVisible());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(ui::Dialogs::runModal(dlg), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    QDialog other;
    other.setObjectName("F_Outra");
    EXPECT_EQ(ui::Dialogs::runModal(other), QDialog::Rejected);   // left open: closed as cancelled
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(d->modalWindows, QStringList({"F_Teste", "F_Outra"}));
}

TEST(Guard, ExceptionsReachTheHandlerAndAbortsAreSilent)
{
    testsupport::ensureApplication();
    ui::ScopedScriptedDialogs d;
    {
        ErrorLog log;
        EXPECT_FALSE(ui::guard(nullptr, [] { throw db::Error("ORA-00001: chave duplicada"); }));
        EXPECT_FALSE(ui::guard(nullptr, [] { throw db::Abort(); }));
        EXPECT_FALSE(ui::guard(nullptr, [] { throw 42; }));
        EXPECT_TRUE(ui::guard(nullptr, [] {}));
        EXPECT_EQ(log.errors, QStringList({"ORA-00001: chave duplicada", "Erro desconhecido."}));
        QPushButton b;
        ui::onClick(&b, &b, [] { throw std::runtime_error("no botão"); });
        b.click();   // nothing escapes the event handling
        EXPECT_EQ(log.errors.last(), "no botão");
    }
    // Without a handler installed: a plain error box.
    ui::guard(nullptr, [] { throw db::Error("sem tratador"); });
    ASSERT_FALSE(d->shown.empty());
    EXPECT_EQ(d->shown.back().text, "sem tratador");
    EXPECT_EQ(d->shown.back().kind, ui::MsgKind::Error);
    // A handler that fails itself falls back to the plain box.
    ui::ExceptionHandler::install([](QObject*, const std::exception&) { throw std::runtime_error("falhou"); });
    ui::guard(nullptr, [] { throw db::Error("original"); });
    EXPECT_EQ(d->shown.back().text, "original");
    ui::ExceptionHandler::install(nullptr);
}

} // namespace
