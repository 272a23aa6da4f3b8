// Queries with named parameters and typed values, on both databases.
#include "support/TestDb.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QDate>

using namespace db;
using testsupport::DbTest;

TEST(ParseParameters, NamesOutsideLiteralsCommentsAndCasts)
{
    struct Case {
        const char* sql;
        QStringList order;
        const char* positional;
    };
    const Case cases[] = {
        {"SELECT :A, :b, :a FROM T", {"A", "B", "A"}, "SELECT ?, ?, ? FROM T"},
        {"SELECT ':X' || \":Y\" FROM T WHERE C = :Z", {"Z"}, "SELECT ':X' || \":Y\" FROM T WHERE C = ?"},
        {"SELECT 'it''s :no' FROM T -- :C\nWHERE X = :1", {"1"}, "SELECT 'it''s :no' FROM T -- :C\nWHERE X = ?"},
        {"SELECT CAST(X AS INT)::text, /* :Q */ :P_1 FROM T", {"P_1"}, "SELECT CAST(X AS INT)::text, /* :Q */ ? FROM T"},
    };
    for (const Case& c : cases) {
        ParsedSql p = parseParameters(c.sql);
        EXPECT_EQ(p.order, c.order) << c.sql;
        EXPECT_EQ(p.positional, QString(c.positional)) << c.sql;
    }
}

class QueryTest : public DbTest {};

TEST_P(QueryTest, OneNameStandsForOneValueWherever)
{
    conn().exec("CREATE TABLE TQ (ID INTEGER, NOME VARCHAR(20), DT DATE, VALOR NUMERIC(18,2))");
    Query ins("INSERT INTO TQ (ID, NOME, DT, VALOR) VALUES (:ID, :NOME, :DT, :V)");
    ins.bind("ID", 1).bind("NOME", "a'b").bind("DT", QDate(2022, 12, 31)).bind("V", 10.5);
    ins.exec();
    ins.bind("ID", 2).bind("NOME", "x").bind("DT", QDate(2023, 1, 1)).bind("V", 0.25);
    ins.exec();

    Query q("SELECT ID, NOME, DT, VALOR, MAX(DT) OVER () AS ULTIMA FROM TQ WHERE ID = :K OR ID + 1 = :K + 1 ORDER BY ID");
    q.bind("k", 1);
    ASSERT_TRUE(q.open());
    EXPECT_EQ(q.value("id").toInt(), 1);
    EXPECT_EQ(q.value("NOME").toString(), "a'b");
    EXPECT_EQ(q.value("DT").typeId(), QMetaType::QDate);
    EXPECT_EQ(q.value("DT").toDate(), QDate(2022, 12, 31));
    EXPECT_EQ(q.value("ULTIMA").toDate(), QDate(2022, 12, 31));
    EXPECT_DOUBLE_EQ(q.value("VALOR").toDouble(), 10.5);
    EXPECT_EQ(q.fieldName(0), "ID");
    EXPECT_FALSE(q.next());

    // Dates compare as dates on both databases.
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM TQ WHERE DT > :D", {{"D", QDate(2022, 12, 31)}}).toInt(), 1);
}

TEST_P(QueryTest, ErrorsCarryTheDatabaseText)
{
    try {
        Query::run("SELECT * FROM TABELA_QUE_NAO_EXISTE");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("TABELA_QUE_NAO_EXISTE", Qt::CaseInsensitive)) << e.message().toStdString();
    }
}

TEST_P(QueryTest, TransactionsStartOnlyWhenNoneRuns)
{
    conn().exec("CREATE TABLE TT (ID INTEGER)");
    EXPECT_FALSE(conn().inTransaction());
    inTransaction(conn(), [&] {
        EXPECT_TRUE(conn().inTransaction());
        Query::run("INSERT INTO TT (ID) VALUES (1)");
        // A nested unit of work joins the running transaction.
        inTransaction(conn(), [&] { Query::run("INSERT INTO TT (ID) VALUES (2)"); });
        EXPECT_TRUE(conn().inTransaction());
    });
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_THROW(inTransaction(conn(), [&] {
                     Query::run("INSERT INTO TT (ID) VALUES (3)");
                     throw Error("falha");
                 }),
                 Error);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM TT").toInt(), 2);
}

TEST_P(QueryTest, DialectDateArithmeticAndSequences)
{
    const Dialect& d = conn().dialect();
    EXPECT_EQ(Query::scalar("SELECT " + d.addDays(":D", ":N") + " AS X", {{"D", QDate(2024, 2, 28)}, {"N", 2}}).toDate(),
              QDate(2024, 3, 1));
    conn().exec(d.createSequenceSql("SQ_TESTE"));
    double a = d.nextValue(conn().qt(), "SQ_TESTE");
    double b = d.nextValue(conn().qt(), "ORVEX_FIS.SQ_TESTE");
    EXPECT_EQ(b, a + 1);
}

APURACAO_DB_TESTS(QueryTest);
