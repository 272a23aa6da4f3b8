// The set-wise account aggregate against the host's account routines, one account, date and
// branch at a time: opening balances, debits, credits, closing balances over descendants and
// branch sets, sub-periods, the closing entries left out, the referential mapping; and the other
// account routines on the fixture.
#include "EcdFixture.h"
#include "sped/AccountAggregate.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Demo.h"
#include "platform/hostdb/Routines.h"
#include "support/TestDb.h"

#include <set>

using namespace sped;
using namespace ecdtest;

namespace {

class AccountAggregateTest : public testsupport::DbTest {
protected:
    QVariant call(const QString& routine, const QVariantList& args)
    {
        return hostdb::Routines::call(routine, args, conn());
    }
    // The figures of account i by the routines and the definition in SQL.
    Balance byRoutines(const Chart& chart, int i, const QDate& first, const QDate& last, const std::set<qint64>& branches)
    {
        Balance b;
        const auto [lo, hi] = chart.subtree(i);
        for (int f = lo; f < hi; ++f)
            for (qint64 br : branches) {
                const Cents v = toCents(call("PKG_CONTA_CONTABIL.SALDO_ANTERIOR", {chart[f].id, first, br + 1}).toDouble());
                (br == 0 ? b.openingHeadOffice : b.openingBranches) += v;
            }
        QStringList ids;
        for (qint64 br : branches)
            ids << QString::number(br);
        db::Query q("SELECT SUM(S.TOTAL_DEBITO), SUM(S.TOTAL_CREDITO)\n"
                    "  FROM SALDO_CONTA S JOIN CONTA_CONTABIL F ON F.CODIGO_CONTA_CONTABIL = S.CODIGO_CONTA_CONTABIL\n"
                    " WHERE F.CODIGO_EMPRESA = :EMPRESA AND F.CLASSIFICACAO LIKE :CLS || '%'\n"
                    "   AND S.DATA >= :D1 AND S.DATA <= :D2 AND COALESCE(S.ID_FILIAL, 0) IN (" + ids.join(",") + ")");
        q.bind("EMPRESA", chart.company()).bind("CLS", chart[i].classification).bind("D1", first).bind("D2", last);
        q.open();
        b.debit = toCents(q.value(0).toDouble());
        b.credit = toCents(q.value(1).toDouble());
        return b;
    }
    void expectAgreement(const Chart& chart, const QDate& first, const QDate& last, const std::set<qint64>& branches,
                         const QVector<QDate>& cuts, int period)
    {
        AccountAggregate::Options o;
        o.cuts = cuts;
        const AccountAggregate agg(conn(), chart, first, last, BranchSet::of(branches), o);
        const auto [pFirst, pLast] = agg.period(period);
        const std::vector<Balance> totals = agg.totals(period, {});
        for (int i = 0; i < chart.size(); ++i) {
            const Balance want = byRoutines(chart, i, pFirst, pLast, branches);
            const Balance& got = totals[size_t(i)];
            const std::string what = chart[i].code.toStdString();
            EXPECT_EQ(got.openingBranches, want.openingBranches) << what;
            EXPECT_EQ(got.openingHeadOffice, want.openingHeadOffice) << what;
            EXPECT_EQ(got.debit, want.debit) << what;
            EXPECT_EQ(got.credit, want.credit) << what;
            EXPECT_EQ(agg.total(i, period).closing(), got.closing()) << what;
            if (!chart[i].hasChildren) {
                Cents atEnd = 0;
                for (qint64 br : branches)
                    atEnd += toCents(call("PKG_CONTA_CONTABIL.SALDO_ATUAL", {chart[i].id, pLast, br + 1}).toDouble());
                EXPECT_EQ(agg.own(i, period).closing(), atEnd) << what;
            }
            EXPECT_EQ(chart[i].level, call("PKG_CONTA_CONTABIL.NIVEL", {chart[i].classification}).toInt()) << what;
            EXPECT_EQ(chart[i].hasChildren, call("PKG_CONTA_CONTABIL.POSSUI_FILHOS", {chart[i].id}).toInt() == 1) << what;
        }
    }
};

} // namespace

TEST_P(AccountAggregateTest, AgreesWithTheRoutinesOnTheFixture)
{
    buildFixture();
    const Chart chart = Chart::load(conn(), 1);
    const struct {
        QDate first, last;
        std::set<qint64> branches;
        QVector<QDate> cuts;
        int period;
    } cases[] = {
        {QDate(2023, 12, 1), QDate(2023, 12, 31), {0, 1}, {}, AccountAggregate::Whole},
        {QDate(2023, 12, 1), QDate(2023, 12, 31), {0}, {}, AccountAggregate::Whole},
        {QDate(2023, 12, 1), QDate(2023, 12, 31), {1}, {}, AccountAggregate::Whole},
        // A branch id that does not exist adds nothing; sub-periods open with the earlier movement.
        {QDate(2023, 12, 1), QDate(2023, 12, 31), {0, 1, 7}, {QDate(2023, 12, 8), QDate(2023, 12, 31)}, 1},
        {QDate(2022, 1, 1), QDate(2023, 12, 31), {0, 1}, {QDate(2022, 5, 10), QDate(2023, 1, 1)}, 2},
        {QDate(2022, 1, 1), QDate(2023, 12, 31), {0, 1}, {QDate(2022, 5, 10), QDate(2023, 1, 1)}, 0},
    };
    for (const auto& c : cases)
        expectAgreement(chart, c.first, c.last, c.branches, c.cuts, c.period);
}

TEST_P(AccountAggregateTest, AgreesWithTheRoutinesOnTheDemo)
{
    hostdb::DemoOptions options;
    options.recriar = true;
    hostdb::buildDemo(conn(), options);
    const Chart chart = Chart::load(conn(), hostdb::demo::EmpresaIndustria);
    QVector<QDate> months;
    for (int m = 2; m <= 12; ++m)
        months << QDate(2022, m, 1);
    expectAgreement(chart, QDate(2022, 1, 1), QDate(2022, 12, 31), {0, 1, 2}, months, 5);
}

// The figures of a few sub-periods cut out of a longer aggregate are those of reading that period
// with the same cuts: its opening takes the sub-periods before it in, the later ones count nowhere.
TEST_P(AccountAggregateTest, ASliceIsWhatReadingItsPeriodGives)
{
    hostdb::DemoOptions options;
    options.recriar = true;
    hostdb::buildDemo(conn(), options);
    const Chart chart = Chart::load(conn(), hostdb::demo::EmpresaIndustria);
    AccountAggregate::Options o;
    o.cuts = {QDate(2021, 7, 1), QDate(2022, 1, 1), QDate(2022, 3, 1)};
    const AccountAggregate whole(conn(), chart, QDate(2021, 1, 1), QDate(2022, 12, 31), BranchSet::all(), o);
    ASSERT_EQ(whole.periodStartingOn(QDate(2022, 1, 1)), 2);
    EXPECT_EQ(whole.periodStartingOn(QDate(2022, 1, 2)), -1);
    struct Case {
        int pFrom, pTo;
        QDate first, last;
        QVector<QDate> cuts;
    };
    const Case cases[] = {
        {0, 1, QDate(2021, 1, 1), QDate(2021, 12, 31), {QDate(2021, 7, 1)}},
        {2, 3, QDate(2022, 1, 1), QDate(2022, 12, 31), {QDate(2022, 3, 1)}},
        {1, 2, QDate(2021, 7, 1), QDate(2022, 2, 28), {QDate(2022, 1, 1)}},
        {3, 3, QDate(2022, 3, 1), QDate(2022, 12, 31), {}},
    };
    int moved = 0;
    for (const Case& c : cases) {
        AccountAggregate::Options direct;
        direct.cuts = c.cuts;
        const AccountAggregate want(conn(), chart, c.first, c.last, BranchSet::all(), direct);
        const AccountAggregate got = whole.slice(c.pFrom, c.pTo);
        ASSERT_EQ(got.periodCount(), want.periodCount());
        EXPECT_EQ(got.first(), c.first);
        EXPECT_EQ(got.last(), c.last);
        for (int p = AccountAggregate::Whole; p < want.periodCount(); ++p) {
            EXPECT_EQ(got.period(p), want.period(p));
            for (int i = 0; i < chart.size(); ++i) {
                const std::string what = chart[i].code.toStdString() + " " + c.first.toString().toStdString();
                for (const auto& [a, b] : {std::pair{got.own(i, p), want.own(i, p)}, std::pair{got.total(i, p), want.total(i, p)}}) {
                    EXPECT_EQ(a.openingBranches, b.openingBranches) << what;
                    EXPECT_EQ(a.openingHeadOffice, b.openingHeadOffice) << what;
                    EXPECT_EQ(a.debit, b.debit) << what;
                    EXPECT_EQ(a.credit, b.credit) << what;
                    moved += a.moved() ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(moved, 100) << "the demo moves its accounts in every sub-period";
}

TEST_P(AccountAggregateTest, ClosingEntriesLeftOutAndReferentialAccounts)
{
    buildFixture();
    const Chart chart = Chart::load(conn(), 1);
    AccountAggregate::Options o;
    o.withoutClosingEntries = true;
    const AccountAggregate agg(conn(), chart, QDate(2023, 12, 1), QDate(2023, 12, 31), BranchSet::all(), o);
    const Balance vendas = agg.total(chart.indexOfCode("4.1.01"));
    EXPECT_EQ(vendas.debit, 0);
    EXPECT_EQ(vendas.credit, 50050);
    // The result of December before its closing: sales 500,50 C, rent 200 D.
    EXPECT_EQ(agg.total(chart.indexOfCode("4")).closing(), -30050);

    // Dated mappings: up to 2022 one referential account, from 2023 another.
    insert("PLANO_CONTAS_REFERENCIAL", {{"ID_PLANO_CONTAS_REFERENCIAL", 2}, {"CODIGO", "1.01.01.02.01"}, {"TIPO", "A"}});
    insert("CONTA_CONTABIL_REFERENCIAL", {{"ID_CONTA_CONTABIL_REFERENCIAL", 2}, {"CODIGO_CONTA_CONTABIL", 104},
                                          {"ID_PLANO_CONTAS_REFERENCIAL", 1}, {"ANO_FIM", 2022}});
    insert("CONTA_CONTABIL_REFERENCIAL", {{"ID_CONTA_CONTABIL_REFERENCIAL", 3}, {"CODIGO_CONTA_CONTABIL", 104},
                                          {"ID_PLANO_CONTAS_REFERENCIAL", 2}, {"ANO_INICIO", 2023}});
    const Chart mapped = Chart::load(conn(), 1);
    for (const QDate& d : {QDate(2021, 6, 1), QDate(2022, 12, 31), QDate(2023, 1, 1)})
        for (int i = 0; i < mapped.size(); ++i)
            EXPECT_EQ(QVariant(mapped.referentialAt(i, d)).toLongLong(),
                      call("PKG_CONTA_CONTABIL.PLANO_CONTABIL_REFERENCIAL", {mapped[i].id, d}).toLongLong())
                << mapped[i].code.toStdString() << " " << d.toString().toStdString();
    EXPECT_EQ(mapped.referentialAt(mapped.indexOfCode("1.1.02"), QDate(2022, 1, 1)), 1);
    EXPECT_EQ(mapped.referentialAt(mapped.indexOfCode("1.1.02"), QDate(2023, 1, 1)), 2);

    // Per referential account: CAIXA alone under 1, BANCOS under 2 in 2023.
    const AccountAggregate dec(conn(), mapped, QDate(2023, 12, 1), QDate(2023, 12, 31), BranchSet::all());
    const auto byRef = dec.byReferential(AccountAggregate::Whole, QDate(2023, 12, 1), {}, {});
    ASSERT_EQ(byRef.size(), 2u);
    EXPECT_EQ(byRef.at(1).closing(), 150050);
    EXPECT_EQ(byRef.at(2).closing(), -15000);
}

TEST_P(AccountAggregateTest, ResultBalancesLedgerBalanceAndCounterpart)
{
    buildFixture();
    call("PKG_CONTA_CONTABIL.SALDO_CONTA_DRE", {QDate(2023, 1, 1), QDate(2023, 12, 31), 1});
    QStringList rows;
    db::Query q("SELECT CHAVE, CARACTER, NUMERO, DATA FROM CLAUSULA_IN WHERE CHAVE IN (20, 21) ORDER BY CHAVE, CARACTER");
    q.exec();
    while (q.next())
        rows << QString("%1 %2 %3 %4").arg(q.value(0).toInt()).arg(q.value(1).toString())
                    .arg(q.value(2).toDouble()).arg(q.value(3).toDate().toString("dd/MM/yyyy"));
    EXPECT_EQ(rows, QStringList({"20 4 -300.5 31/12/2023", "20 4.1 -500.5 31/12/2023", "20 4.1.01 -500.5 31/12/2023",
                                 "20 4.2 200 31/12/2023", "20 4.2.01 200 31/12/2023"}));

    // The ledger balance of CAIXA (reduced code 1103) at the end of 2023 in the head office.
    EXPECT_DOUBLE_EQ(call("PKG_RAZAO_CONTABIL.SALDO_ANTERIOR",
                          {1103, 1103, QDate(2024, 1, 1), 1, {}, {}, {}, {}, {}, 0, {}, {}, 1, 0, 0, 0, 0, 0, 0})
                         .toDouble(),
                     1500.5);
    // Items: 5/6 are entry 1001, 9/10/11 the closing entry 1004.
    EXPECT_EQ(call("PKG_LANCAMENTO_CONTABIL.CONTRA_PARTIDA", {1001, 5}).toString(), "4.1.01");
    EXPECT_EQ(call("PKG_LANCAMENTO_CONTABIL.CONTRA_PARTIDA", {1004, 9}).toString(), "DIVERSOS");
    EXPECT_EQ(call("PKG_LANCAMENTO_CONTABIL.CONTRA_PARTIDA", {1004, 10}).toString(), "4.1.01");
}

APURACAO_DB_TESTS(AccountAggregateTest);
