#include "Query.h"

#include "Error.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace db {

ParsedSql parseParameters(const QString& sql)
{
    ParsedSql out;
    out.positional.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out.positional += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            int j = sql.indexOf('\n', i);
            if (j < 0) j = n;
            out.positional += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int j = sql.indexOf("*/", i + 2);
            j = j < 0 ? n : j + 2;
            out.positional += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == ':' && i + 1 < n && sql[i + 1] == ':') {  // PostgreSQL cast
            out.positional += "::";
            i += 2;
            continue;
        }
        if (c == ':' && i + 1 < n && (sql[i + 1].isLetterOrNumber() || sql[i + 1] == '_')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_'))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            out.order << name;
            if (!out.names.contains(name))
                out.names << name;
            out.positional += '?';
            i = j;
            continue;
        }
        out.positional += c;
        ++i;
    }
    return out;
}

Query::Query(Connection& c) : m_conn(&c) {}

Query::Query(const QString& sql, Connection& c) : m_conn(&c) { setSql(sql); }

Query::~Query() = default;

void Query::setSql(const QString& sql)
{
    close();
    m_sql = sql;
}

QStringList Query::lines() const
{
    return m_sql.split('\n');
}

Query& Query::bind(const QString& name, const QVariant& value)
{
    QString n = name.toUpper();
    if (n.startsWith(':'))
        n = n.mid(1);
    m_params[n] = value;
    return *this;
}

QVariant Query::param(const QString& name) const
{
    return m_params.value(name.toUpper());
}

QStringList Query::paramNames() const
{
    return parseParameters(m_sql).names;
}

QVariant Query::toDatabase(Kind kind, const QVariant& v)
{
    if (kind == Kind::SQLite) {
        if (v.isNull())
            return v;
        switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().toString("yyyy-MM-dd");
        case QMetaType::QDateTime:
            return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
        case QMetaType::Bool:
            return v.toBool() ? 1 : 0;
        default:
            return v;
        }
    }
    if (v.typeId() == QMetaType::QDateTime) {
        // Drop the time zone: the columns hold local date-times.
        QDateTime dt = v.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    return v;
}

namespace {
const QRegularExpression& isoDateTime()
{
    static const QRegularExpression re("^\\d{4}-\\d{2}-\\d{2}[ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?$");
    return re;
}

} // namespace

FieldType Query::declaredType(const QString& decl)
{
    const QString d = decl.toUpper();
    if (d.isEmpty())
        return FieldType::Unknown;
    if (d.startsWith("TIMESTAMP") || d.startsWith("DATETIME"))
        return FieldType::DateTime;
    if (d.startsWith("DATE"))
        return FieldType::Date;
    if (d.contains("INT"))
        return FieldType::Integer;
    if (d.contains("DOUB") || d.contains("REAL") || d.contains("FLOA") || d.contains("NUMERIC")
        || d.contains("DECIMAL"))
        return FieldType::Double;
    if (d.contains("BLOB") || d.contains("BYTEA"))
        return FieldType::Blob;
    if (d.startsWith("BOOL"))
        return FieldType::Boolean;
    return FieldType::Text;
}

namespace {

FieldType typeFromMeta(int id)
{
    switch (id) {
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Double;
    case QMetaType::QByteArray: return FieldType::Blob;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QString: return FieldType::Text;
    default: return FieldType::Unknown;
    }
}
} // namespace

namespace {
template <typename Text>
QDate isoDateOfText(const Text& s)
{
    if (s.size() < 10 || s[4] != '-' || s[7] != '-')
        return QDate();
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const char16_t c = char16_t(s[i].unicode());
            if (c < u'0' || c > u'9')
                return QDate();
            parts[p] = parts[p] * 10 + (c - u'0');
        }
    return QDate(parts[0], parts[1], parts[2]);
}
} // namespace

QDate Query::isoDateOf(QStringView s) { return isoDateOfText(s); }
QDate Query::isoDateOf(QLatin1StringView s) { return isoDateOfText(s); }

QVariant Query::fromDatabase(FieldType t, const QVariant& v)
{
    if (v.isNull())
        return v;
    switch (t) {
    case FieldType::Date:
        if (v.typeId() == QMetaType::QString) {
            const QDate d = isoDateOf(QStringView(v.toString()));
            return d.isValid() ? QVariant(d) : v;
        }
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        return v;
    case FieldType::DateTime:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString();
            QDateTime dt = QDateTime::fromString(s.left(19).replace('T', ' '), "yyyy-MM-dd HH:mm:ss");
            if (!dt.isValid()) {
                const QDate d = isoDateOf(QStringView(s));
                if (d.isValid())
                    dt = QDateTime(d, QTime(0, 0));
            }
            return dt.isValid() ? QVariant(dt) : v;
        }
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        return v;
    case FieldType::Integer:
        if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::Double)
            return v.toLongLong();
        return v;
    case FieldType::Double:
        if (v.typeId() != QMetaType::Double)
            return v.toDouble();
        return v;
    default:
        return v;
    }
}

void Query::exec()
{
    close();
    QSqlDatabase& qdb = m_conn->qt();
    const Kind kind = m_conn->kind();
    ParsedSql parsed = parseParameters(m_sql);
    m_q = std::make_unique<QSqlQuery>(qdb);
    m_q->setForwardOnly(m_forwardOnly);
    m_q->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    bool ok;
    if (parsed.order.isEmpty()) {
        ok = m_q->exec(parsed.positional);
    } else {
        if (!m_q->prepare(parsed.positional))
            throw Error(m_q->lastError().text());
        for (const QString& name : parsed.order) {
            auto it = m_params.constFind(name);
            QVariant v = it == m_params.constEnd() ? QVariant() : *it;
            m_q->addBindValue(toDatabase(kind, v));
        }
        ok = m_q->exec();
    }
    if (!ok) {
        QString why = m_q->lastError().databaseText();
        if (why.isEmpty())
            why = m_q->lastError().text();
        m_q.reset();
        throw Error(why.trimmed());
    }
    describe();
}

void Query::describe()
{
    m_names.clear();
    m_rawNames.clear();
    m_types.clear();
    if (!m_q || !m_q->isSelect())
        return;
    const QSqlRecord rec = m_q->record();
    sqlite3_stmt* stmt = nullptr;
    if (m_conn->kind() == Kind::SQLite) {
        QVariant h = m_q->result()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt* const*>(h.data());
    }
    for (int i = 0; i < rec.count(); ++i) {
        m_names << rec.fieldName(i).toUpper();
        m_rawNames << rec.fieldName(i);
        FieldType t = FieldType::Unknown;
        if (stmt) {
            const char* decl = sqlite3_column_decltype(stmt, i);
            t = declaredType(decl ? QString::fromUtf8(decl) : QString());
        } else {
            t = typeFromMeta(rec.field(i).metaType().id());
        }
        m_types << t;
    }
}

bool Query::next()
{
    if (!m_q)
        return false;
    if (!m_q->next()) {
        if (m_q->lastError().isValid())
            throw Error(m_q->lastError().text());
        return false;
    }
    return true;
}

bool Query::isActive() const { return m_q && m_q->isActive(); }

void Query::close()
{
    if (m_q) {
        m_q->finish();
        m_q.reset();
    }
    m_names.clear();
    m_rawNames.clear();
    m_types.clear();
}

int Query::numRowsAffected() const { return m_q ? m_q->numRowsAffected() : 0; }

int Query::fieldCount() const { return m_names.size(); }

QString Query::fieldName(int i) const { return m_names.value(i); }

QString Query::rawFieldName(int i) const { return m_rawNames.value(i); }

int Query::fieldIndex(const QString& name) const
{
    return m_names.indexOf(name.toUpper());
}

int Query::requiredFieldIndex(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(QString("Campo \"%1\" não encontrado.").arg(name));
    return i;
}

FieldType Query::fieldType(int i) const { return m_types.value(i, FieldType::Unknown); }

QVariant Query::value(int i) const
{
    if (!m_q)
        return QVariant();
    return typedValue(m_conn->kind(), m_types.value(i, FieldType::Unknown), m_q->value(i));
}

QVariant Query::typedValue(Kind kind, FieldType t, const QVariant& v)
{
    if (t == FieldType::Unknown && v.typeId() == QMetaType::QString && kind == Kind::SQLite) {
        // Expressions carry no declared type on SQLite: ISO dates read as dates.
        const QString s = v.toString();
        if (s.size() == 10 && isoDateOf(QStringView(s)).isValid())
            t = FieldType::Date;
        else if (s.size() >= 16 && s.size() <= 26 && isoDateTime().match(s).hasMatch())
            t = FieldType::DateTime;
    }
    return fromDatabase(t, v);
}

QVariant Query::value(const QString& name) const
{
    int i = fieldIndex(name);
    if (i < 0)
        throw Error(QString("Campo \"%1\" não encontrado.").arg(name));
    return value(i);
}

QVariant Query::scalar(const QString& sql, const QMap<QString, QVariant>& params, Connection& c)
{
    Query q(sql, c);
    q.setParams({});
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    if (!q.open())
        return QVariant();
    return q.value(0);
}

QList<QVariantList> Query::rows(const QString& sql, const QMap<QString, QVariant>& params, Connection& c)
{
    Query q(sql, c);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

void Query::run(const QString& sql, const QMap<QString, QVariant>& params, Connection& c)
{
    Query q(sql, c);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
}

} // namespace db
