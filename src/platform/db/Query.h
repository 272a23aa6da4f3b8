#pragma once
// A query on a connection with named parameters (":NAME"; one name stands for one value wherever
// it occurs) and typed results: a date is a QDate and a date-time a QDateTime on both databases,
// numbers are numbers. Field names are looked up without regard to case and reported upper-cased.
#include "Connection.h"

#include <QMap>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace db {

enum class FieldType { Unknown, Text, Integer, Double, Date, DateTime, Blob, Boolean };

struct ParsedSql {
    QString positional;     // the text with every parameter replaced by '?'
    QStringList order;      // parameter names (upper-cased) in order of occurrence
    QStringList names;      // distinct names in order of first occurrence
};
// Finds the named parameters outside literals, quoted identifiers and comments.
ParsedSql parseParameters(const QString& sql);

class Query {
public:
    explicit Query(Connection& c = Connection::dataBase());
    Query(const QString& sql, Connection& c = Connection::dataBase());
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Connection& connection() const { return *m_conn; }

    // SQL text, as a whole or as lines (the filter and order markers work on lines).
    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    QStringList lines() const;
    void setLines(const QStringList& lines) { setSql(lines.join('\n')); }

    // Parameters.
    Query& bind(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    QStringList paramNames() const;
    const QMap<QString, QVariant>& params() const { return m_params; }
    void setParams(const QMap<QString, QVariant>& p) { m_params = p; }
    void clearParams() { m_params.clear(); }

    // Rows are read forward only unless the caller needs to go back.
    void setForwardOnly(bool f) { m_forwardOnly = f; }

    // Runs the statement. Throws db::Error with the database's text.
    void exec();
    // Runs it and moves to the first row; false when there is none.
    bool open() { exec(); return next(); }
    bool next();
    bool isActive() const;
    void close();
    int numRowsAffected() const;

    int fieldCount() const;
    QString fieldName(int i) const;
    QString rawFieldName(int i) const;           // as the database spells it (for quoting)
    int fieldIndex(const QString& name) const;   // -1 when absent
    // The index of a column the caller cannot do without (looked up once before a loop over the
    // rows); db::Error naming the column when the result has none of that name.
    int requiredFieldIndex(const QString& name) const;
    FieldType fieldType(int i) const;
    QVariant value(int i) const;
    QVariant value(const QString& name) const;   // throws when the field is absent

    // One value: first column of the first row, or a null QVariant.
    static QVariant scalar(const QString& sql, const QMap<QString, QVariant>& params = {},
                           Connection& c = Connection::dataBase());
    static void run(const QString& sql, const QMap<QString, QVariant>& params = {},
                    Connection& c = Connection::dataBase());
    // Every row, read whole before returning (so the caller may write while going through them).
    static QList<QVariantList> rows(const QString& sql, const QMap<QString, QVariant>& params = {},
                                    Connection& c = Connection::dataBase());

    // Value as bound for this connection (dates as ISO text on SQLite).
    static QVariant toDatabase(Kind kind, const QVariant& v);
    // Value as read from this connection, converted to the column's type.
    static QVariant fromDatabase(FieldType t, const QVariant& v);
    // The same, a value of an expression without declared type (Unknown) on SQLite read as a date
    // or date-time when its text is one: what value() gives for a column of type `t`.
    static QVariant typedValue(Kind kind, FieldType t, const QVariant& v);
    // The type of a column declared as `decl` on SQLite (Unknown when there is no declaration).
    static FieldType declaredType(const QString& decl);
    // The date of an ISO text "yyyy-MM-dd" (what follows the tenth character is ignored);
    // an invalid date when the text has not that shape. Read for every row of a large query.
    static QDate isoDateOf(QStringView s);
    static QDate isoDateOf(QLatin1StringView s);

private:
    void describe();

    Connection* m_conn;
    QString m_sql;
    QMap<QString, QVariant> m_params;
    std::unique_ptr<QSqlQuery> m_q;
    QVector<QString> m_names;
    QVector<QString> m_rawNames;
    QVector<FieldType> m_types;
    bool m_forwardOnly = true;
};

} // namespace db
