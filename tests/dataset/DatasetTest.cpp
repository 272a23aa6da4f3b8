// The dataset the windows share: typed fields, states, events and cached updates, on both databases.
#include "support/TestDb.h"

#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QSignalSpy>

using namespace db;
using testsupport::DbTest;

namespace {

const UpdateSql PessoaUpdate = {
    "INSERT INTO T_PESSOA (ID, NOME, NASC, SALDO) VALUES (:ID, :NOME, :NASC, :SALDO)",
    "UPDATE T_PESSOA SET ID = :ID, NOME = :NOME, NASC = :NASC, SALDO = :SALDO WHERE ID = :OLD_ID",
    "DELETE FROM T_PESSOA WHERE ID = :OLD_ID",
};

class DatasetTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        conn().exec("CREATE TABLE T_PESSOA (ID INTEGER PRIMARY KEY, NOME VARCHAR(30) NOT NULL, NASC DATE, "
                    "SALDO NUMERIC(18,2))");
        conn().exec("INSERT INTO T_PESSOA VALUES (1, 'Ana', '1980-05-17', 10.5)");
        conn().exec("INSERT INTO T_PESSOA VALUES (2, 'Bia', NULL, 0)");
        conn().exec("INSERT INTO T_PESSOA VALUES (3, 'Caio', '2001-12-31', -2.25)");
        t.setSql("SELECT ID, NOME, NASC, SALDO FROM T_PESSOA WHERE ID >= :MINIMO ORDER BY ID");
        t.setUpdateSql(PessoaUpdate);
        t.bind("MINIMO", 1);
    }
    QStringList stored()
    {
        QStringList out;
        Query q("SELECT ID, NOME, NASC, SALDO FROM T_PESSOA ORDER BY ID");
        q.exec();
        while (q.next())
            out << QString("%1|%2|%3|%4").arg(q.value(0).toString(), q.value(1).toString(),
                                              q.value(2).toDate().toString("dd/MM/yyyy"),
                                              QString::number(q.value(3).toDouble()));
        return out;
    }
    Dataset t;
};

TEST_P(DatasetTest, OpensTypedRowsAndNavigates)
{
    int scrolls = 0;
    t.afterScroll.add([&](Dataset&) { ++scrolls; });
    t.open();
    EXPECT_EQ(t.state(), DataState::Browse);
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.fieldNames(), QStringList({"ID", "NOME", "NASC", "SALDO"}));
    EXPECT_EQ(t.field("nasc").type(), FieldType::Date);
    EXPECT_EQ(t.value("NASC").typeId(), QMetaType::QDate);
    EXPECT_EQ(t.field("NASC").asDate(), QDate(1980, 5, 17));
    EXPECT_EQ(t.field("NASC").asString(), "17/05/1980");
    EXPECT_EQ(t.field("SALDO").asString(), "10,5");
    EXPECT_EQ(scrolls, 1);   // opening lands on the first row

    t.next();
    EXPECT_TRUE(t.field("NASC").isNull());
    t.next();
    EXPECT_EQ(t.field("NOME").asString(), "Caio");
    EXPECT_FALSE(t.eof());
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.currentRow(), 2);
    EXPECT_TRUE(t.locate("nome", "bia", true));
    EXPECT_EQ(t.field("ID").asInteger(), 2);
    EXPECT_FALSE(t.locate("NOME", "Zeca"));
    EXPECT_EQ(t.field("ID").asInteger(), 2);
    EXPECT_EQ(scrolls, 4);
    EXPECT_THROW(t.field("NADA"), Error);
    EXPECT_THROW(t.setValue("NOME", "x"), Error);   // not in edit

    t.bind("MINIMO", 3);
    t.reopen();
    EXPECT_EQ(t.recordCount(), 1);
}

TEST_P(DatasetTest, CachedChangesReachTheDatabaseOnlyWhenApplied)
{
    t.open();
    // Change the key of row 1: the update finds the row by its old key.
    t.edit();
    t.setValue("ID", 10);
    t.setValue("NOME", "Ana Maria");
    EXPECT_EQ(t.oldValue("ID").toInt(), 1);
    t.post();
    t.moveTo(1);
    t.remove();
    t.append();
    t.setValue("ID", 4);
    t.setValue("NOME", "Davi");
    t.setValue("NASC", QDate(2020, 2, 29));
    t.setValue("SALDO", "1.234,5");
    t.post();
    EXPECT_TRUE(t.updatesPending());
    EXPECT_EQ(stored(), QStringList({"1|Ana|17/05/1980|10.5", "2|Bia||0", "3|Caio|31/12/2001|-2.25"}));

    t.applyUpdates();
    EXPECT_EQ(stored(), QStringList({"3|Caio|31/12/2001|-2.25", "4|Davi|29/02/2020|1234.5",
                                     "10|Ana Maria|17/05/1980|10.5"}));
    EXPECT_TRUE(t.updatesPending());   // kept until marked as applied
    t.commitUpdates();
    EXPECT_FALSE(t.updatesPending());
    t.first();
    EXPECT_EQ(t.oldValue("ID").toInt(), 10);
}

TEST_P(DatasetTest, CancelUpdatesBringsBackTheRowsAsRead)
{
    t.open();
    t.edit();
    t.setValue("NOME", "Outra");
    t.post();
    t.last();
    t.remove();
    t.append();
    t.setValue("ID", 9);
    t.setValue("NOME", "Nova");
    t.post();
    t.cancelUpdates();
    EXPECT_FALSE(t.updatesPending());
    ASSERT_EQ(t.recordCount(), 3);
    QStringList names;
    for (t.first(); !t.eof(); t.next())
        names << t.field("NOME").asString();
    EXPECT_EQ(names, QStringList({"Ana", "Bia", "Caio"}));
}

TEST_P(DatasetTest, ARefusedPostStaysInEditWithWhatWasTyped)
{
    t.beforePost.add([](Dataset& d) {
        if (d.field("SALDO").asFloat() < 0)
            throw Abort();
    });
    t.open();
    t.edit();
    t.setValue("SALDO", "-5");
    t.setValue("NOME", "Ana Paula");
    EXPECT_THROW(t.post(), Abort);
    EXPECT_EQ(t.state(), DataState::Edit);
    EXPECT_EQ(t.field("NOME").asString(), "Ana Paula");
    EXPECT_FALSE(t.updatesPending());
    EXPECT_THROW(t.next(), Abort);   // moving posts, and the refusal keeps the row
    EXPECT_EQ(t.currentRow(), 0);
    EXPECT_EQ(stored().first(), "1|Ana|17/05/1980|10.5");
}

TEST_P(DatasetTest, AFailedApplyWritesNothingAndKeepsTheCache)
{
    t.open();
    t.edit();
    t.setValue("NOME", "Mudou");
    t.post();
    t.append();
    t.setValue("ID", 2);   // duplicate key: the insert fails after the update ran
    t.setValue("NOME", "Dup");
    t.post();
    EXPECT_THROW(t.applyUpdates(), Error);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(stored().first(), "1|Ana|17/05/1980|10.5");   // the update was rolled back too
    EXPECT_TRUE(t.updatesPending());
    t.edit();
    t.setValue("ID", 5);
    t.applyUpdates();   // posts the edit first
    t.commitUpdates();
    EXPECT_EQ(stored().size(), 4);
    EXPECT_EQ(stored().first(), "1|Mudou|17/05/1980|10.5");
}

TEST_P(DatasetTest, WithoutCacheEachPostAndDeleteIsWrittenAtOnce)
{
    t.setCachedUpdates(false);
    t.open();
    t.edit();
    t.setValue("NOME", "Direto");
    t.post();
    EXPECT_EQ(stored().first(), "1|Direto|17/05/1980|10.5");
    EXPECT_FALSE(t.updatesPending());
    t.last();
    t.remove();
    EXPECT_EQ(stored().size(), 2);

    // A statement the database refuses: still in insert, with the values typed.
    t.append();
    t.setValue("ID", 1);
    t.setValue("NOME", "Repetido");
    EXPECT_THROW(t.post(), Error);
    EXPECT_EQ(t.state(), DataState::Insert);
    EXPECT_EQ(t.field("NOME").asString(), "Repetido");
    t.cancel();
    EXPECT_EQ(t.recordCount(), 2);
}

TEST_P(DatasetTest, AnUpdateThatFindsNoRowIsAnError)
{
    t.open();
    conn().exec("DELETE FROM T_PESSOA WHERE ID = 1");
    t.edit();
    t.setValue("NOME", "Fantasma");
    t.post();
    EXPECT_THROW(t.applyUpdates(), Error);

    Dataset bad;
    bad.setSql(t.sql());
    bad.bind("MINIMO", 0);
    bad.setUpdateSql({"INSERT INTO T_PESSOA (ID, NOME) VALUES (:ID, :NOME_ERRADO)", "", ""});
    bad.open();
    bad.append();
    bad.setValue("ID", 7);
    bad.setValue("NOME", "x");
    bad.post();
    try {
        bad.applyUpdates();
        FAIL() << "a parameter that names no field must be refused";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(":NOME_ERRADO")) << e.message().toStdString();
    }
}

TEST_P(DatasetTest, EventsCarryDefaultsAndRefusals)
{
    QStringList order;
    t.beforeInsert.add([&](Dataset&) { order << "beforeInsert"; });
    t.afterInsert.add([&](Dataset& d) {
        order << "afterInsert";
        d.setValue("ID", 99);
        d.setValue("NOME", "Padrão");
    });
    t.beforePost.add([&](Dataset&) { order << "beforePost"; });
    t.afterPost.add([&](Dataset&) { order << "afterPost"; });
    t.beforeDelete.add([&](Dataset& d) {
        order << "beforeDelete";
        if (d.field("ID").asInteger() == 1)
            throw Abort();
    });
    t.afterDelete.add([&](Dataset&) { order << "afterDelete"; });
    t.open();
    EXPECT_THROW(t.remove(), Abort);
    EXPECT_EQ(t.recordCount(), 3);
    t.insert();
    EXPECT_EQ(t.field("NOME").asString(), "Padrão");
    EXPECT_EQ(t.currentRow(), 0);   // inserted before the current row
    t.post();
    t.remove();
    EXPECT_EQ(order, QStringList({"beforeDelete", "beforeInsert", "afterInsert", "beforePost", "afterPost",
                                  "beforeDelete", "afterDelete"}));
    EXPECT_FALSE(t.updatesPending());   // inserted and deleted before applying: nothing to do

    // A failing after-insert handler leaves no half-inserted row.
    Dataset u;
    u.setSql(t.sql());
    u.bind("MINIMO", 1);
    u.afterInsert.add([](Dataset&) { throw Error("Sequence SQ_X não existe!"); });
    u.open();
    EXPECT_THROW(u.append(), Error);
    EXPECT_EQ(u.state(), DataState::Browse);
    EXPECT_EQ(u.recordCount(), 3);
}

TEST_P(DatasetTest, AValidatorRefusesAndTheFieldKeepsItsValue)
{
    QVariant seen;
    t.setValidator("nome", [&](Field& f, const QVariant& v) {
        seen = v;
        EXPECT_EQ(f.asString(), "Ana");   // the field still holds the previous value
        if (v.toString() == "Proibido")
            throw Abort();
    });
    t.open();
    t.reopen();   // validators stay across reopenings
    t.edit();
    EXPECT_THROW(t.setValue("NOME", "Proibido"), Abort);
    EXPECT_EQ(seen.toString(), "Proibido");
    EXPECT_EQ(t.field("NOME").asString(), "Ana");
    t.clearValidator("NOME");
    t.setValue("NOME", "Proibido");
    EXPECT_EQ(t.field("NOME").asString(), "Proibido");
}

TEST_P(DatasetTest, ValuesAreConvertedToTheFieldType)
{
    t.open();
    t.edit();
    t.setValue("NASC", "01/02/2003");
    EXPECT_EQ(t.value("NASC").toDate(), QDate(2003, 2, 1));
    t.setValue("NASC", "");
    EXPECT_TRUE(t.field("NASC").isNull());
    EXPECT_THROW(t.setValue("NASC", "31/02/2003"), Error);
    EXPECT_THROW(t.setValue("SALDO", "abc"), Error);
    EXPECT_THROW(t.setValue("ID", "1,5"), Error);
    t.setValue("SALDO", "12,75");
    EXPECT_DOUBLE_EQ(t.field("SALDO").asFloat(), 12.75);
    t.setValue("NOME", "");
    EXPECT_TRUE(t.field("NOME").isNull());
}

TEST_P(DatasetTest, SignalsFollowTheCurrentRecord)
{
    t.open();
    QSignalSpy state(&t, &Dataset::stateChanged);
    QSignalSpy field(&t, &Dataset::fieldChanged);
    QSignalSpy current(&t, &Dataset::currentChanged);
    t.edit();
    t.setValue("NOME", "Outra");
    t.setValue("NOME", "Outra");   // the same value: no change
    t.cancel();
    t.next();
    EXPECT_EQ(state.count(), 2);
    ASSERT_EQ(field.count(), 1);
    EXPECT_EQ(field.at(0).at(0).toString(), "NOME");
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(t.field("NOME").asString(), "Bia");
    t.prior();
    EXPECT_EQ(t.field("NOME").asString(), "Ana");
}

TEST_P(DatasetTest, RegistroAlteradoComparesWithTheOldValues)
{
    EXPECT_FALSE(RegistroAlterado(nullptr));
    EXPECT_FALSE(RegistroAlterado(&t));   // closed
    t.open();
    EXPECT_FALSE(RegistroAlterado(&t));   // browse
    t.edit();
    EXPECT_FALSE(RegistroAlterado(&t));
    t.setValue("SALDO", 10.5);            // same text form
    EXPECT_FALSE(RegistroAlterado(&t));
    t.setValue("SALDO", 11);
    EXPECT_TRUE(RegistroAlterado(&t));
    t.cancel();
    t.append();
    EXPECT_FALSE(RegistroAlterado(&t));   // a new record with every field null
    t.setValue("NOME", "x");
    EXPECT_TRUE(RegistroAlterado(&t));
    t.cancel();

    Dataset empty;
    empty.setSql("SELECT ID, NOME FROM T_PESSOA WHERE ID < 0");
    empty.open();
    EXPECT_FALSE(RegistroAlterado(&empty));
}

TEST_P(DatasetTest, ExpressionColumnsAreTypedOnBothDatabases)
{
    Dataset d;
    d.setSql("SELECT ID, SUBSTR(NOME, 1, 2) AS INICIO, COALESCE(NASC, NASC) AS NASC2, SALDO * 2 AS DOBRO "
             "FROM T_PESSOA ORDER BY ID");
    d.open();
    EXPECT_EQ(d.value("NASC2").toDate(), QDate(1980, 5, 17));
    EXPECT_EQ(d.value("INICIO").toString(), "An");
    EXPECT_DOUBLE_EQ(d.value("DOBRO").toDouble(), 21.0);
    EXPECT_EQ(d.field("ID").databaseName().toUpper(), "ID");
}

APURACAO_DB_TESTS(DatasetTest);

TEST(MemoryDataset, KeepsAppendedRowsWithoutSql)
{
    testsupport::ensureApplication();
    Dataset c;
    c.defineFields({{"CONECTOR", FieldType::Text, 2}, {"CAMPO", FieldType::Text, 30}});
    c.open();
    EXPECT_TRUE(c.isEmpty());
    c.append();
    c.setValue("CONECTOR", "E");
    c.setValue("CAMPO", "NOME");
    c.post();
    c.append();
    c.setValue("CONECTOR", "OU");
    c.post();
    EXPECT_EQ(c.recordCount(), 2);
    c.reopen();
    EXPECT_TRUE(c.isEmpty());
    c.edit();   // editing an empty dataset inserts
    EXPECT_EQ(c.state(), DataState::Insert);
}

} // namespace
