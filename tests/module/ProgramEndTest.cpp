// Opened without --modal, the closings window is the host program's only window: the program runs
// the application's event loop, and closing the window ("Sair" or the window's frame) must end that
// loop, so that the program lets the database go and exits.
#include "support/TestDb.h"

#include "module/Modulo.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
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
