#pragma once
// A fresh copy of the demonstration database for one test, adopted as "Data_Base". The demo is
// built once per database kind and copied for each test (a file copy on SQLite, a database made
// from a template on PostgreSQL), so that tests may change it freely.
#include "platform/db/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace closingtest {

class DemoDb {
public:
    explicit DemoDb(db::Kind kind);
    ~DemoDb();
    DemoDb(const DemoDb&) = delete;
    DemoDb& operator=(const DemoDb&) = delete;

private:
    db::Kind m_kind;
    QString m_name;     // connection name
    QString m_pgName;   // PostgreSQL database of this test
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace closingtest
