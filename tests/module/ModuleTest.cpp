// The module's lifecycle: adoption of the host's session, the hand-over, the language, the clock
// check of a modal opening, and the three exports of the shared library.
#include "support/TestDb.h"

#include "module/DataModule.h"
#include "module/Modulo.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/SharedRoutines.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "module/TF_Erro.h"

#include <QPlainTextEdit>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <dlfcn.h>

using testsupport::DbTest;

TEST(ClockCheck, ThreeHoursEitherWayIsTheLimit)
{
    const QDateTime local(QDate(2026, 12, 14), QTime(15, 32, 0));
    struct Case {
        qint64 secondsAhead;
        bool refused;
    };
    const Case cases[] = {
        {0, false},           {3 * 3600, false},      {-3 * 3600, false},
        {3 * 3600 + 1, true}, {-(3 * 3600 + 1), true}, {26 * 3600, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modulo::RelogiosDivergem(local.addSecs(c.secondsAhead), local), c.refused) << c.secondsAhead;
}

class ModuleLifecycle : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        host = QSqlDatabase::database(testDb().connectionName(), false);
    }
    void TearDown() override
    {
        modulo::LibExit();
        host = QSqlDatabase();
        DbTest::TearDown();
    }
    void handOver(const QList<QPair<QString, QString>>& params)
    {
        int n = 0;
        for (const auto& p : params)
            db::Query::run("INSERT INTO ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:N, :C, :P)",
                           {{"N", "*BDE*" + p.first}, {"C", p.second}, {"P", ++n}});
    }
    int backends()
    {
        if (testDb().kind() != db::Kind::PostgreSQL)
            return 1;
        return db::Query::scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()").toInt();
    }
    QSqlDatabase host;
};

TEST_P(ModuleLifecycle, DBSyncAdoptsTheHostSessionAndTakesTheHandOver)
{
    handOver({{"LANGUAGE", "2"}, {"DEFAULT COMPANY", "1"}, {"USER NAME", "maria"}});
    // A row of another kind stays.
    db::Query::run("INSERT INTO ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('OUTRO', 'x', 9)");
    const int before = backends();
    modulo::DBSync(&host);
    EXPECT_EQ(backends(), before) << "a second session was opened";
    auto* dm = modulo::globais().dataModule;
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->activeLanguage(), 2);
    EXPECT_EQ(dm->Database1().parameter("DEFAULT COMPANY"), "1");
    EXPECT_EQ(dm->Database1().parameters(), QStringList({"LANGUAGE=2", "DEFAULT COMPANY=1", "USER NAME=maria"}));
    EXPECT_EQ(db::Query::scalar("SELECT COUNT(*) FROM ORVEX_SESSION").toInt(), 1);
    if (testDb().kind() == db::Kind::SQLite) {
        EXPECT_EQ(UsuarioBanco(), "MARIA");
    }

    // A repeated DBSync is safe; letting go never closes the host's session.
    modulo::DBSync(&host);
    modulo::LibExit();
    EXPECT_TRUE(host.isOpen());
    db::Connection hostConn(host);
    EXPECT_EQ(db::Query::scalar("SELECT COUNT(*) FROM ORVEX_SESSION", {}, hostConn).toInt(), 1);
}

TEST_P(ModuleLifecycle, LanguageFallsBackToPortuguese)
{
    const char* values[] = {"abc", "", "7"};
    for (const char* v : values) {
        handOver({{"LANGUAGE", v}});
        modulo::DBSync(&host);
        EXPECT_EQ(modulo::globais().dataModule->activeLanguage(), 1) << v;
    }
    modulo::DBSync(&host);  // no hand-over rows at all
    EXPECT_EQ(modulo::globais().dataModule->activeLanguage(), 1);
    EXPECT_TRUE(modulo::globais().dataModule->Database1().parameters().isEmpty());
}

TEST_P(ModuleLifecycle, OpeningBeforeDBSyncIsRefused)
{
    modulo::LibExit();
    EXPECT_THROW(modulo::AbreApuracaoContabil(false), db::Error);
}

TEST_P(ModuleLifecycle, ModelessOpeningNeverReadsTheServerClock)
{
    modulo::DBSync(&host);
    int reads = 0;
    auto saved = modulo::relogios();
    modulo::relogios().servidor = [&] { ++reads; return QDateTime::currentDateTime(); };
    ui::ScopedScriptedDialogs dialogs;
    modulo::AbreApuracaoContabil(false);
    EXPECT_EQ(reads, 0);
    modulo::relogios() = saved;
}

TEST_P(ModuleLifecycle, ModalOpeningWithDistantServerClockWarnsAndShowsNothing)
{
    modulo::DBSync(&host);
    auto saved = modulo::relogios();
    modulo::relogios().servidor = [] { return QDateTime::currentDateTime().addSecs(4 * 3600); };
    ui::ScopedScriptedDialogs dialogs;
    modulo::AbreApuracaoContabil(true);
    modulo::relogios() = saved;
    if (modulo::CriaJanelaApuracaoContabil() == nullptr)
        GTEST_SKIP() << "the closings window is not built";
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, ui::MsgKind::Warning);
    EXPECT_EQ(dialogs->shown[0].text, "Data/hora do servidor é muito diferente do computador local.");
    EXPECT_TRUE(dialogs->modalWindows.isEmpty());
}

TEST_P(ModuleLifecycle, AfterDBSyncUncaughtErrorsReachTheErrorWindow)
{
    modulo::DBSync(&host);
    ASSERT_TRUE(ui::ExceptionHandler::installed());
    ui::ScopedScriptedDialogs dialogs;
    QStringList shown;
    dialogs->onModal("F_Erro", [&](QDialog& d) { shown << static_cast<TF_Erro&>(d).Memo1->toPlainText(); });
    const bool ok = ui::guard(nullptr, [] { throw db::Error("falha qualquer do banco"); });
    EXPECT_FALSE(ok);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], "falha qualquer do banco");
    // A silent abort shows nothing.
    ui::guard(nullptr, [] { throw db::Abort(); });
    EXPECT_EQ(shown.size(), 1);
}

TEST_P(ModuleLifecycle, ToolkitTranslationFileBesideTheHostProgramIsOptional)
{
    const QString ini = QDir(QCoreApplication::applicationDirPath()).filePath("traducaodevexpress.ini");
    QFile::remove(ini);
    modulo::DBSync(&host);
    EXPECT_FALSE(modulo::globais().dataModule->localizerActive());
    modulo::LibExit();
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[English]\nCancel=Cancel\n[Portugues]\nCancel=Cancelar\n");
    }
    modulo::DBSync(&host);
    EXPECT_TRUE(modulo::globais().dataModule->localizerActive());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
    modulo::LibExit();
    QFile::remove(ini);
}

APURACAO_DB_TESTS(ModuleLifecycle);

TEST(SharedLibrary, ExportsExactlyTheThreeEntryPoints)
{
    const QString lib = QString(APURACAO_BINARY_DIR) + "/libapuracao_contabil.so";
    void* h = dlopen(QFile::encodeName(lib).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    EXPECT_NE(dlsym(h, "DBSync"), nullptr);
    EXPECT_NE(dlsym(h, "Ex_F_ApuracaoContabil"), nullptr);
    EXPECT_NE(dlsym(h, "LibExit"), nullptr);
    // Nothing of the platform code leaks out of the library.
    EXPECT_EQ(dlsym(h, "_ZN2db10Connection8dataBaseEv"), nullptr);
    // The whole list of what the library defines for others (nm of binutils, part of the build
    // tools): the three entry points and the linker's own markers, nothing else.
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", lib});
    if (nm.waitForFinished(30000) && nm.exitCode() == 0) {
        QStringList names;
        for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QString name = line.section(' ', -1);
            if (name != "_edata" && name != "_end" && name != "__bss_start")
                names << name;
        }
        names.sort();
        EXPECT_EQ(names, QStringList({"DBSync", "Ex_F_ApuracaoContabil", "LibExit"}));
    } else {
        ADD_FAILURE() << "nm could not list the library's symbols";
    }
    // LibExit without DBSync is harmless; so is an export called with no host handle.
    using DBSyncFn = void (*)(void*, void*, void*);
    using LibExitFn = void (*)();
    testing::internal::CaptureStderr();
    reinterpret_cast<DBSyncFn>(dlsym(h, "DBSync"))(nullptr, nullptr, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("DBSync"), std::string::npos);
    reinterpret_cast<LibExitFn>(dlsym(h, "LibExit"))();
}
