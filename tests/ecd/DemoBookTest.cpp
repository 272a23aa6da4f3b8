// The demonstration's closed closing gives a complete book: every count closes, the monthly
// balances agree with the journal items, the balances before the closing entries agree with the
// year-end closing, and the balance sheet balances.
#include "EcdFixture.h"
#include "ecd/AcaoEcd.h"
#include "sped/Format.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Demo.h"
#include "support/TestDb.h"

#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <set>

using namespace ecdtest;

namespace {

class DemoBookTest : public testsupport::DbTest {};

sped::Cents amount(const QString& field)
{
    return sped::toCents(QString(field).replace(',', '.').toDouble());
}
sped::Cents signedAmount(const QString& value, const QString& indicator)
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

// The book of a closing of the demonstration built at a scale.
QStringList demoBook(db::Connection& c, int escala, int closing, const QTemporaryDir& dir)
{
    hostdb::DemoOptions options;
    options.recriar = true;
    options.escala = escala;
    hostdb::buildDemo(c, options);
    const QString path = dir.filePath(QString("ECD%1.txt").arg(closing));
    ecd::AcaoEcd(c).gerar(closing, path);
    return fileLines(path);
}

// The eliminated values bring the intercompany receivable and payable down: each is of the kind
// of the aggregated balance, the consolidated balance is the aggregated one less the eliminated
// one, and it keeps the kind (nothing is eliminated past zero).
void checkEliminations(const QStringList& lines)
{
    int eliminated = 0;
    for (const QString& l : only(lines, {"K300"})) {
        // |K300|COD_CTA|VAL_AG|IND_VAL_AG|VAL_EL|IND_VAL_EL|VAL_CS|IND_VAL_CS|
        if (amount(l.section('|', 5, 5)) == 0)
            continue;
        ++eliminated;
        EXPECT_EQ(l.section('|', 6, 6), l.section('|', 4, 4)) << l.toStdString();
        EXPECT_EQ(l.section('|', 8, 8), l.section('|', 4, 4)) << l.toStdString();
        EXPECT_EQ(signedAmount(l.section('|', 7, 7), l.section('|', 8, 8)),
                  signedAmount(l.section('|', 3, 3), l.section('|', 4, 4)) -
                      signedAmount(l.section('|', 5, 5), l.section('|', 6, 6)))
            << l.toStdString();
        EXPECT_LT(amount(l.section('|', 7, 7)), amount(l.section('|', 3, 3))) << l.toStdString();
    }
    EXPECT_EQ(eliminated, 2);
}

} // namespace

TEST_P(DemoBookTest, ClosedClosingGivesACompleteBook)
{
    QTemporaryDir dir;
    const QStringList lines = demoBook(conn(), 1, hostdb::demo::ApuracaoFechada2022, dir);
    checkCounts(lines);

    // The branch set the book was made for stays in key list 3.
    std::set<qint64> branches;
    {
        db::Query q("SELECT NUMERO FROM CLAUSULA_IN WHERE CHAVE = 3");
        q.exec();
        while (q.next())
            branches.insert(q.value("NUMERO").toLongLong());
    }
    ASSERT_FALSE(branches.empty());

    // The journal items of company 1 by account and day, from the items themselves; the items of
    // the closing's extemporaneous entries on the day the book writes them, its last day.
    struct Day {
        QDate date;
        qint64 branch;
        int origem;
        sped::Cents debit, credit;
    };
    QMap<QString, QVector<Day>> items;
    int extemporaneous = 0;
    {
        db::Query q("SELECT C.CLASSIFICACAO, L.DATA, COALESCE(I.ID_FILIAL, 0) AS ID_FILIAL, L.ORIGEM,\n"
                    "       CASE WHEN X.ID_LANCAMENTO_CONTABIL IS NULL THEN 0 ELSE 1 END AS EXTEMPORANEO,\n"
                    "       SUM(CASE WHEN I.TIPO = 'D' THEN I.VALOR ELSE 0 END) AS DEBITO,\n"
                    "       SUM(CASE WHEN I.TIPO = 'C' THEN I.VALOR ELSE 0 END) AS CREDITO\n"
                    "  FROM LANCAMENTO_CONTABIL L\n"
                    "  JOIN ITEM_LANCAMENTO_CONTABIL I ON I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL\n"
                    "  JOIN CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = I.CODIGO_CONTA_CONTABIL\n"
                    "  LEFT JOIN LANCAMENTO_EXTEMPORANEO X ON X.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL\n"
                    "        AND X.ID_APURACAO_CONTABIL = :ID\n"
                    " WHERE L.CODIGO_EMPRESA = 1\n"
                    " GROUP BY C.CLASSIFICACAO, L.DATA, COALESCE(I.ID_FILIAL, 0), L.ORIGEM,\n"
                    "          CASE WHEN X.ID_LANCAMENTO_CONTABIL IS NULL THEN 0 ELSE 1 END");
        q.bind("ID", hostdb::demo::ApuracaoFechada2022);
        q.exec();
        while (q.next()) {
            QDate date = q.value("DATA").toDate();
            if (q.value("EXTEMPORANEO").toInt() == 1 && date < QDate(2022, 1, 1)) {
                date = QDate(2022, 12, 31);
                ++extemporaneous;
            }
            items[q.value("CLASSIFICACAO").toString()].append(
                {date, q.value("ID_FILIAL").toLongLong(), q.value("ORIGEM").toInt(),
                 sped::toCents(q.value("DEBITO").toDouble()), sped::toCents(q.value("CREDITO").toDouble())});
        }
    }
    EXPECT_GT(extemporaneous, 0);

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
        sped::Cents opening = 0, debit = 0, credit = 0;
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
    // Each month's I155 debits and credits are the I250 items of the month.
    const MonthlySums i155 = monthlyI155(lines);
    MonthlySums i250 = monthlyI250(lines);
    for (const auto& [key, dc] : i155)
        EXPECT_EQ(dc, i250[key]) << key.second.toStdString() << " " << key.first.toString(Qt::ISODate).toStdString();
    // ... and no analytic account moved in a month is missing.
    for (auto it = items.begin(); it != items.end(); ++it) {
        for (const Day& d : it.value()) {
            if (branches.count(d.branch) && d.date.year() == 2022 && (d.debit || d.credit)) {
                EXPECT_TRUE(seen.count({QDate(2022, d.date.month(), 1), it.key()})) << it.key().toStdString();
            }
        }
    }

    // I355: the balance before the closing entries is what the closing entry of the branch set
    // takes off the account; J150: the same, summed over the descendants.
    const QDate closingDay(2022, 12, 31);
    auto closingItems = [&](const QString& prefix, bool inBranchSet) {
        sped::Cents s = 0;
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
        EXPECT_EQ(signedAmount(l.section('|', 10, 10), l.section('|', 11, 11)), -closingItems(l.section('|', 3, 3), true))
            << l.toStdString();
    // The year's result is one figure: the top result accounts of J150, the accounts of I355, and
    // what the closing entries brought to the retained earnings of J100 (head office and branch 1).
    sped::Cents j150Result = 0, i355Result = 0;
    for (const QString& l : j150)
        if (l.section('|', 5, 5) == "1")
            j150Result += signedAmount(l.section('|', 10, 10), l.section('|', 11, 11));
    for (const QString& l : i355)
        i355Result += signedAmount(l.section('|', 4, 4), l.section('|', 5, 5));
    const QString retained =
        only(lines, {"J100"}).filter(QRegularExpression("^\\|J100\\|2\\.3\\.03\\.01\\.[^|]*\\|D\\|")).value(0);
    ASSERT_FALSE(retained.isEmpty());
    EXPECT_EQ(j150Result, -221798797);
    EXPECT_EQ(i355Result, j150Result);
    EXPECT_EQ(signedAmount(retained.section('|', 10, 10), retained.section('|', 11, 11)) -
                  signedAmount(retained.section('|', 8, 8), retained.section('|', 9, 9)),
              j150Result);

    // J100: assets equal liabilities and equity at both ends of the year.
    sped::Cents opening = 0, closing = 0;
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
    checkEliminations(k);
}

// At a larger scale the intercompany balances differ; the eliminations still bring them down.
TEST_P(DemoBookTest, ConsolidatedBookOfALargerScale)
{
    QTemporaryDir dir;
    const QStringList lines = demoBook(conn(), 5, hostdb::demo::ApuracaoConsolidada2022, dir);
    checkCounts(lines);
    checkEliminations(lines);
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
