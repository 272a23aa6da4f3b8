// The extemporaneous entry of the fixture (900, 10/05/2022, BANCOS 50 D / CAPITAL SOCIAL 50 C)
// is written on the book's last day (I200 "X"); the balances follow it: its items count in the
// month of that day, every balance before leaves them out, so the book opens with what the
// previous book closed with and each I155 carries exactly the I250 items of its month.
//
// The book of closing 1 runs here from October to December 2023, with one more entry:
//   3001 15/10/2023 BANCOS 30 D / CAIXA 30 C (head office)
#include "EcdFixture.h"
#include "ecd/AcaoEcd.h"
#include "sped/Format.h"
#include "platform/db/Query.h"
#include "support/TestDb.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

using namespace ecdtest;

namespace {

class ExtemporaneousBalancesTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        buildFixture();
        db::Query::run("UPDATE APURACAO_CONTABIL SET DATA_INICIAL = :D WHERE ID_APURACAO_CONTABIL = 1",
                       {{"D", QDate(2023, 10, 1)}});
        insert("LANCAMENTO_CONTABIL", {{"ID_LANCAMENTO_CONTABIL", 3001}, {"CODIGO_EMPRESA", 1},
                                       {"DATA", QDate(2023, 10, 15)}, {"ID_HISTORICO", 4}, {"DOCUMENTO", "T-1"},
                                       {"ORIGEM", 0}, {"SEQUENCIAL_DIA", 1}});
        for (const auto& [item, account, type] : {std::tuple{9001, 104, "D"}, std::tuple{9002, 103, "C"}}) {
            insert("ITEM_LANCAMENTO_CONTABIL", {{"ID_ITEM_LANCAMENTO_CONTABIL", item}, {"ID_LANCAMENTO_CONTABIL", 3001},
                                                {"CODIGO_CONTA_CONTABIL", account}, {"TIPO", type}, {"VALOR", 30.0}});
            insert("SALDO_CONTA", {{"CODIGO_CONTA_CONTABIL", account}, {"DATA", QDate(2023, 10, 15)},
                                   {"TOTAL_DEBITO", QString(type) == "D" ? 30.0 : 0.0},
                                   {"TOTAL_CREDITO", QString(type) == "C" ? 30.0 : 0.0}});
        }
    }
    QStringList generate(int closing = 1)
    {
        const QString path = m_dir.filePath(QString("ECD%1.txt").arg(closing));
        ecd::AcaoEcd(conn()).gerar(closing, path);
        return fileLines(path);
    }
    QTemporaryDir m_dir;
};

sped::Cents amount(const QString& field)
{
    return sped::toCents(QString(field).replace(',', '.').toDouble());
}
sped::Cents signedAmount(const QString& line, int field)
{
    const sped::Cents v = amount(line.section('|', field, field));
    return line.section('|', field + 1, field + 1) == "C" ? -v : v;
}

} // namespace

TEST_P(ExtemporaneousBalancesTest, TheEntryCountsInTheMonthItIsWrittenIn)
{
    const QStringList lines = generate();
    EXPECT_TRUE(lines.contains("|I200|900|31122023|50|X|10052022|"));
    const QStringList expected = {
        "|I150|01102023|31102023|",
        "|I155|1.1.01||1000|D|0|30|970|D|",
        "|I155|1.1.02||0|D|30|0|30|D|",
        "|I155|3.1.01||1000|C|0|0|1000|C|",
        "|I150|01112023|30112023|",
        "|I155|1.1.01||970|D|0|0|970|D|",
        "|I155|1.1.02||30|D|0|0|30|D|",
        "|I155|3.1.01||1000|C|0|0|1000|C|",
        "|I150|01122023|31122023|",
        "|I155|1.1.01||970|D|500,5|0|1470,5|D|",
        "|I155|1.1.02||30|D|50|200|120|C|",
        "|I155|3.1.01||1000|C|0|50|1050|C|",
        "|I155|3.1.02||0|D|0|300,5|300,5|C|",
        "|I155|4.1.01||0|D|500,5|500,5|0|D|",
        "|I155|4.2.01||0|D|200|200|0|D|",
    };
    EXPECT_EQ(only(lines, {"I150", "I155"}), expected);
    // The balance sheet of the fiscal year opens without the entry and closes with it.
    const QStringList j100 = only(lines, {"J100"});
    EXPECT_TRUE(j100.contains("|J100|1|T|1||A|ATIVO|1000|D|1350,5|D| |"));
    EXPECT_TRUE(j100.contains("|J100|1.1.02|D|3|1.1|A|BANCOS|0|D|120|C| |"));
    EXPECT_TRUE(j100.contains("|J100|3.1.01|D|3|3.1|P|CAPITAL SOCIAL|1000|C|1050|C| |"));
    // Every month, every account: the I155 debits and credits are the I250 items of the month
    // (the validator's REGRA_VALIDACAO_VALOR_DEB / _CRED).
    const MonthlySums i155 = monthlyI155(lines);
    MonthlySums i250 = monthlyI250(lines);
    for (const auto& [key, dc] : i155)
        EXPECT_EQ(dc, i250[key]) << key.second.toStdString() << " " << key.first.toString(Qt::ISODate).toStdString();
    for (const auto& [key, dc] : i250)
        EXPECT_TRUE(i155.count(key)) << key.second.toStdString();
}

TEST_P(ExtemporaneousBalancesTest, TheBookOpensWithWhatThePreviousBookClosedWith)
{
    // The previous book: closing 3, January to September 2023, delivered before entry 900 was
    // posted (its daily totals of 10/05/2022 did not exist yet).
    insert("APURACAO_CONTABIL", {{"ID_APURACAO_CONTABIL", 3}, {"CODIGO_EMPRESA", 1}, {"DATA_INICIAL", QDate(2023, 1, 1)},
                                 {"DATA_FINAL", QDate(2023, 9, 30)}, {"DATA_FECHAMENTO", QDate(2023, 10, 10)},
                                 {"USUARIO_FECHAMENTO", "ANA"}, {"ECD_FINALIDADE_ESCRITURACAO", 0},
                                 {"ECF_SIT_ESPECIAL", 0}, {"ESCRITURACAO_CONSOLIDADA", 0}});
    const QDate posted(2022, 5, 10);
    db::Query::run("UPDATE SALDO_CONTA SET DATA = :LATER WHERE DATA = :D", {{"LATER", QDate(2099, 1, 1)}, {"D", posted}});
    std::map<QString, sped::Cents> closedWith, opensWith;
    QStringList previous = generate(3);
    db::Query::run("UPDATE SALDO_CONTA SET DATA = :D WHERE DATA = :LATER", {{"LATER", QDate(2099, 1, 1)}, {"D", posted}});
    const int lastMonth = int(previous.lastIndexOf(QRegularExpression("^\\|I150\\|.*")));
    ASSERT_GE(lastMonth, 0);
    EXPECT_EQ(previous[lastMonth], "|I150|01092023|30092023|");
    for (const QString& l : only(previous.mid(lastMonth + 1), {"I155"}))
        closedWith[l.section('|', 2, 2)] = signedAmount(l, 8);
    const QStringList lines = generate(1);
    const int firstMonth = int(lines.indexOf(QRegularExpression("^\\|I150\\|.*")));
    for (int i = firstMonth + 1; i < lines.size() && lines[i].startsWith("|I155|"); ++i)
        opensWith[lines[i].section('|', 2, 2)] = signedAmount(lines[i], 4);
    for (const auto& [code, balance] : opensWith)
        EXPECT_EQ(balance, closedWith[code]) << code.toStdString();
    for (const auto& [code, balance] : closedWith)
        EXPECT_EQ(opensWith[code], balance) << code.toStdString();
}

TEST_P(ExtemporaneousBalancesTest, YearEndBalancesAreThoseOfThePostedTotals)
{
    // Registered or not, the entry is in the balances at the end of the book.
    auto yearEnd = [&](const QStringList& lines) {
        std::map<QString, sped::Cents> out;
        const int december = int(lines.indexOf("|I150|01122023|31122023|"));
        for (const QString& l : only(lines.mid(december + 1), {"I155"}))
            out["I155 " + l.section('|', 2, 2)] = signedAmount(l, 8);
        for (const QString& l : only(lines, {"J100"}))
            out["J100 " + l.section('|', 2, 2)] = signedAmount(l, 10);
        for (const QString& l : only(lines, {"I355", "J150"}))
            out[l];
        return out;
    };
    const auto registered = yearEnd(generate());
    db::Query::run("DELETE FROM LANCAMENTO_EXTEMPORANEO");
    EXPECT_EQ(yearEnd(generate()), registered);
}

APURACAO_DB_TESTS(ExtemporaneousBalancesTest);
