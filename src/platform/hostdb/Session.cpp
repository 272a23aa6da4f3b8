#include "Session.h"

#include "Catalog.h"
#include "Schema.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace hostdb {

using db::Query;

// ---- session state ----

int currentCompany(db::Connection& c)
{
    return Query::scalar("SELECT CODIGO_EMPRESA FROM SESSAO_ORVEX WHERE ID = 1", {}, c).toInt();
}

void setCurrentCompany(int codigoEmpresa, db::Connection& c)
{
    Query::run("UPDATE SESSAO_ORVEX SET CODIGO_EMPRESA = :EMPRESA WHERE ID = 1", {{"EMPRESA", codigoEmpresa}}, c);
}

QString sessionUser(db::Connection& c)
{
    return Query::scalar("SELECT " + c.dialect().userExpr() + " AS USUARIO", {}, c).toString();
}

void setSessionUser(const QString& login, db::Connection& c)
{
    const QString user = login.trimmed().toUpper();
    Query::run("UPDATE SESSAO_ORVEX SET USUARIO = :USUARIO WHERE ID = 1",
               {{"USUARIO", user.isEmpty() ? QVariant() : QVariant(user)}}, c);
}

QDateTime serverNow(db::Connection& c)
{
    const QVariant v = Query::scalar("SELECT " + c.dialect().nowExpr() + " AS AGORA", {}, c);
    return Query::fromDatabase(db::FieldType::DateTime, v).toDateTime();
}

// ---- permissions ----

QVariant permissionFlag(const QString& column, db::Connection& c)
{
    static const QStringList allowed = {"NO_INSERT", "NO_UPDATE", "NO_DELETE"};
    const QString col = column.toUpper();
    if (!allowed.contains(col))
        throw db::Error(QString("Permissão desconhecida: %1.").arg(column));
    return Query::scalar("SELECT " + col + " FROM USUARIO_PERMISSAO WHERE USUARIO = " + c.dialect().userExpr(), {}, c);
}

bool companyAllowed(int codigoEmpresa, db::Connection& c)
{
    return Query::scalar("SELECT COUNT(*) FROM EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = :EMPRESA",
                         {{"EMPRESA", codigoEmpresa}}, c).toInt() > 0;
}

void grantUser(const QString& user, bool allCompanies, const QList<int>& companies, bool noInsert, bool noUpdate,
               bool noDelete, db::Connection& c)
{
    const QString u = user.trimmed().toUpper();
    db::inTransaction(c, [&] {
        Query::run("DELETE FROM USUARIO_EMPRESA WHERE USUARIO = :U", {{"U", u}}, c);
        Query::run("DELETE FROM USUARIO_PERMISSAO WHERE USUARIO = :U", {{"U", u}}, c);
        Query::run("INSERT INTO USUARIO_PERMISSAO (USUARIO, NO_INSERT, NO_UPDATE, NO_DELETE, TODAS_EMPRESAS) "
                   "VALUES (:U, :I, :A, :E, :T)",
                   {{"U", u}, {"I", noInsert ? 1 : 0}, {"A", noUpdate ? 1 : 0}, {"E", noDelete ? 1 : 0},
                    {"T", allCompanies ? 1 : 0}},
                   c);
        for (int company : companies)
            Query::run("INSERT INTO USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (:U, :C)", {{"U", u}, {"C", company}}, c);
    });
}

// ---- tax numbers ----

QString digitsOnly(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text)
        if (ch >= '0' && ch <= '9')
            out += ch;
    return out;
}

namespace {

QString formatDigits(const QString& text, int width, const QString& pattern)
{
    const QString digits = digitsOnly(text);
    if (digits.isEmpty() || digits.size() > width)
        return text.trimmed();
    const QString padded = digits.rightJustified(width, '0');
    QString out;
    int next = 0;
    for (const QChar ch : pattern)
        out += ch == '9' ? padded[next++] : ch;
    return out;
}

} // namespace

QString formatCnpj(const QString& text) { return formatDigits(text, 14, "99.999.999/9999-99"); }
QString formatCpf(const QString& text) { return formatDigits(text, 11, "999.999.999-99"); }

// ---- error wording ----

namespace {

struct Named {
    QString table;
    QString columns;
};

// The table (and columns) of a PostgreSQL constraint or index name: "<table>_pkey", "<table>_key"
// or an index of the catalogue.
Named tableOfConstraint(const QString& constraint)
{
    const QString name = constraint.toUpper();
    for (const Table& t : tables()) {
        for (const QString& ix : t.indexes) {
            const int colon = ix.indexOf(':');
            if (ix.left(colon) == name)
                return {t.name, ix.mid(colon + 1).split(',').join(", ")};
        }
        if (name == t.name + "_PKEY")
            return {t.name, t.primaryKey.join(", ")};
    }
    static const QRegularExpression suffix("_(PKEY|KEY|FKEY|CHECK)$");
    QString table = name;
    table.remove(suffix);
    return {table, {}};
}

QString wordUnique(const Named& n)
{
    if (n.table.isEmpty())
        return "Registro duplicado: já existe um registro com o mesmo valor.";
    if (n.columns.isEmpty())
        return QString("Registro duplicado: já existe um registro com o mesmo valor em %1.").arg(n.table);
    return QString("Registro duplicado: já existe um registro em %1 com o mesmo valor de %2.").arg(n.table, n.columns);
}

} // namespace

QString errorWording(const QString& rawMessage)
{
    const QString raw = rawMessage.trimmed();
    QRegularExpressionMatch m;
    auto find = [&](const char* pattern) {
        m = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption).match(raw);
        return m.hasMatch();
    };

    // unique keys
    if (find(R"re(UNIQUE constraint failed: ([\w.]+(?:, [\w.]+)*))re")) {
        const QStringList parts = m.captured(1).split(", ");
        QStringList cols;
        for (const QString& p : parts)
            cols << p.section('.', 1).toUpper();
        return wordUnique({parts.first().section('.', 0, 0).toUpper(), cols.join(", ")});
    }
    if (find(R"re(duplicate key value violates unique constraint "([^"]+)")re")) {
        Named n = tableOfConstraint(m.captured(1));
        if (find(R"re(Key \(([^)]+)\)=)re"))
            n.columns = m.captured(1).toUpper();
        return wordUnique(n);
    }
    // not null
    if (find(R"re(NOT NULL constraint failed: (\w+)\.(\w+))re"))
        return QString("O campo %1 de %2 é obrigatório e não foi informado.")
            .arg(m.captured(2).toUpper(), m.captured(1).toUpper());
    if (find(R"re(null value in column "([^"]+)" of relation "([^"]+)")re"))
        return QString("O campo %1 de %2 é obrigatório e não foi informado.")
            .arg(m.captured(1).toUpper(), m.captured(2).toUpper());
    if (find(R"re(null value in column "([^"]+)")re"))
        return QString("O campo %1 é obrigatório e não foi informado.").arg(m.captured(1).toUpper());
    // foreign keys
    if (find(R"re(FOREIGN KEY constraint failed)re"))
        return "Operação não permitida: o registro está relacionado a outro registro.";
    if (find(R"re(on table "([^"]+)" violates foreign key constraint "[^"]+" on table "([^"]+)")re"))
        return QString("Operação não permitida: o registro de %1 está relacionado a registros de %2.")
            .arg(m.captured(1).toUpper(), m.captured(2).toUpper());
    if (find(R"re(on table "([^"]+)" violates foreign key constraint)re"))
        return QString("Operação não permitida: o registro de %1 faz referência a um registro que não existe.")
            .arg(m.captured(1).toUpper());
    // checks
    if (find(R"re(new row for relation "([^"]+)" violates check constraint "([^"]+)")re"))
        return QString("O valor informado em %1 não atende à regra %2.").arg(m.captured(1).toUpper(), m.captured(2).toUpper());
    if (find(R"re(CHECK constraint failed: ([^\n]+))re"))
        return QString("O valor informado não atende à regra %1.").arg(m.captured(1).section(' ', 0, 0).trimmed());
    // sizes
    if (find(R"re(value too long for type character varying\((\d+)\))re"))
        return QString("O valor informado é maior que o tamanho permitido para o campo (%1 caracteres).").arg(m.captured(1));
    if (find(R"re(numeric field overflow)re"))
        return "O valor informado é maior que o permitido para o campo numérico.";
    return raw;
}

// ---- layout versions ----

namespace {

struct LayoutRow {
    QString tipo;
    QString versao;
    int inicio = 0;
    int fim = 0;  // 0: still in force
};

const QVector<LayoutRow>& layoutRows()
{
    static const QVector<LayoutRow> rows = [] {
        QVector<LayoutRow> out;
        const CsvTable t = readDataCsv("layout_versions.csv");
        for (int r = 0; r < t.rows.size(); ++r) {
            const int inicio = t.value(r, "ANO_INICIO").toInt();
            if (inicio <= 0)
                continue;  // the rule row ("*")
            out.push_back({t.value(r, "TIPO"), t.value(r, "VERSAO"), inicio, t.value(r, "ANO_FIM").toInt()});
        }
        return out;
    }();
    return rows;
}

QVariant versionFor(const QString& tipo, int year, bool openStart)
{
    const LayoutRow* first = nullptr;
    for (const LayoutRow& r : layoutRows()) {
        if (r.tipo != tipo)
            continue;
        if (!first || r.inicio < first->inicio)
            first = &r;
        if (year >= r.inicio && (r.fim == 0 || year <= r.fim))
            return r.versao;
    }
    if (openStart && first && year < first->inicio)
        return first->versao;
    return QVariant();
}

} // namespace

QVariant ecdLayoutVersion(const QDate& dataInicial)
{
    if (!dataInicial.isValid())
        return QVariant();
    // The first ECD layout served every year up to its end ("até o ano-calendário 2012").
    return versionFor("ECD", dataInicial.year(), true);
}

QVariant ecfLayoutVersion(const QDate& dataInicial, int situacaoEspecial)
{
    if (!dataInicial.isValid())
        return QVariant();
    const int year = situacaoEspecial > 0 ? dataInicial.year() - 1 : dataInicial.year();
    return versionFor("ECF", year, false);
}

// ---- inconsistencies ----

void recordInconsistency(int codigoEmpresa, const QDate& data, const QString& chave, const QString& especie,
                         const QString& documento, const QString& descricaoErro, db::Connection& c)
{
    const double id = c.dialect().nextValue(c.qt(), "SQ_INCONSISTENCIA_PENDENTE");
    Query::run("INSERT INTO INCONSISTENCIA_PENDENTE (ID_INCONSISTENCIA_PENDENTE, USUARIO, CODIGO_EMPRESA, DATA, CHAVE, "
               "ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (:ID, " + c.dialect().userExpr() +
                   ", :EMPRESA, :DATA, :CHAVE, :ESPECIE, :DOCUMENTO, :DESCRICAO)",
               {{"ID", id}, {"EMPRESA", codigoEmpresa}, {"DATA", data}, {"CHAVE", chave}, {"ESPECIE", especie},
                {"DOCUMENTO", documento}, {"DESCRICAO", descricaoErro}},
               c);
}

} // namespace hostdb
