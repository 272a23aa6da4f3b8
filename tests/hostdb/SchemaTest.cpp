// The host schema on both databases: created twice without harm, an older database upgraded in
// place (the books of version 2 moved out of the closing's row), every view readable, sequences
// counting, the configuration row present.
#include "support/StoredBooks.h"
#include "support/TestDb.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Schema.h"

#include <tuple>

using db::Query;
using testsupport::DbTest;
using testsupport::TestDb;

class SchemaTest : public DbTest {};

TEST_P(SchemaTest, CreatingTwiceKeepsRowsAndChangesNothing)
{
    Query::run("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (7, 'SETE LTDA')");
    hostdb::createSchema(conn());
    hostdb::createSchema(conn());
    EXPECT_EQ(Query::scalar("SELECT RAZAO_SOCIAL FROM EMPRESA WHERE CODIGO_EMPRESA = 7").toString(), "SETE LTDA");
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM CONFIG_ORVEX").toInt(), 1);
    EXPECT_EQ(Query::scalar("SELECT MASCARA_CNPJ FROM CONFIG_ORVEX").toString(), "99.999.999/9999-99;0;_");
}

TEST_P(SchemaTest, EveryTableAndViewCanBeRead)
{
    for (const hostdb::Table& t : hostdb::tables()) {
        QStringList cols;
        for (const hostdb::Column& c : t.columns)
            cols << c.name;
        EXPECT_NO_THROW(Query::run("SELECT " + cols.join(", ") + " FROM " + t.name + " WHERE 1 = 0")) << t.name.toStdString();
    }
    for (const hostdb::View& v : hostdb::views())
        EXPECT_NO_THROW(Query::run("SELECT * FROM " + v.name + " WHERE 1 = 0")) << v.name.toStdString();
    EXPECT_NO_THROW(Query::run("SELECT CODIGO_EMPRESA FROM EMPRESAS_PERMITIDAS"));
}

TEST_P(SchemaTest, SequencesGiveIncreasingKeys)
{
    const double a = conn().dialect().nextValue(conn().qt(), "ORVEX_FIS.SQ_APURACAO_CONTABIL");
    const double b = conn().dialect().nextValue(conn().qt(), "SQ_APURACAO_CONTABIL");
    EXPECT_GE(a, 1);
    EXPECT_EQ(b, a + 1);
    hostdb::advanceSequence(conn(), "SQ_APURACAO_CONTABIL", 500);
    EXPECT_EQ(conn().dialect().nextValue(conn().qt(), "SQ_APURACAO_CONTABIL"), 501);
    hostdb::advanceSequence(conn(), "SQ_APURACAO_CONTABIL", 10);  // never goes back
    EXPECT_EQ(conn().dialect().nextValue(conn().qt(), "SQ_APURACAO_CONTABIL"), 502);
}

TEST_P(SchemaTest, BooksKeptInTheClosingsRowByAnEarlierVersionMoveToRowsOfTheirOwn)
{
    // A database of version 2: the books in two columns of the closing's row, no table of books.
    const QString blob = conn().dialect().blobType();
    for (const char* column : {"ECD_ARQUIVO_GERADO", "ECF_ARQUIVO_GERADO"})
        conn().exec(QString("ALTER TABLE APURACAO_CONTABIL ADD COLUMN %1 %2").arg(column, blob));
    conn().exec("DROP TABLE APURACAO_CONTABIL_ARQUIVO");
    conn().exec("UPDATE VERSAO_ESQUEMA SET VERSAO = 2");
    const QList<std::tuple<int, QVariant, QVariant>> closings = {
        {1, QByteArray("livro 1"), QVariant()}, {2, QVariant(), QByteArray("ecf 2")}, {3, QVariant(), QVariant()}};
    for (const auto& [id, ecd, ecf] : closings)
        Query::run("INSERT INTO APURACAO_CONTABIL (ID_APURACAO_CONTABIL, CODIGO_EMPRESA, ECD_ARQUIVO_GERADO,"
                   " ECF_ARQUIVO_GERADO) VALUES (:ID, 1, :ECD, :ECF)",
                   {{"ID", id}, {"ECD", ecd}, {"ECF", ecf}});

    // Opening it with this version moves them, once.
    EXPECT_TRUE(hostdb::upgradeSchema(conn()));
    EXPECT_EQ(hostdb::storedSchemaVersion(conn()), hostdb::SchemaVersion);
    EXPECT_FALSE(hostdb::upgradeSchema(conn()));
    for (const auto& [id, ecd, ecf] : closings) {
        SCOPED_TRACE(id);
        EXPECT_EQ(testsupport::storedBook(id, sped::Book::ECD), ecd);
        EXPECT_EQ(testsupport::storedBook(id, sped::Book::ECF), ecf);
    }
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM APURACAO_CONTABIL\n"
                            " WHERE ECD_ARQUIVO_GERADO IS NOT NULL OR ECF_ARQUIVO_GERADO IS NOT NULL")
                  .toInt(),
              0);

    // A book an earlier program stores in the old column afterwards is newer: it replaces the row.
    Query::run("UPDATE APURACAO_CONTABIL SET ECD_ARQUIVO_GERADO = :B WHERE ID_APURACAO_CONTABIL = 1",
               {{"B", QByteArray("mais novo")}});
    hostdb::createSchema(conn());
    EXPECT_EQ(testsupport::storedBook(1, sped::Book::ECD).toByteArray(), QByteArray("mais novo"));
    EXPECT_EQ(testsupport::storedBook(2, sped::Book::ECF).toByteArray(), QByteArray("ecf 2"));
}

APURACAO_DB_TESTS(SchemaTest);

// A database made by an older version: EMPRESA without most of its columns, no other table.
class SchemaUpgradeTest : public ::testing::TestWithParam<db::Kind> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Kind::PostgreSQL && !testsupport::postgresAvailable())
            GTEST_SKIP() << "APURACAO_TEST_PG is not set";
        m_db = std::make_unique<TestDb>(GetParam(), false);
    }
    std::unique_ptr<TestDb> m_db;
};

TEST_P(SchemaUpgradeTest, OlderDatabaseIsUpgradedInPlaceWithoutLosingRows)
{
    db::Connection& c = m_db->conn();
    if (c.kind() == db::Kind::PostgreSQL) {
        c.exec("CREATE SCHEMA orvex_fis");
        c.exec("CREATE TABLE orvex_fis.EMPRESA (CODIGO_EMPRESA INTEGER PRIMARY KEY, RAZAO_SOCIAL VARCHAR(150))");
    } else {
        c.exec("CREATE TABLE EMPRESA (CODIGO_EMPRESA INTEGER PRIMARY KEY, RAZAO_SOCIAL VARCHAR(150))");
    }
    Query::run("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'ANTIGA S.A.')", {}, c);
    Query::run("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (2, 'OUTRA LTDA')", {}, c);

    hostdb::createSchema(c);

    Query q("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, FORMA_ESCRITURACAO_SPED, ATIVA FROM EMPRESA ORDER BY 1", c);
    ASSERT_TRUE(q.open());
    EXPECT_EQ(q.value("RAZAO_SOCIAL").toString(), "ANTIGA S.A.");
    EXPECT_TRUE(q.value("CGC").isNull());
    EXPECT_EQ(q.value("FORMA_ESCRITURACAO_SPED").toString(), "G");  // the column's default reaches old rows
    EXPECT_EQ(q.value("ATIVA").toInt(), 1);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("CODIGO_EMPRESA").toInt(), 2);
    EXPECT_FALSE(q.next());
    q.close();
    // The rest of the schema is there too, and the new columns take values.
    Query::run("UPDATE EMPRESA SET CGC = '11.222.333/0001-81' WHERE CODIGO_EMPRESA = 1", {}, c);
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM APURACAO_CONTABIL", {}, c).toInt(), 0);
    EXPECT_TRUE(hostdb::hasSchema(c));
}

TEST_P(SchemaUpgradeTest, EmptyDatabaseHasNoSchemaUntilCreated)
{
    db::Connection& c = m_db->conn();
    EXPECT_FALSE(hostdb::hasSchema(c));
    hostdb::createSchema(c);
    EXPECT_TRUE(hostdb::hasSchema(c));
    hostdb::dropSchema(c);
    EXPECT_FALSE(hostdb::hasSchema(c));
}

INSTANTIATE_TEST_SUITE_P(Db, SchemaUpgradeTest, ::testing::ValuesIn(::testsupport::backends()),
                         ::testsupport::backendName);
