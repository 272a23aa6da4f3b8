#pragma once
// A fresh host database for one test, on SQLite (a temporary file) or PostgreSQL (a database of its
// own in the private cluster that ./test starts; APURACAO_TEST_PG holds its URL). The database is
// adopted as the module's "Data_Base" for the test's lifetime and dropped afterwards.
#include "platform/db/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

std::vector<db::Kind> backends();
bool postgresAvailable();
std::string backendName(const ::testing::TestParamInfo<db::Kind>& info);

class TestDb {
public:
    // withSchema: create the host schema; otherwise the database is empty.
    explicit TestDb(db::Kind kind, bool withSchema = true);
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    db::Connection& conn() { return db::Connection::dataBase(); }
    db::Kind kind() const { return m_kind; }
    // What `apuracao --db` takes for this database.
    QString dbSpec() const { return m_dbSpec; }
    QString connectionName() const { return m_name; }

private:
    db::Kind m_kind;
    QString m_name;
    QString m_dbSpec;
    QString m_pgDbName;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Base of a test that runs once per database.
class DbTest : public ::testing::TestWithParam<db::Kind> {
protected:
    void SetUp() override;
    void TearDown() override;
    db::Connection& conn() { return m_db->conn(); }
    TestDb& testDb() { return *m_db; }
    std::unique_ptr<TestDb> m_db;
};

// Ensures a QApplication exists (tests of windows); offscreen by default.
void ensureApplication();

// The system's message of a failed action (db::Error), "<no error>" when it does not fail.
QString messageOf(const std::function<void()>& action);

// A text as written in the source (UTF-8).
inline QString t(const char* s) { return QString::fromUtf8(s); }

} // namespace testsupport

namespace db {
inline void PrintTo(Kind k, std::ostream* os) { *os << (k == Kind::SQLite ? "SQLite" : "PostgreSQL"); }
}

#define APURACAO_DB_TESTS(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Db, Suite, ::testing::ValuesIn(::testsupport::backends()),             \
                             ::testsupport::backendName)
