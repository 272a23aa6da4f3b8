#include "TestDb.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Schema.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <cstdlib>

namespace testsupport {

std::vector<db::Kind> backends()
{
    // Both always: a PostgreSQL test without the private cluster is skipped, never left out.
    return {db::Kind::SQLite, db::Kind::PostgreSQL};
}

std::string backendName(const ::testing::TestParamInfo<db::Kind>& info)
{
    return info.param == db::Kind::SQLite ? "SQLite" : "PostgreSQL";
}

namespace {
std::atomic<int> counter{0};

QString pgUrlFor(const QString& dbName)
{
    QUrl url(QString::fromUtf8(std::getenv("APURACAO_TEST_PG")));
    url.setPath("/" + dbName);
    return url.toString();
}
} // namespace

TestDb::TestDb(db::Kind kind, bool withSchema) : m_kind(kind)
{
    if (!QCoreApplication::instance())
        ensureApplication();
    m_name = QString("test_%1").arg(counter++);
    if (kind == db::Kind::SQLite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dbSpec = m_dir->filePath("apuracao.db");
    } else {
        m_pgDbName = QString("t_%1_%2").arg(QCoreApplication::applicationPid())
                         .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        QSqlDatabase admin = db::Connection::openDatabase(pgUrlFor("postgres"), m_name + "_admin", false);
        db::Connection ac(admin);
        ac.exec("CREATE DATABASE " + m_pgDbName);
        ac.release();
        admin = QSqlDatabase();
        db::Connection::closeDatabase(m_name + "_admin");
        m_dbSpec = pgUrlFor(m_pgDbName);
    }
    QSqlDatabase d = db::Connection::openDatabase(m_dbSpec, m_name, true);
    db::Connection::dataBase().adopt(d);
    if (withSchema)
        hostdb::createSchema(db::Connection::dataBase());
}

TestDb::~TestDb()
{
    db::Connection::dataBase().release();
    db::Connection::closeDatabase(m_name);
    if (m_kind == db::Kind::PostgreSQL) {
        try {
            QSqlDatabase admin = db::Connection::openDatabase(pgUrlFor("postgres"), m_name + "_admin", false);
            db::Connection ac(admin);
            ac.exec("DROP DATABASE IF EXISTS " + m_pgDbName + " WITH (FORCE)");
            ac.release();
            admin = QSqlDatabase();
            db::Connection::closeDatabase(m_name + "_admin");
        } catch (...) {
        }
    }
}

bool postgresAvailable()
{
    const char* pg = std::getenv("APURACAO_TEST_PG");
    return pg && *pg;
}

void DbTest::SetUp()
{
    if (GetParam() == db::Kind::PostgreSQL && !postgresAvailable())
        GTEST_SKIP() << "APURACAO_TEST_PG is not set (./test starts a private PostgreSQL)";
    m_db = std::make_unique<TestDb>(GetParam());
}

void DbTest::TearDown()
{
    m_db.reset();
}

namespace {
// Every test program has its application object before the first fixture is built, so that a
// fixture may hold windows as members.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ensureApplication(); }
};
[[maybe_unused]] const auto* applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
} // namespace

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    static int argc = 1;
    static char arg0[] = "apuracao-tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
}

QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const db::Error& e) {
        return e.message();
    }
    return "<no error>";
}

} // namespace testsupport
