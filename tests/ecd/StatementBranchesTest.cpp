// The income statement (J150) covers the book's branches, as I155, I355 and J100 do, in both its
// columns: the current year's result and the previous year's.
//
// The fixture gets a previous fiscal year (2022, closed on 31/12/2022) with two sales and their
// closing entries: 2101 VENDAS 100 C at the head office, 2102 VENDAS 40 C at the inactive branch 2
// (ID_FILIAL 2), which no book of the fixture lists.
#include "EcdFixture.h"
#include "ecd/AcaoEcd.h"
#include "platform/db/Query.h"
#include "support/TestDb.h"

#include <QTemporaryDir>

using namespace ecdtest;

namespace {

class StatementBranchesTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        buildFixture();
        insert("CONFIGURACAO_EXERCICIO", {{"ID_CONFIGURACAO_EXERCICIO", 2}, {"CODIGO_EMPRESA", 1},
                                          {"DATA_INICIO", QDate(2022, 1, 1)}, {"DATA_FINAL", QDate(2022, 12, 31)}});
        insert("ENCERRAMENTO_EXERCICIO", {{"ID_ENCERRAMENTO_EXERCICIO", 2}, {"ID_CONFIGURACAO_EXERCICIO", 2},
                                          {"DATA_BASE", QDate(2022, 12, 31)}});
        int item = 8000;
        auto entry = [&](int id, const QDate& day, int origem, const QList<QVariantList>& items) {
            insert("LANCAMENTO_CONTABIL", {{"ID_LANCAMENTO_CONTABIL", id}, {"CODIGO_EMPRESA", 1}, {"DATA", day},
                                           {"ID_HISTORICO", 1}, {"DOCUMENTO", QString::number(id)}, {"ORIGEM", origem},
                                           {"SEQUENCIAL_DIA", 1}});
            for (const QVariantList& it : items) {
                insert("ITEM_LANCAMENTO_CONTABIL", {{"ID_ITEM_LANCAMENTO_CONTABIL", item++},
                                                    {"ID_LANCAMENTO_CONTABIL", id}, {"CODIGO_CONTA_CONTABIL", it[0]},
                                                    {"TIPO", it[1]}, {"VALOR", it[2]}, {"ID_FILIAL", it.value(3)}});
                const bool debit = it[1].toString() == "D";
                insert("SALDO_CONTA", {{"CODIGO_CONTA_CONTABIL", it[0]}, {"DATA", day}, {"ID_FILIAL", it.value(3)},
                                       {"TOTAL_DEBITO", debit ? it[2] : 0.0}, {"TOTAL_CREDITO", debit ? 0.0 : it[2]}});
            }
        };
        entry(2101, QDate(2022, 6, 20), 0, {{103, "D", 100.0}, {403, "C", 100.0}});
        entry(2102, QDate(2022, 6, 21), 0, {{103, "D", 40.0, 2}, {403, "C", 40.0, 2}});
        entry(2103, QDate(2022, 12, 31), 9, {{403, "D", 100.0}, {304, "C", 100.0}});
        entry(2104, QDate(2022, 12, 31), 9, {{403, "D", 40.0, 2}, {304, "C", 40.0, 2}});
    }
    QStringList generate(const QStringList& branches)
    {
        const QString path = m_dir.filePath("ECD.txt");
        ecd::AcaoEcd::Entradas in;
        in.filiais = branches;
        ecd::AcaoEcd(conn()).gerar(1, path, in);
        return fileLines(path);
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_P(StatementBranchesTest, IncomeStatementOfTheBooksBranches)
{
    const struct {
        QStringList branches;
        QStringList j150;
        QStringList i355;
    } cases[] = {
        // Head office and branch 1 (the default list): the previous year without branch 2.
        {{"0", "1"},
         {"|J150|1|4|T|1||RESULTADO|100|C|300,5|C|D| |", "|J150|2|4.1|T|2|4|RECEITAS|100|C|500,5|C|R| |",
          "|J150|3|4.1.01|D|3|4.1|VENDAS|100|C|500,5|C|R| |", "|J150|4|4.2|T|2|4|DESPESAS|0|D|200|D|D| |",
          "|J150|5|4.2.01|D|3|4.2|ALUGUEL|0|D|200|D|D| |"},
         {"|I355|4.1.01||500,5|C|", "|I355|4.2.01||200|D|"}},
        // The head office alone: the rent of branch 1 is no part of its result.
        {{"0"},
         {"|J150|1|4|T|1||RESULTADO|100|C|500,5|C|D| |", "|J150|2|4.1|T|2|4|RECEITAS|100|C|500,5|C|R| |",
          "|J150|3|4.1.01|D|3|4.1|VENDAS|100|C|500,5|C|R| |", "|J150|4|4.2|T|2|4|DESPESAS|0|D|0|D|D| |",
          "|J150|5|4.2.01|D|3|4.2|ALUGUEL|0|D|0|D|D| |"},
         {"|I355|4.1.01||500,5|C|", "|I355|4.2.01||0|D|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branches.join(",").toStdString());
        const QStringList lines = generate(c.branches);
        EXPECT_EQ(only(lines, {"J150"}), c.j150);
        EXPECT_EQ(only(lines, {"I355"}), c.i355);
        // The result left in the statement's analytic accounts is the one I355 closes.
        for (const QString& l : only(lines, {"I355"})) {
            const QString code = l.section('|', 2, 2);
            const QString j150 = only(lines, {"J150"}).filter("|" + code + "|").value(0);
            EXPECT_EQ(j150.section('|', 10, 11), l.section('|', 4, 5)) << code.toStdString();
        }
    }
}

APURACAO_DB_TESTS(StatementBranchesTest);
