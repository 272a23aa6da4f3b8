// Opened without --modal, the closings window is the host program's only window: the program runs
// the application's event loop, and closing the window ("Sair" or the window's frame) must end that
// loop, so that the program lets the database go and exits.
#include "support/TestDb.h"

#include "module/Modulo.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>

using testsupport::DbTest;

namespace {

class ModelessWindowEnd : public DbTest {
protected:
    void TearDown() override
    {
        modulo::LibExit();
        DbTest::TearDown();
    }

    // Opens the window as `apuracao janela` does without --modal, closes it with `close` from
    // the event loop, and tells whether the loop ended by itself (within ten seconds).
    bool loopEndsWhenClosedBy(const std::function<void(QWidget&)>& close)
    {
        modulo::AbreApuracaoContabil(false);
        QPointer<QWidget> window = modulo::globais().apuracaoContabil.data();
        if (!window || !window->isVisible()) {
            ADD_FAILURE() << "the window is not shown";
            return false;
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window && w->isVisible()) {
                ADD_FAILURE() << "another window is open: " << w->objectName().toStdString();
                return false;
            }
        bool timedOut = false;
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [&] { close(*window); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        closer.start(0);
        guard.start(10000);
        QApplication::exec();
        EXPECT_FALSE(window && window->isVisible()) << "the window is still shown";
        delete window.data();
        return !timedOut;
    }
};

} // namespace

TEST_P(ModelessWindowEnd, SairEndsTheEventLoop)
{
    const QSqlDatabase host = QSqlDatabase::database(testDb().connectionName(), false);
    modulo::DBSync(&host);
    ui::ScopedScriptedDialogs dialogs;
    EXPECT_TRUE(loopEndsWhenClosedBy([](QWidget& w) {
        auto* sair = w.findChild<QToolButton*>("B_Sair");
        ASSERT_NE(sair, nullptr);
        sair->click();
    })) << "\"Sair\" hid the window but the program kept running";
}

TEST_P(ModelessWindowEnd, ClosingTheWindowFrameEndsTheEventLoop)
{
    const QSqlDatabase host = QSqlDatabase::database(testDb().connectionName(), false);
    modulo::DBSync(&host);
    ui::ScopedScriptedDialogs dialogs;
    // What the window system asks when the user closes the window.
    EXPECT_TRUE(loopEndsWhenClosedBy([](QWidget& w) { w.windowHandle()->close(); }))
        << "closing the window left the program running";
}

APURACAO_DB_TESTS(ModelessWindowEnd);

// The host program refuses options it does not know or values it cannot use, before it opens
// anything, like the generation commands.
TEST(HostProgramOptions, BadOptionsAreRefusedBeforeTheWindowOpens)
{
    const struct {
        QStringList args;
        int status;
        const char* words;
    } cases[] = {
        {{"--idiom", "2"}, 2, "Opção desconhecida: --idiom"},
        {{"sobra"}, 2, "Argumento não reconhecido"},
        {{"--idioma", "4"}, 1, "Idioma inválido"},
        {{"--empresa", "x"}, 1, "Empresa inválida"},
        {{"--empresa", "-3"}, 1, "Empresa inválida"},
    };
    QTemporaryDir dir;
    const QString dbFile = dir.filePath("nao-criado.db");
    for (const auto& c : cases) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QString(APURACAO_BINARY_DIR) + "/apuracao", QStringList{"janela", "--db", dbFile} + c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.words))) << err.toStdString();
        EXPECT_FALSE(QFile::exists(dbFile)) << "nothing opened";
    }
}
