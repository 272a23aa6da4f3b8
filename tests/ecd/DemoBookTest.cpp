// The demonstration's closed closing gives a complete book: every count closes, the monthly
// balances agree with the journal items, the balances before the closing entries agree with the
// year-end closing, and the balance sheet balances.
#include "EcdFixture.h"
#include "ecd/AcaoEcd.h"
#include "ecd/Format.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Demo.h"
#include "support/TestDb.h"

#include <QMap>
#include <QTemporaryDir>
#include <map>
#include <set>

using namespace ecdtest;

namespace {

class DemoBookTest : public testsupport::DbTest {};

ecd::Cents amount(const QString& field)
{
    return ecd::toCents(QString(field).replace(',', '.').toDouble());
}
ecd::Cents signedAmount(const QString& value, const QString& indicator)
{
    return indicator == "C" ? -amount(value) : amount(value);
}

// Every count of the file closes: block closings, 9900 per record type, 9990, 9999, I030, J900.
void checkCounts(const QStringList& lines)
{
    QMap<QString, int> perRecord;
    QMap<QChar, int> perBlock;
    for (const QString& l : lines) {
        const QString reg = l.section('|', 1, 1);
        ++perRecord[reg];
        ++perBlock[reg.at(0)];
    }
    auto field = [&](const QString& reg, int n) { return only(lines, {reg}).value(0).section('|', n, n); };
    EXPECT_EQ(field("0990", 2).toInt(), perBlock['0']);
    EXPECT_EQ(field("I990", 2).toInt(), perBlock['I']);
    EXPECT_EQ(field("J990", 2).toInt(), perBlock['J']);
    if (perBlock.contains('K')) {
        EXPECT_EQ(field("K990", 2).toInt(), perBlock['K']);
    }
    EXPECT_EQ(field("9990", 2).toInt(), perBlock['9']);
    EXPECT_EQ(field("9999", 2).toInt(), lines.size());
    EXPECT_EQ(field("I030", 5).toInt(), lines.size());
    EXPECT_EQ(field("J900", 6).toInt(), lines.size());
    QSet<QString> listed;
    for (const QString& l : only(lines, {"9900"})) {
        const QString reg = l.section('|', 2, 2);
        listed.insert(reg);
        EXPECT_EQ(l.section('|', 3, 3).toInt(), perRecord.value(reg)) << reg.toStdString();
    }
    for (auto it = perRecord.begin(); it != perRecord.end(); ++it)
        EXPECT_TRUE(listed.contains(it.key())) << it.key().toStdString();
}

} // namespace

TEST_P(DemoBookTest, ClosedClosingGivesACompleteBook)
{
    hostdb::DemoOptions options;
    options.recriar = true;
    hostdb::buildDemo(conn(), options);
    QTemporaryDir dir;
    const QString path = dir.filePath("ECD.txt");
    ecd::AcaoEcd(conn()).gerar(hostdb::demo::ApuracaoFechada2022, path);
    const QStringList lines = fileLines(path);
    checkCounts(lines);

    // The branch set the book was made for stays in key list 3.
    std::set<qint64> branches;
    {
        db::Query q("SELECT NUMERO FROM CLAUSULA_IN WHERE CHAVE = 3");
        q.exec();
        while (q.next())
            branches.insert(q.value(0).toLongLong());
    }
    ASSERT_FALSE(branches.empty());

    // The journal items of company 1 by account and day, from the items themselves.
    struct Day {
        QDate date;
        qint64 branch;
        int origem;
        ecd::Cents debit, credit;
    };
    QMap<QString, QVector<Day>> items;
    {
        db::Query q("SELECT C.CLASSIFICACAO, L.DATA, COALESCE(I.ID_FILIAL, 0), L.ORIGEM,\n"
                    "       SUM(CASE WHEN I.TIPO = 'D' THEN I.VALOR ELSE 0 END),\n"
                    "       SUM(CASE WHEN I.TIPO = 'C' THEN I.VALOR ELSE 0 END)\n"
                    "  FROM LANCAMENTO_CONTABIL L\n"
                    "  JOIN ITEM_LANCAMENTO_CONTABIL I ON I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL\n"
                    "  JOIN CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = I.CODIGO_CONTA_CONTABIL\n"
                    " WHERE L.CODIGO_EMPRESA = 1\n"
                    " GROUP BY C.CLASSIFICACAO, L.DATA, COALESCE(I.ID_FILIAL, 0), L.ORIGEM");
        q.exec();
        while (q.next())
            items[q.value(0).toString()].append({q.value(1).toDate(), q.value(2).toLongLong(), q.value(3).toInt(),
                                                 ecd::toCents(q.value(4).toDouble()), ecd::toCents(q.value(5).toDouble())});
    }

    // I155: every month, every analytic account: opening, debits, credits and closing from the items.
    QDate monthStart, monthEnd;
    int checked = 0;
    std::map<std::pair<QDate, QString>, bool> seen;
    for (const QString& l : only(lines, {"I150", "I155"})) {
        if (l.startsWith("|I150|")) {
            monthStart = QDate::fromString(l.section('|', 2, 2), "ddMMyyyy");
            monthEnd = QDate::fromString(l.section('|', 3, 3), "ddMMyyyy");
            continue;
        }
        const QString code = l.section('|', 2, 2);
        ecd::Cents opening = 0, debit = 0, credit = 0;
        for (const Day& d : items.value(code)) {
            if (!branches.count(d.branch) || d.date > monthEnd)
                continue;
            if (d.date < monthStart) {
                opening += d.debit - d.credit;
            } else {
                debit += d.debit;
                credit += d.credit;
            }
        }
        EXPECT_EQ(signedAmount(l.section('|', 4, 4), l.section('|', 5, 5)), opening) << l.toStdString();
        EXPECT_EQ(amount(l.section('|', 6, 6)), debit) << l.toStdString();
        EXPECT_EQ(amount(l.section('|', 7, 7)), credit) << l.toStdString();
        EXPECT_EQ(signedAmount(l.section('|', 8, 8), l.section('|', 9, 9)), opening + debit - credit) << l.toStdString();
        seen[{monthStart, code}] = true;
        ++checked;
    }
    EXPECT_GT(checked, 100);
    // ... and no analytic account moved in a month is missing.
    for (auto it = items.begin(); it != items.end(); ++it) {
        for (const Day& d : it.value()) {
            if (branches.count(d.branch) && d.date.year() == 2022 && (d.debit || d.credit)) {
                EXPECT_TRUE(seen.count({QDate(2022, d.date.month(), 1), it.key()})) << it.key().toStdString();
            }
        }
    }

    // I355: the balance before the closing entries is what the closing entry of the branch set
    // takes off the account; J150: the same over every branch, summed over the descendants.
    const QDate closingDay(2022, 12, 31);
    auto closingItems = [&](const QString& prefix, bool inBranchSet) {
        ecd::Cents s = 0;
        for (auto it = items.begin(); it != items.end(); ++it)
            if (it.key().startsWith(prefix))
                for (const Day& d : it.value())
                    if (d.origem == 9 && d.date == closingDay && (!inBranchSet || branches.count(d.branch)))
                        s += d.debit - d.credit;
        return s;
    };
    const QStringList i355 = only(lines, {"I355"});
    EXPECT_FALSE(i355.isEmpty());
    for (const QString& l : i355)
        EXPECT_EQ(signedAmount(l.section('|', 4, 4), l.section('|', 5, 5)), -closingItems(l.section('|', 2, 2), true))
            << l.toStdString();
    const QStringList j150 = only(lines, {"J150"});
    EXPECT_FALSE(j150.isEmpty());
    for (const QString& l : j150)
        EXPECT_EQ(signedAmount(l.section('|', 10, 10), l.section('|', 11, 11)), -closingItems(l.section('|', 3, 3), false))
            << l.toStdString();

    // J100: assets equal liabilities and equity at both ends of the year.
    ecd::Cents opening = 0, closing = 0;
    for (const QString& l : only(lines, {"J100"}))
        if (l.section('|', 4, 4) == "1") {
            opening += signedAmount(l.section('|', 8, 8), l.section('|', 9, 9));
            closing += signedAmount(l.section('|', 10, 10), l.section('|', 11, 11));
        }
    EXPECT_EQ(opening, 0);
    EXPECT_EQ(closing, 0);

    // The consolidated closing writes block K, with its counts.
    const QString consolidated = dir.filePath("ECD3.txt");
    ecd::AcaoEcd(conn()).gerar(hostdb::demo::ApuracaoConsolidada2022, consolidated);
    const QStringList k = fileLines(consolidated);
    checkCounts(k);
    EXPECT_FALSE(only(k, {"K100", "K200", "K210", "K300", "K310", "K315"}).isEmpty());
    EXPECT_EQ(only(k, {"K100"}).size(), 2);
}

APURACAO_DB_TESTS(DemoBookTest);

// The same demonstration gives the same bytes on both databases.
TEST(DemoBookBothDatabases, IdenticalFiles)
{
    if (!testsupport::postgresAvailable())
        GTEST_SKIP() << "PostgreSQL not available";
    QTemporaryDir dir;
    QByteArray books[2];
    int k = 0;
    for (db::Kind kind : {db::Kind::SQLite, db::Kind::PostgreSQL}) {
        testsupport::TestDb base(kind);
        hostdb::DemoOptions options;
        options.recriar = true;
        hostdb::buildDemo(base.conn(), options);
        for (int id : {hostdb::demo::ApuracaoFechada2022, hostdb::demo::ApuracaoConsolidada2022}) {
            const QString path = dir.filePath(QString("ECD%1-%2.txt").arg(k).arg(id));
            ecd::AcaoEcd(base.conn()).gerar(id, path);
            books[k] += fileBytes(path);
        }
        ++k;
    }
    EXPECT_GT(books[0].size(), 100000);
    EXPECT_TRUE(books[0] == books[1]);
}
