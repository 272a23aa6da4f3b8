#include "Schema.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QSet>
#include <utility>

namespace hostdb {

Column colInt(const QString& n, bool notNull) { return {n, ColType::Int, 0, 0, notNull, {}}; }
Column colBig(const QString& n, bool notNull) { return {n, ColType::BigInt, 0, 0, notNull, {}}; }
Column colNum(const QString& n, int precision, int scale, bool notNull)
{
    return {n, ColType::Num, precision, scale, notNull, {}};
}
Column colText(const QString& n, int size, bool notNull) { return {n, ColType::Text, size, 0, notNull, {}}; }
Column colDate(const QString& n, bool notNull) { return {n, ColType::Date, 0, 0, notNull, {}}; }
Column colStamp(const QString& n) { return {n, ColType::Timestamp, 0, 0, false, {}}; }
Column colBlob(const QString& n) { return {n, ColType::Blob, 0, 0, false, {}}; }
Column colClob(const QString& n) { return {n, ColType::Clob, 0, 0, false, {}}; }

namespace {

QString typeSql(db::Kind k, const Column& c)
{
    const bool pg = k == db::Kind::PostgreSQL;
    switch (c.type) {
    case ColType::Int: return "INTEGER";
    case ColType::BigInt: return "BIGINT";
    case ColType::Num:
        return pg ? QStringLiteral("NUMERIC(%1,%2)").arg(c.size ? c.size : 18).arg(c.scale) : QString("NUMERIC");
    case ColType::Text: return QStringLiteral("VARCHAR(%1)").arg(c.size ? c.size : 255);
    case ColType::Date: return "DATE";
    case ColType::Timestamp: return pg ? "TIMESTAMP(0)" : "TIMESTAMP";
    case ColType::Blob: return pg ? "BYTEA" : "BLOB";
    case ColType::Clob: return "TEXT";
    }
    return "VARCHAR(255)";
}

QString columnSql(db::Kind k, const Column& c)
{
    QString s = c.name + " " + typeSql(k, c);
    if (!c.defaultValue.isEmpty())
        s += " DEFAULT " + c.defaultValue;
    if (c.notNull)
        s += " NOT NULL";
    return s;
}

QString qualified(db::Kind k, const QString& schema, const QString& name)
{
    return k == db::Kind::PostgreSQL ? schema + "." + name : name;
}

QSet<QString> existingColumns(db::Connection& c, const Table& t)
{
    QSet<QString> cols;
    db::Query q(c);
    if (c.kind() == db::Kind::SQLite) {
        q.setSql(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(t.name));
    } else {
        q.setSql("SELECT column_name FROM information_schema.columns WHERE table_schema = :S AND "
                 "UPPER(table_name) = :T");
        q.bind("S", t.schema).bind("T", t.name.toUpper());
    }
    q.exec();
    while (q.next())
        cols.insert(q.value(0).toString().toUpper());
    return cols;
}

// Rows every database starts with: the configuration row with the tax-number masks.
void seedDefaults(db::Connection& c)
{
    db::Query q(c.dialect().insertOrIgnore("CONFIG_ORVEX", "ID, MASCARA_CNPJ, MASCARA_CPF", "1, :CNPJ, :CPF", "ID"), c);
    q.bind("CNPJ", "99.999.999/9999-99;0;_").bind("CPF", "999.999.999-99;0;_");
    q.exec();
}

const QStringList PgSchemas = {"orvex", "orvex_fis", "orvex_fin", "orvex_ger", "orvex_mat"};

// Up to schema version 2 the generated books were kept in two columns of the closing's row; they
// move to rows of their own in APURACAO_CONTABIL_ARQUIVO and the old columns are emptied (nothing
// is dropped). A value found in an old column was written after the last move (by an older
// program), so it replaces the row of its book.
void moveStoredBooks(db::Connection& c, const QSet<QString>& closingColumns)
{
    const std::pair<const char*, const char*> books[] = {{"ECD_ARQUIVO_GERADO", "ECD"}, {"ECF_ARQUIVO_GERADO", "ECF"}};
    for (const auto& [column, book] : books) {
        if (!closingColumns.contains(column))
            continue;
        c.exec(QString("DELETE FROM APURACAO_CONTABIL_ARQUIVO WHERE LIVRO = '%2' AND ID_APURACAO_CONTABIL IN\n"
                       "  (SELECT ID_APURACAO_CONTABIL FROM APURACAO_CONTABIL WHERE %1 IS NOT NULL)")
                   .arg(column, book));
        c.exec(QString("INSERT INTO APURACAO_CONTABIL_ARQUIVO (ID_APURACAO_CONTABIL, LIVRO, ARQUIVO)\n"
                       "SELECT ID_APURACAO_CONTABIL, '%2', %1 FROM APURACAO_CONTABIL WHERE %1 IS NOT NULL")
                   .arg(column, book));
        c.exec(QString("UPDATE APURACAO_CONTABIL SET %1 = NULL WHERE %1 IS NOT NULL").arg(column));
    }
}

} // namespace

bool hasSchema(db::Connection& c)
{
    if (c.kind() == db::Kind::SQLite)
        return db::Query::scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'EMPRESA'",
                                 {}, c).toInt() > 0;
    return db::Query::scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'orvex_fis' "
                             "AND table_name = 'empresa'", {}, c).toInt() > 0;
}

void createSchema(db::Connection& c)
{
    const db::Kind k = c.kind();
    db::inTransaction(c, [&] {
        if (k == db::Kind::PostgreSQL) {
            for (const QString& s : PgSchemas)
                c.exec("CREATE SCHEMA IF NOT EXISTS " + s);
            c.exec("SET search_path TO orvex, orvex_fis, orvex_fin, orvex_ger, orvex_mat, public");
        } else {
            c.exec("CREATE TABLE IF NOT EXISTS SEQUENCIA (NOME VARCHAR(60) PRIMARY KEY, VALOR INTEGER NOT NULL)");
        }
        c.exec("CREATE TABLE IF NOT EXISTS " + qualified(k, "orvex", "VERSAO_ESQUEMA")
               + " (VERSAO INTEGER NOT NULL)");

        QSet<QString> closingColumns;
        for (const Table& t : tables()) {
            QStringList defs;
            for (const Column& col : t.columns)
                defs << columnSql(k, col);
            if (!t.primaryKey.isEmpty())
                defs << "PRIMARY KEY (" + t.primaryKey.join(", ") + ")";
            c.exec("CREATE TABLE IF NOT EXISTS " + qualified(k, t.schema, t.name) + " (\n  "
                   + defs.join(",\n  ") + "\n)");
            const QSet<QString> have = existingColumns(c, t);
            if (t.name == "APURACAO_CONTABIL")
                closingColumns = have;
            for (const Column& col : t.columns) {
                if (have.contains(col.name.toUpper()))
                    continue;
                Column added = col;
                if (added.notNull && added.defaultValue.isEmpty())
                    added.notNull = false;  // existing rows have no value for it
                c.exec("ALTER TABLE " + qualified(k, t.schema, t.name) + " ADD COLUMN " + columnSql(k, added));
            }
            for (const QString& ix : t.indexes) {
                const int colon = ix.indexOf(':');
                const QString ixName = ix.left(colon);
                const QString cols = ix.mid(colon + 1);
                const bool unique = ixName.startsWith("UX_");
                c.exec(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                           .arg(unique ? "UNIQUE " : "", ixName, qualified(k, t.schema, t.name), cols));
            }
            if (t.sequence)
                c.exec(c.dialect().createSequenceSql("SQ_" + t.name));
        }
        for (const QString& s : extraSequences())
            c.exec(c.dialect().createSequenceSql(s));
        for (const View& v : views()) {
            if (k == db::Kind::PostgreSQL)
                c.exec("CREATE OR REPLACE VIEW " + qualified(k, v.schema, v.name) + " AS " + v.select);
            else {
                c.exec("DROP VIEW IF EXISTS " + v.name);
                c.exec("CREATE VIEW " + v.name + " AS " + v.select);
            }
        }
        moveStoredBooks(c, closingColumns);
        seedDefaults(c);
        c.exec("DELETE FROM " + qualified(k, "orvex", "VERSAO_ESQUEMA"));
        c.exec(QStringLiteral("INSERT INTO %1 (VERSAO) VALUES (%2)")
                   .arg(qualified(k, "orvex", "VERSAO_ESQUEMA"))
                   .arg(SchemaVersion));
    });
    prepareSession(c);
}

int storedSchemaVersion(db::Connection& c)
{
    const bool table =
        c.kind() == db::Kind::SQLite
            ? db::Query::scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'VERSAO_ESQUEMA'", {}, c)
                      .toInt() > 0
            : db::Query::scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'orvex' "
                                "AND table_name = 'versao_esquema'", {}, c)
                      .toInt() > 0;
    return table ? db::Query::scalar("SELECT MAX(VERSAO) FROM " + qualified(c.kind(), "orvex", "VERSAO_ESQUEMA"), {}, c)
                       .toInt()
                 : 0;
}

bool upgradeSchema(db::Connection& c)
{
    if (!hasSchema(c) || storedSchemaVersion(c) >= SchemaVersion)
        return false;
    createSchema(c);
    return true;
}

void prepareSession(db::Connection& c)
{
    c.dialect().prepareSession(c.qt());
    if (!hasSchema(c))
        return;
    // The companies the session's user may work with (see USUARIO_PERMISSAO): a TEMP view, so
    // that it follows the session's user.
    const QString user = c.dialect().userExpr();
    const QString select =
        "SELECT E.CODIGO_EMPRESA FROM EMPRESA E\n"
        " WHERE NOT EXISTS (SELECT 1 FROM USUARIO_PERMISSAO P WHERE P.USUARIO = " + user + ")\n"
        "    OR EXISTS (SELECT 1 FROM USUARIO_PERMISSAO P WHERE P.USUARIO = " + user +
        " AND P.TODAS_EMPRESAS = 1)\n"
        "    OR EXISTS (SELECT 1 FROM USUARIO_EMPRESA U WHERE U.USUARIO = " + user +
        " AND U.CODIGO_EMPRESA = E.CODIGO_EMPRESA)";
    if (c.kind() == db::Kind::PostgreSQL) {
        c.exec("CREATE OR REPLACE TEMP VIEW EMPRESAS_PERMITIDAS AS " + select);
    } else {
        c.exec("DROP VIEW IF EXISTS temp.EMPRESAS_PERMITIDAS");
        c.exec("CREATE TEMP VIEW EMPRESAS_PERMITIDAS AS " + select);
    }
}

void advanceSequence(db::Connection& c, const QString& sequence, qint64 atLeast)
{
    const QString name = sequence.trimmed().toUpper();
    if (c.kind() == db::Kind::SQLite) {
        db::Query::run("UPDATE SEQUENCIA SET VALOR = :V WHERE NOME = :N AND VALOR < :V", {{"V", atLeast}, {"N", name}}, c);
        return;
    }
    const qint64 current = db::Query::scalar("SELECT COALESCE(last_value, 0) FROM pg_sequences WHERE schemaname = "
                                             "'orvex_fis' AND sequencename = :N",
                                             {{"N", name.toLower()}}, c).toLongLong();
    if (current < atLeast)
        db::Query::run("SELECT setval(CAST(:N AS regclass), :V)", {{"N", "orvex_fis." + name.toLower()}, {"V", atLeast}}, c);
}

void dropSchema(db::Connection& c)
{
    if (c.kind() == db::Kind::PostgreSQL) {
        for (const QString& s : PgSchemas)
            c.exec("DROP SCHEMA IF EXISTS " + s + " CASCADE");
        return;
    }
    QStringList views, tablesToDrop;
    db::Query q("SELECT type, name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite_%'", c);
    q.exec();
    while (q.next())
        (q.value(0).toString() == "view" ? views : tablesToDrop) << q.value(1).toString();
    q.close();
    for (const QString& v : views)
        c.exec("DROP VIEW IF EXISTS \"" + v + "\"");
    for (const QString& t : tablesToDrop)
        c.exec("DROP TABLE IF EXISTS \"" + t + "\"");
}

} // namespace hostdb
