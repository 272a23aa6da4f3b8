// Reading a result larger than a batch, with bound values of every kind, while other queries run
// on the same connection; storing a large value chunk by chunk.
#include "platform/db/Cursor.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "support/TestDb.h"

#include <QBuffer>
#include <QDate>

namespace {

class CursorTest : public testsupport::DbTest {};

} // namespace

TEST_P(CursorTest, StreamsMoreThanABatchWithBoundValuesAndOtherQueriesBetween)
{
    db::Query::run("CREATE TABLE T_CURSOR (ID INTEGER, DIA DATE, NOME VARCHAR(20), VALOR NUMERIC(18,2))");
    db::Query ins("INSERT INTO T_CURSOR (ID, DIA, NOME, VALOR) VALUES (:ID, :DIA, :NOME, :VALOR)");
    db::inTransaction(conn(), [&] {
        for (int i = 0; i < db::Cursor::BatchSize * 2 + 7; ++i) {
            ins.bind("ID", i).bind("DIA", QDate(2023, 1, 1).addDays(i % 365)).bind("NOME", i % 2 ? "it's" : "par");
            ins.bind("VALOR", i * 0.5);
            ins.exec();
        }
    });
    db::Cursor c("SELECT ID, DIA, NOME, VALOR FROM T_CURSOR\n"
                 " WHERE DIA >= :DESDE AND NOME = :NOME AND ID >= :MINIMO AND VALOR >= :VALOR AND :NULO IS NULL\n"
                 " ORDER BY ID");
    c.bind("DESDE", QDate(2023, 1, 1)).bind("NOME", "it's").bind("MINIMO", qlonglong(0)).bind("VALOR", 0.0);
    c.bind("NULO", QVariant());
    c.open();
    int n = 0, expected = 1;
    while (c.next()) {
        ASSERT_EQ(c.value(0).toInt(), expected);
        EXPECT_EQ(c.value(1).toDate(), QDate(2023, 1, 1).addDays(expected % 365));
        EXPECT_EQ(c.value("NOME").toString(), "it's");
        // Another statement between two rows.
        if (n % 1000 == 0) {
            EXPECT_EQ(db::Query::scalar("SELECT COUNT(*) FROM T_CURSOR WHERE ID = :ID", {{"ID", expected}}).toInt(), 1);
        }
        expected += 2;
        ++n;
    }
    EXPECT_EQ(n, db::Cursor::BatchSize + 3);
    c.close();
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(CursorTest, StoresALargeValueInChunks)
{
    db::Query::run("CREATE TABLE T_BLOB (ID INTEGER, CONTEUDO " + conn().dialect().blobType() + ")");
    db::Query::run("INSERT INTO T_BLOB (ID) VALUES (7)");
    QByteArray data;
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i)
        data.append(char(i % 251));
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    db::storeLargeValue(conn(), "T_BLOB", "CONTEUDO", "ID", 7, b);
    EXPECT_EQ(db::Query::scalar("SELECT CONTEUDO FROM T_BLOB WHERE ID = 7").toByteArray(), data);
}

APURACAO_DB_TESTS(CursorTest);
