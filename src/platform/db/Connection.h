#pragma once
// The one database session of the module ("Data_Base") and the way a host opens one.
#include "Dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <utility>

namespace db {

class Connection {
public:
    Connection() = default;
    explicit Connection(const QSqlDatabase& db) { adopt(db); }

    // The module-wide connection every query of the module names.
    static Connection& dataBase();
    static constexpr const char* Name = "Data_Base";

    // Opens a database for a host: a SQLite file path or a postgresql:// URL.
    // `mayCreate` lets a missing SQLite file (in an existing folder) be created.
    // Throws db::Error with one clear sentence when it cannot be opened; nothing is changed then.
    static QSqlDatabase openDatabase(const QString& dbSpec, const QString& connectionName, bool mayCreate);
    // Closes and removes a connection opened with openDatabase.
    static void closeDatabase(const QString& connectionName);

    // Adopts an open session: the same session, never a second one. Letting go never closes it.
    void adopt(const QSqlDatabase& db);
    void release();
    bool isAdopted() const { return m_db.isValid() && m_db.isOpen(); }

    QSqlDatabase& qt();
    // The driver's handle of the session (sqlite3*, PGconn*), invalid when there is none.
    QVariant driverHandle() const;
    Kind kind() const { return m_kind; }
    const Dialect& dialect() const { return Dialect::forKind(kind()); }

    // Connection parameters taken over from the host (NAME=value lines).
    QStringList& parameters() { return m_params; }
    QString parameter(const QString& name) const;

    // Transactions: start only when none is running.
    bool inTransaction() const;
    void startTransaction();
    // A transaction that reads one snapshot of the database and writes nothing but the session's
    // temporary tables (see inReadSnapshot).
    void startReadSnapshot();
    void commit();
    void rollback();

    // Runs a statement without parameters, throwing on failure.
    void exec(const QString& sql);

    // Number of cursor batches on their way from a server (Cursor.cpp); any statement about to
    // run takes them in first, so that it finds the session free.
    static inline int pendingFetches = 0;

private:
    QSqlDatabase m_db;
    // Taken when a session is adopted: asked for every value read.
    Kind m_kind = Kind::SQLite;
    QStringList m_params;
};

// Takes in the cursor batches on their way on this connection's session (Cursor.cpp).
void settleFetches(Connection& c);

namespace detail {
// Runs work in the transaction `start` opens, unless one is already running (the work joins it).
template <typename Start, typename F>
void runInTransaction(Connection& c, Start&& start, F&& work)
{
    const bool mine = !c.inTransaction();
    if (mine)
        start();
    try {
        work();
        if (mine)
            c.commit();
    } catch (...) {
        if (mine && c.inTransaction())
            c.rollback();
        throw;
    }
}
} // namespace detail

// Runs work in a transaction of its own unless one is already running.
template <typename F>
void inTransaction(Connection& c, F&& work)
{
    detail::runInTransaction(c, [&] { c.startTransaction(); }, std::forward<F>(work));
}

// Runs work in one read-only snapshot of the database: a REPEATABLE READ READ ONLY transaction on
// PostgreSQL, one read transaction on SQLite, so that everything read sees the same data however
// other sessions commit meanwhile. Inside a transaction already running, the work joins it.
template <typename F>
void inReadSnapshot(Connection& c, F&& work)
{
    detail::runInTransaction(c, [&] { c.startReadSnapshot(); }, std::forward<F>(work));
}

} // namespace db
