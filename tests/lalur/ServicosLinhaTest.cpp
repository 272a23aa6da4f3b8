// A demonstration line's value built from its accounts and Part B postings, the movement of an
// account in a period and the journal entries attached to a line account, on the demonstration's
// closed 2022 closing (line 8.60: the fines account with its entries; line 173: the offset of the
// earlier loss, a Part B posting).
#include "support/TestDb.h"

#include "lalur/ServicosLinha.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Demo.h"

using db::Query;
using lalur::Tributo;
using testsupport::DbTest;

namespace {

class ServicosLinha : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        hostdb::buildDemo(conn());
    }
    // The 2022 IRPJ (or CSLL) row of a line code.
    double linha(const QString& codigo, const QString& livro = "LALUR")
    {
        return Query::scalar(QString("SELECT L.ID_APURACAO_%1 FROM APURACAO_%1 L JOIN TIPO_LANCAMENTO_%1 T"
                                     " ON T.ID_TIPO_LANCAMENTO_%1 = L.ID_TIPO_LANCAMENTO_%1"
                                     " WHERE L.ID_APURACAO_CONTABIL = 1 AND T.CODIGO_LANCAMENTO = :C")
                                 .arg(livro),
                             {{"C", codigo}})
            .toDouble();
    }
    QVariant valor(double id, const QString& livro = "LALUR")
    {
        return Query::scalar(QString("SELECT VALOR FROM APURACAO_%1 WHERE ID_APURACAO_%1 = :ID").arg(livro), {{"ID", id}});
    }
};

} // namespace

TEST_P(ServicosLinha, TheLineValueFollowsItsAccountsAndPostingsWithTheLinesSign)
{
    const double multas = Query::scalar("SELECT VALOR FROM APURACAO_LALUR_CONTAS WHERE ID_APURACAO_LALUR_CONTAS = 4").toDouble();
    const double compensacao = Query::scalar("SELECT VALOR FROM APURACAO_LALUR_LANC_PARTEB WHERE ID_APURACAO_LALUR_LANC_PARTEB = 1").toDouble();
    ASSERT_GT(multas, 0);
    ASSERT_GT(compensacao, 0);
    Query::run("UPDATE APURACAO_LALUR SET VALOR = 0 WHERE ID_APURACAO_CONTABIL = 1");

    // An addition ("A") with a debit on an expense account: the account's value.
    EXPECT_DOUBLE_EQ(lalur::AtualizaValorLinha(Tributo::IRPJ, linha("8.60")), multas);
    EXPECT_DOUBLE_EQ(valor(linha("8.60")).toDouble(), multas);
    // An offset ("P") with a credit posting: the posting's value, positive.
    EXPECT_DOUBLE_EQ(lalur::AtualizaValorLinha(Tributo::IRPJ, linha("173")), compensacao);
    // A debit posting added to the addition counts with its sign.
    Query::run("INSERT INTO APURACAO_LALUR_LANC_PARTEB (ID_APURACAO_LALUR_LANC_PARTEB, ID_APURACAO_LALUR,"
               " ID_APURACAO_LALUR_C_PARTEB, VALOR, TIPO) VALUES (99, :L, 2, 100, 'C')",
               {{"L", linha("8.60")}});
    EXPECT_DOUBLE_EQ(lalur::AtualizaValorLinha(Tributo::IRPJ, linha("8.60")), multas - 100);
    // A line with neither keeps its value and gives 0.
    Query::run("UPDATE APURACAO_LALUR SET VALOR = 55 WHERE ID_APURACAO_LALUR = :L", {{"L", linha("93")}});
    EXPECT_EQ(lalur::AtualizaValorLinha(Tributo::IRPJ, linha("93")), 0.0);
    EXPECT_EQ(valor(linha("93")).toDouble(), 55.0);
    // The CSLL tables alike.
    Query::run("UPDATE APURACAO_LACS SET VALOR = 0 WHERE ID_APURACAO_CONTABIL = 1");
    EXPECT_DOUBLE_EQ(lalur::AtualizaValorLinha(Tributo::CSLL, linha("8.60", "LACS")), multas);
}

TEST_P(ServicosLinha, EntriesAreAttachedOnceAndTheMovementIsSigned)
{
    const QDate ini(2022, 1, 1), fim(2022, 12, 31);
    const double conta = Query::scalar("SELECT CODIGO_CONTA_CONTABIL FROM APURACAO_LALUR_CONTAS WHERE ID_APURACAO_LALUR_CONTAS = 4").toDouble();
    // The demo attached the entries on the fines account of the company's own books only: the
    // affiliated company's branch (FILIAL 2, COLIGADA 1) is another taxpayer's, though it posts on
    // the same account.
    const int doAfiliado = Query::scalar("SELECT COUNT(DISTINCT I.ID_LANCAMENTO_CONTABIL) FROM ITEM_LANCAMENTO_CONTABIL I"
                                         " JOIN LANCAMENTO_CONTABIL L ON L.ID_LANCAMENTO_CONTABIL = I.ID_LANCAMENTO_CONTABIL"
                                         " WHERE I.CODIGO_CONTA_CONTABIL = :C AND I.ID_FILIAL = :F AND L.DATA >= :I AND L.DATA <= :FIM",
                                         {{"C", conta}, {"F", hostdb::demo::FilialColigada}, {"I", ini}, {"FIM", fim}})
                                 .toInt();
    ASSERT_GT(doAfiliado, 0);
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM ITEM_LANCAMENTO_CONTABIL I WHERE I.ID_FILIAL = :F AND I.ID_LANCAMENTO_CONTABIL IN"
                            " (SELECT NUMERO_LANCAMENTO FROM APURACAO_LALUR_LANCAMENTOS WHERE ID_APURACAO_LALUR_CONTAS = 4)",
                            {{"F", hostdb::demo::FilialColigada}})
                  .toInt(),
              0);
    const int antes = Query::scalar("SELECT COUNT(*) FROM APURACAO_LALUR_LANCAMENTOS WHERE ID_APURACAO_LALUR_CONTAS = 4").toInt();
    ASSERT_GT(antes, 1);
    // Nothing to add while they are attached; without them, each comes back once.
    EXPECT_EQ(lalur::InsereLancamentos(Tributo::IRPJ, hostdb::demo::EmpresaIndustria, conta, ini, fim, 4), 0);
    Query::run("DELETE FROM APURACAO_LALUR_LANCAMENTOS WHERE ID_APURACAO_LALUR_CONTAS = 4");
    EXPECT_EQ(lalur::InsereLancamentos(Tributo::IRPJ, hostdb::demo::EmpresaIndustria, conta, ini, fim, 4), antes);
    EXPECT_EQ(lalur::InsereLancamentos(Tributo::IRPJ, hostdb::demo::EmpresaIndustria, conta, ini, fim, 4), 0);
    EXPECT_EQ(Query::scalar("SELECT COUNT(DISTINCT NUMERO_LANCAMENTO) FROM APURACAO_LALUR_LANCAMENTOS"
                            " WHERE ID_APURACAO_LALUR_CONTAS = 4").toInt(),
              antes);
    // An entry with a second item on the account is still attached once.
    Query::run("DELETE FROM APURACAO_LALUR_LANCAMENTOS WHERE ID_APURACAO_LALUR_CONTAS = 4");
    Query::run("INSERT INTO ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO_CONTABIL, ID_LANCAMENTO_CONTABIL,"
               " CODIGO_CONTA_CONTABIL, TIPO, VALOR) SELECT 99999999, MIN(NUMERO_LANCAMENTO), :C, 'C', 10"
               " FROM APURACAO_LACS_LANCAMENTOS",
               {{"C", conta}});
    EXPECT_EQ(lalur::InsereLancamentos(Tributo::IRPJ, hostdb::demo::EmpresaIndustria, conta, ini, fim, 4), antes);
    EXPECT_EQ(lalur::InsereLancamentos(Tributo::CSLL, hostdb::demo::EmpresaIndustria, conta, ini, fim, 77), antes);

    // The fines are debits: their movement (the affiliate's left out, as the demo's account value
    // is) less the credit of 10 just added.
    const double multas = Query::scalar("SELECT VALOR FROM APURACAO_LALUR_CONTAS WHERE ID_APURACAO_LALUR_CONTAS = 4").toDouble();
    const lalur::Movimento m = lalur::ValorMovimentadoPorContaContabilPeriodo(hostdb::demo::EmpresaIndustria, conta, ini, fim);
    EXPECT_NEAR(m.valor, multas - 10, 0.005);
    EXPECT_EQ(m.sigla, "D");
    // Another year has no movement.
    const lalur::Movimento nada =
        lalur::ValorMovimentadoPorContaContabilPeriodo(hostdb::demo::EmpresaIndustria, conta, QDate(2030, 1, 1), QDate(2030, 12, 31));
    EXPECT_EQ(nada.valor, 0.0);
    EXPECT_EQ(nada.sigla, "D");
}

APURACAO_DB_TESTS(ServicosLinha);
