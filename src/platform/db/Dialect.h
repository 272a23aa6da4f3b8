#pragma once
// What differs between SQLite and PostgreSQL, in one place.
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace db {

enum class Kind { SQLite, PostgreSQL };

class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Kind kind() const = 0;
    // Next value of a sequence; the name is plain (SQ_APURACAO_CONTABIL), no schema.
    virtual double nextValue(QSqlDatabase& db, const QString& sequence) const = 0;
    // Creates the sequence when missing, starting after `start`.
    virtual QString createSequenceSql(const QString& sequence) const = 0;
    // Session set-up: the session's temporary tables (key lists, session state).
    void prepareSession(QSqlDatabase& db) const;
    virtual QString tempIndexSql(const QString& index, const QString& table, const QString& columns) const = 0;
    // SQL expression: date expression plus a number of days (an SQL expression too).
    virtual QString addDays(const QString& dateExpr, const QString& daysExpr) const = 0;
    // SQL expression for the server's current date and time / date.
    virtual QString nowExpr() const = 0;
    virtual QString todayExpr() const = 0;
    // The current database user (SQLite has none: the host's login, kept in the session table).
    virtual QString userExpr() const = 0;
    // Column types of the schema.
    virtual QString blobType() const = 0;
    virtual QString doubleType() const = 0;
    virtual QString timestampType() const = 0;
    // Statements that, run first in a transaction, make it read one snapshot of the database from
    // that moment on and write nothing but the session's temporary tables (with the settings the
    // transaction's long reads run under).
    virtual QStringList readSnapshotStatements() const = 0;
    // A query answering 1 when the session may change rows of the table named by the bound
    // parameter :TABELA (the database's own privileges), 0 otherwise.
    virtual QString mayUpdateSql() const = 0;
    // Insert that leaves an existing row with the same key alone.
    virtual QString insertOrIgnore(const QString& table, const QString& columns,
                                   const QString& values, const QString& keyColumns) const = 0;

    static const Dialect& forKind(Kind k);
};

} // namespace db
