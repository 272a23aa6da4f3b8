// The demonstration database on both databases: documented ids, books that balance, daily
// balances that agree with the items, year-end closings, the closed closing's e-LALUR/e-LACS,
// the catalogues, determinism and the refusal to overwrite data.
#include "support/TestDb.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Demo.h"
#include "platform/hostdb/Routines.h"

#include <QProcess>
#include <map>

using db::Query;
using testsupport::TestDb;

namespace {

// One demonstration database per backend, built once for the whole suite.
std::map<db::Kind, std::unique_ptr<TestDb>>& built()
{
    static std::map<db::Kind, std::unique_ptr<TestDb>> dbs;
    return dbs;
}

double number(const QString& sql, const QMap<QString, QVariant>& params = {})
{
    return Query::scalar(sql, params).toDouble();
}

} // namespace

class DemoTest : public ::testing::TestWithParam<db::Kind> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Kind::PostgreSQL && !testsupport::postgresAvailable())
            GTEST_SKIP() << "APURACAO_TEST_PG is not set";
        auto& db = built()[GetParam()];
        if (!db) {
            db = std::make_unique<TestDb>(GetParam(), false);
            summary() = hostdb::buildDemo(db->conn());
        }
        db::Connection::dataBase().adopt(QSqlDatabase::database(db->connectionName()));
    }
    static void TearDownTestSuite() { built().clear(); }
    static hostdb::DemoSummary& summary()
    {
        static hostdb::DemoSummary s;
        return s;
    }
    db::Connection& conn() { return db::Connection::dataBase(); }
};

TEST_P(DemoTest, CompaniesBranchesAndClosingsHaveTheDocumentedIds)
{
    using namespace hostdb::demo;
    Query f("SELECT ID_FILIAL, CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL, COLIGADA, ATIVO FROM FILIAL ORDER BY ID_FILIAL");
    f.exec();
    const int expected[][5] = {{FilialAtiva, EmpresaIndustria, EmpresaFilial, 0, 1},
                               {FilialColigada, EmpresaIndustria, EmpresaColigada, 1, 1},
                               {FilialInativa, EmpresaIndustria, EmpresaFilialInativa, 0, 0}};
    for (const auto& row : expected) {
        ASSERT_TRUE(f.next());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(f.value(i).toInt(), row[i]) << "FILIAL " << row[0] << " column " << i;
    }
    EXPECT_FALSE(f.next());  // scale 1: no further branches
    f.close();
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMPRESA"), 6);
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMPRESA E JOIN CEP P ON P.CEP = E.CEP JOIN CIDADE C ON C.ID_CIDADE = "
                     "P.CODIGO_CIDADE"), 6);

    struct Closing {
        int id, empresa, ano;
        bool fechada;
        int consolidada;
    };
    for (const Closing& a : {Closing{ApuracaoFechada2022, EmpresaIndustria, 2022, true, 0},
                             Closing{ApuracaoAberta2023, EmpresaIndustria, 2023, false, 0},
                             Closing{ApuracaoConsolidada2022, EmpresaServicos, 2022, true, 1}}) {
        Query q("SELECT CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL, DATA_FECHAMENTO, USUARIO_FECHAMENTO, "
                "ESCRITURACAO_CONSOLIDADA, ECF_CONTADOR_NOME FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID");
        q.bind("ID", a.id);
        ASSERT_TRUE(q.open()) << a.id;
        EXPECT_EQ(q.value("CODIGO_EMPRESA").toInt(), a.empresa);
        EXPECT_EQ(q.value("DATA_INICIAL").toDate(), QDate(a.ano, 1, 1));
        EXPECT_EQ(q.value("DATA_FINAL").toDate(), QDate(a.ano, 12, 31));
        EXPECT_EQ(!q.value("DATA_FECHAMENTO").isNull() && !q.value("USUARIO_FECHAMENTO").isNull(), a.fechada);
        EXPECT_EQ(q.value("ESCRITURACAO_CONSOLIDADA").toInt(), a.consolidada);
    }
    EXPECT_EQ(hostdb::Routines::call("PKG_APURACAO_CONTABIL.BUSCAVERSAOECD", {QDate(2022, 1, 1)}).toString(), "9.00");
    EXPECT_EQ(hostdb::Routines::call("PKG_APURACAO_CONTABIL.BUSCAVERSAOECF", {QDate(2022, 1, 1), 0}).toString(), "0009");
    // The consolidated book lists both companies and maps every analytic account of company 2.
    EXPECT_EQ(number("SELECT COUNT(*) FROM ECD_EMPRESA_CONSOLIDADA WHERE ID_APURACAO_CONTABIL = 3"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM ECD_CONTA_CONSOLIDADA M JOIN CONTA_CONTABIL A ON A.CODIGO_CONTA_CONTABIL = "
                     "M.CODIGO_CONTA_CONTABIL JOIN CONTA_CONTABIL B ON B.CODIGO_CONTA_CONTABIL = M.CONTA_CONSOLIDADA "
                     "WHERE A.CODIGO_EMPRESA = 2 AND B.CODIGO_EMPRESA = 1 AND A.CLASSIFICACAO = B.CLASSIFICACAO"),
              number("SELECT COUNT(*) FROM CONTA_CONTABIL C WHERE CODIGO_EMPRESA = 2 AND NOT EXISTS (SELECT 1 FROM "
                     "CONTA_CONTABIL F WHERE F.SEQUENCIAL_PAI = C.CODIGO_CONTA_CONTABIL)"));
    // The demonstration login may do everything; the session runs as it, on company 1.
    EXPECT_EQ(number("SELECT TODAS_EMPRESAS + 10 * NO_INSERT FROM USUARIO_PERMISSAO WHERE USUARIO = 'ORVEX'"), 1);
}

TEST_P(DemoTest, EveryEntryBalancesAndCarriesItsTotal)
{
    EXPECT_EQ(number("SELECT COUNT(*) FROM (SELECT I.ID_LANCAMENTO_CONTABIL, SUM(CASE WHEN I.TIPO = 'D' THEN I.VALOR "
                     "ELSE -I.VALOR END) AS DIF, SUM(CASE WHEN I.TIPO = 'D' THEN I.VALOR ELSE 0 END) AS DEB, "
                     "MAX(L.VALOR) AS TOTAL FROM ITEM_LANCAMENTO_CONTABIL I JOIN LANCAMENTO_CONTABIL L ON "
                     "L.ID_LANCAMENTO_CONTABIL = I.ID_LANCAMENTO_CONTABIL GROUP BY I.ID_LANCAMENTO_CONTABIL) X "
                     "WHERE ABS(DIF) > 0.001 OR ABS(DEB - TOTAL) > 0.001"),
              0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM LANCAMENTO_CONTABIL L WHERE NOT EXISTS (SELECT 1 FROM "
                     "ITEM_LANCAMENTO_CONTABIL I WHERE I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL)"),
              0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM ITEM_LANCAMENTO_CONTABIL"), double(summary().itens));
    // Several thousand items a year for the big company, on accounts of its own chart.
    for (int ano : {2021, 2022, 2023}) {
        const double itens = number("SELECT COUNT(*) FROM ITEM_LANCAMENTO_CONTABIL I JOIN LANCAMENTO_CONTABIL L ON "
                                    "L.ID_LANCAMENTO_CONTABIL = I.ID_LANCAMENTO_CONTABIL WHERE L.CODIGO_EMPRESA = 1 "
                                    "AND L.DATA BETWEEN :I AND :F",
                                    {{"I", QDate(ano, 1, 1)}, {"F", QDate(ano, 12, 31)}});
        EXPECT_GT(itens, 5000) << ano;
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM ITEM_LANCAMENTO_CONTABIL I JOIN LANCAMENTO_CONTABIL L ON "
                     "L.ID_LANCAMENTO_CONTABIL = I.ID_LANCAMENTO_CONTABIL JOIN CONTA_CONTABIL C ON "
                     "C.CODIGO_CONTA_CONTABIL = I.CODIGO_CONTA_CONTABIL WHERE C.CODIGO_EMPRESA <> L.CODIGO_EMPRESA"),
              0);
    // Items post on analytic accounts only.
    EXPECT_EQ(number("SELECT COUNT(*) FROM ITEM_LANCAMENTO_CONTABIL I WHERE EXISTS (SELECT 1 FROM CONTA_CONTABIL F "
                     "WHERE F.SEQUENCIAL_PAI = I.CODIGO_CONTA_CONTABIL)"),
              0);
}

TEST_P(DemoTest, DailyBalancesAgreeWithTheItems)
{
    const QString perDay =
        "SELECT I.CODIGO_CONTA_CONTABIL AS CONTA, L.DATA AS DIA, COALESCE(I.ID_FILIAL, 0) AS FILIAL, "
        "SUM(CASE WHEN I.TIPO = 'D' THEN I.VALOR ELSE 0 END) AS DEB, SUM(CASE WHEN I.TIPO = 'C' THEN I.VALOR ELSE 0 END) "
        "AS CRED FROM ITEM_LANCAMENTO_CONTABIL I JOIN LANCAMENTO_CONTABIL L ON L.ID_LANCAMENTO_CONTABIL = "
        "I.ID_LANCAMENTO_CONTABIL GROUP BY I.CODIGO_CONTA_CONTABIL, L.DATA, COALESCE(I.ID_FILIAL, 0)";
    EXPECT_EQ(number("SELECT COUNT(*) FROM (" + perDay + ") X"), number("SELECT COUNT(*) FROM SALDO_CONTA"));
    EXPECT_EQ(number("SELECT COUNT(*) FROM (" + perDay + ") X LEFT JOIN SALDO_CONTA S ON S.CODIGO_CONTA_CONTABIL = "
                     "X.CONTA AND S.DATA = X.DIA AND COALESCE(S.ID_FILIAL, 0) = X.FILIAL WHERE S.CODIGO_CONTA_CONTABIL "
                     "IS NULL OR ABS(S.TOTAL_DEBITO - X.DEB) > 0.001 OR ABS(S.TOTAL_CREDITO - X.CRED) > 0.001"),
              0);
    // The head office is written as a null branch, and the inactive branch moved only in 2021.
    EXPECT_EQ(number("SELECT COUNT(*) FROM SALDO_CONTA WHERE ID_FILIAL = 0"), 0);
    EXPECT_GT(number("SELECT COUNT(*) FROM SALDO_CONTA WHERE ID_FILIAL IS NULL"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM SALDO_CONTA WHERE ID_FILIAL = 3 AND DATA > :D", {{"D", QDate(2021, 12, 31)}}), 0);
}

TEST_P(DemoTest, YearEndClosingsZeroTheResultAccountsOfEveryBranch)
{
    double encerramentos = 0;
    for (int ano = 2012; ano <= 2023; ++ano) {
        EXPECT_EQ(number("SELECT COUNT(*) FROM (SELECT I.CODIGO_CONTA_CONTABIL, COALESCE(I.ID_FILIAL, 0) AS F, "
                         "SUM(CASE WHEN I.TIPO = 'D' THEN I.VALOR ELSE -I.VALOR END) AS S FROM ITEM_LANCAMENTO_CONTABIL I "
                         "JOIN LANCAMENTO_CONTABIL L ON L.ID_LANCAMENTO_CONTABIL = I.ID_LANCAMENTO_CONTABIL JOIN "
                         "CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = I.CODIGO_CONTA_CONTABIL WHERE C.GRUPO_CONTAS = 4 "
                         "AND L.DATA BETWEEN :I AND :F GROUP BY I.CODIGO_CONTA_CONTABIL, COALESCE(I.ID_FILIAL, 0)) X "
                         "WHERE ABS(S) > 0.001",
                         {{"I", QDate(ano, 1, 1)}, {"F", QDate(ano, 12, 31)}}),
                  0)
            << ano;
        // One fiscal year per company with books that year (companies 1 and 2 from 2021, company 6
        // up to 2021), closed on 31 December by a head-office closing entry.
        const int empresas = (ano >= 2021 ? 2 : 0) + (ano <= 2021 ? 1 : 0);
        EXPECT_EQ(number("SELECT COUNT(*) FROM CONFIGURACAO_EXERCICIO C JOIN ENCERRAMENTO_EXERCICIO E ON "
                         "E.ID_CONFIGURACAO_EXERCICIO = C.ID_CONFIGURACAO_EXERCICIO JOIN LANCAMENTO_CONTABIL L ON "
                         "L.ID_LANCAMENTO_CONTABIL = E.ID_LANCAMENTO_CONTABIL WHERE E.DATA_BASE = :F AND L.DATA = :F "
                         "AND L.ORIGEM = 9 AND L.CODIGO_EMPRESA = C.CODIGO_EMPRESA AND C.CONTADOR_NOME IS NOT NULL "
                         "AND C.DIRETOR_NOME IS NOT NULL AND C.DATA_INICIO = :I AND C.DATA_FINAL = :F",
                         {{"I", QDate(ano, 1, 1)}, {"F", QDate(ano, 12, 31)}}),
                  empresas)
            << ano;
        encerramentos += number("SELECT COUNT(*) FROM LANCAMENTO_CONTABIL WHERE ORIGEM = 9 AND DATA = :F",
                                {{"F", QDate(ano, 12, 31)}});
    }
    // Closing entries are dated 31 December only.
    EXPECT_EQ(number("SELECT COUNT(*) FROM LANCAMENTO_CONTABIL WHERE ORIGEM = 9"), encerramentos);
}

// Company 6 has one closed closing per earlier SPED layout, each with a small book of its own year
// (the same at every scale), its fiscal year, settings, signatories and e-LALUR / e-LACS rows; the
// version routines give each its year's layout.
TEST_P(DemoTest, EarlierYearsHaveOneClosedClosingPerLayout)
{
    using namespace hostdb::demo;
    struct Caso {
        int ano;
        const char* ecd;
        const char* ecf;  // empty: before the ECF
    };
    const Caso casos[] = {{2012, "1.00", ""},      {2014, "3.00", "0001"}, {2015, "4.00", "0002"},
                          {2016, "5.00", "0003"},  {2017, "6.00", "0004"}, {2018, "7.00", "0005"},
                          {2019, "8.00", "0006"},  {2020, "9.00", "0007"}, {2021, "9.00", "0008"}};
    ASSERT_EQ(std::size(casos), std::size(AnosConsultoria));
    QSet<int> ids = {ApuracaoFechada2022, ApuracaoAberta2023, ApuracaoConsolidada2022};
    for (const Caso& c : casos) {
        const int id = apuracaoConsultoria(c.ano);
        EXPECT_FALSE(ids.contains(id)) << c.ano;
        ids.insert(id);
        Query q("SELECT CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL, DATA_FECHAMENTO, USUARIO_FECHAMENTO, "
                "ECF_CONTADOR_NOME, ECF_PROCURADOR_NOME, ECF_FORMA_TRIBUTACAO, ECF_FORMA_TRIB_PER "
                "FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID");
        q.bind("ID", id);
        ASSERT_TRUE(q.open()) << c.ano;
        EXPECT_EQ(q.value("CODIGO_EMPRESA").toInt(), EmpresaConsultoria);
        const QDate ini = q.value("DATA_INICIAL").toDate(), fim = q.value("DATA_FINAL").toDate();
        EXPECT_EQ(ini, QDate(c.ano, 1, 1));
        EXPECT_EQ(fim, QDate(c.ano, 12, 31));
        EXPECT_FALSE(q.value("DATA_FECHAMENTO").isNull() || q.value("USUARIO_FECHAMENTO").isNull()) << c.ano;
        EXPECT_FALSE(q.value("ECF_CONTADOR_NOME").isNull() || q.value("ECF_PROCURADOR_NOME").isNull()) << c.ano;
        EXPECT_EQ(q.value("ECF_FORMA_TRIB_PER").toString(), "R");
        EXPECT_EQ(hostdb::Routines::call("PKG_APURACAO_CONTABIL.BUSCAVERSAOECD", {ini}).toString(), c.ecd) << c.ano;
        if (*c.ecf) {
            EXPECT_EQ(hostdb::Routines::call("PKG_APURACAO_CONTABIL.BUSCAVERSAOECF", {ini, 0}).toString(), c.ecf)
                << c.ano;
        }
        const QMap<QString, QVariant> ano = {{"E", EmpresaConsultoria}, {"I", ini}, {"F", fim}, {"ID", id}};
        // A small book: an entry or two a business day, closing entries on 31 December.
        const double lancamentos = number("SELECT COUNT(*) FROM LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :E "
                                          "AND DATA BETWEEN :I AND :F", ano);
        EXPECT_GT(lancamentos, 250) << c.ano;
        EXPECT_LT(lancamentos, 600) << c.ano;
        EXPECT_GT(number("SELECT COUNT(*) FROM LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :E AND ORIGEM = 9 AND "
                         "DATA = :F", ano), 0) << c.ano;
        EXPECT_GT(number("SELECT COUNT(*) FROM SALDO_CONTA S JOIN CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = "
                         "S.CODIGO_CONTA_CONTABIL WHERE C.CODIGO_EMPRESA = :E AND S.DATA BETWEEN :I AND :F", ano), 0)
            << c.ano;
        EXPECT_EQ(number("SELECT COUNT(*) FROM CONFIGURACAO_EXERCICIO WHERE CODIGO_EMPRESA = :E AND DATA_INICIO = :I "
                         "AND DATA_FINAL = :F AND CONTADOR_CPF IS NOT NULL AND CONTADOR_CRC IS NOT NULL AND "
                         "DIRETOR_NOME IS NOT NULL", ano), 1) << c.ano;
        // The Part B accounts of both taxes, and one row per IRPJ / CSLL line in force in the year.
        EXPECT_EQ(number("SELECT COUNT(*) FROM APURACAO_LALUR_CONTAS_PARTEB WHERE ID_APURACAO_CONTABIL = :ID", ano), 3);
        for (const auto& [rows, catalogue] : {std::pair{"APURACAO_LALUR", "TIPO_LANCAMENTO_LALUR"},
                                              std::pair{"APURACAO_LACS", "TIPO_LANCAMENTO_LACS"}})
            EXPECT_EQ(number(QString("SELECT COUNT(*) FROM %1 WHERE ID_APURACAO_CONTABIL = :ID AND DATA_INICIAL = :I "
                                     "AND DATA_FINAL = :F").arg(rows), ano),
                      number(QString("SELECT COUNT(*) FROM %1 WHERE DATA_INICIO_VALIDADE <= :F AND "
                                     "(DATA_FIM_VALIDADE IS NULL OR DATA_FIM_VALIDADE >= :I)").arg(catalogue), ano))
                << rows << " " << c.ano;
        EXPECT_EQ(number("SELECT COUNT(*) FROM APURACAO_L210 WHERE ID_APURACAO_CONTABIL = :ID", ano), 0) << c.ano;
    }
    // The e-LALUR of a year with the whole catalogue carries its fines account and Part B offset.
    EXPECT_EQ(number("SELECT COUNT(*) FROM APURACAO_LALUR_CONTAS C JOIN APURACAO_LALUR L ON L.ID_APURACAO_LALUR = "
                     "C.ID_APURACAO_LALUR WHERE L.ID_APURACAO_CONTABIL = :ID", {{"ID", apuracaoConsultoria(2021)}}),
              1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM APURACAO_LACS_LANC_PARTEB P JOIN APURACAO_LACS L ON L.ID_APURACAO_LACS = "
                     "P.ID_APURACAO_LACS WHERE L.ID_APURACAO_CONTABIL = :ID", {{"ID", apuracaoConsultoria(2021)}}),
              1);
    EXPECT_EQ(apuracaoConsultoria(2013), 0);
}

TEST_P(DemoTest, ChartIsMappedToTheReferentialChart)
{
    // Five levels, about 150 accounts per company at scale 1.
    EXPECT_EQ(number("SELECT MAX(LENGTH(CLASSIFICACAO) - LENGTH(REPLACE(CLASSIFICACAO, '.', ''))) FROM CONTA_CONTABIL"), 4);
    const double contas = number("SELECT COUNT(*) FROM CONTA_CONTABIL WHERE CODIGO_EMPRESA = 1");
    EXPECT_GE(contas, 140);
    EXPECT_LE(contas, 200);
    // Every analytic result account maps to an analytic L300A account; assets and current
    // liabilities to L100A accounts.
    EXPECT_EQ(number("SELECT COUNT(*) FROM CONTA_CONTABIL C WHERE (C.GRUPO_CONTAS IN (1, 4) OR C.CLASSIFICACAO LIKE "
                     "'2.1%') AND NOT EXISTS (SELECT 1 FROM CONTA_CONTABIL F WHERE F.SEQUENCIAL_PAI = "
                     "C.CODIGO_CONTA_CONTABIL) AND NOT EXISTS (SELECT 1 FROM CONTA_CONTABIL_REFERENCIAL R JOIN "
                     "PLANO_CONTAS_REFERENCIAL P ON P.ID_PLANO_CONTAS_REFERENCIAL = R.ID_PLANO_CONTAS_REFERENCIAL WHERE "
                     "R.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL AND P.TIPO = 'A' AND R.ANO_FIM IS NULL AND "
                     "P.CODIGO LIKE CASE WHEN C.GRUPO_CONTAS = 4 THEN '3%' ELSE SUBSTR(C.CLASSIFICACAO, 1, 1) || '%' END)"),
              0);
    // Items of the view carry the referential code of their account.
    EXPECT_GT(number("SELECT COUNT(*) FROM V_LANCAMENTO_CONTABIL WHERE CONTA_REFERENCIAL LIKE '3.01%'"), 0);
}

TEST_P(DemoTest, ClosedClosingCarriesTheElalurAndElacs)
{
    // Every IRPJ / CSLL line in force in 2022 has its row for the annual period.
    for (const auto& [rows, catalogue] : {std::pair{"APURACAO_LALUR", "TIPO_LANCAMENTO_LALUR"},
                                          std::pair{"APURACAO_LACS", "TIPO_LANCAMENTO_LACS"}}) {
        EXPECT_EQ(number(QString("SELECT COUNT(*) FROM %1 WHERE ID_APURACAO_CONTABIL = 1 AND DATA_INICIAL = :I AND "
                                 "DATA_FINAL = :F").arg(rows),
                         {{"I", QDate(2022, 1, 1)}, {"F", QDate(2022, 12, 31)}}),
                  number(QString("SELECT COUNT(*) FROM %1 WHERE DATA_INICIO_VALIDADE <= :F").arg(catalogue),
                         {{"F", QDate(2022, 12, 31)}}))
            << rows;
    }
    auto valor = [](const char* table, const char* code) {
        return number(QString("SELECT A.VALOR FROM %1 A JOIN TIPO_LANCAMENTO_%2 T ON T.ID_TIPO_LANCAMENTO_%2 = "
                              "A.ID_TIPO_LANCAMENTO_%2 WHERE A.ID_APURACAO_CONTABIL = 1 AND T.CODIGO_LANCAMENTO = :C")
                          .arg(table, QString(table).mid(9)),
                      {{"C", code}});
    };
    for (const char* t : {"APURACAO_LALUR", "APURACAO_LACS"}) {
        EXPECT_GT(valor(t, "2"), 0) << t;
        EXPECT_NEAR(valor(t, "169"), valor(t, "2") + valor(t, "93") - valor(t, "168"), 0.005) << t;
        EXPECT_NEAR(valor(t, "175"), valor(t, "171") - valor(t, "173") - valor(t, "174"), 0.005) << t;
        EXPECT_GT(valor(t, "173"), 0) << t;
    }
    EXPECT_NEAR(valor("APURACAO_LALUR", "93"), valor("APURACAO_LALUR", "9") + valor("APURACAO_LALUR", "8.60"), 0.005);

    // The fines line: its account's value is the sum of the fines items of the entries attached.
    const QString daApuracao1 = " JOIN APURACAO_LALUR A ON A.ID_APURACAO_LALUR = C.ID_APURACAO_LALUR AND "
                                "A.ID_APURACAO_CONTABIL = 1";
    EXPECT_NEAR(number("SELECT SUM(I.VALOR) FROM APURACAO_LALUR_CONTAS C JOIN APURACAO_LALUR_LANCAMENTOS N ON "
                       "N.ID_APURACAO_LALUR_CONTAS = C.ID_APURACAO_LALUR_CONTAS JOIN ITEM_LANCAMENTO_CONTABIL I ON "
                       "I.ID_LANCAMENTO_CONTABIL = N.NUMERO_LANCAMENTO AND I.CODIGO_CONTA_CONTABIL = "
                       "C.CODIGO_CONTA_CONTABIL" + daApuracao1),
                number("SELECT C.VALOR FROM APURACAO_LALUR_CONTAS C" + daApuracao1), 0.005);
    EXPECT_GT(number("SELECT COUNT(*) FROM APURACAO_LACS_LANCAMENTOS N JOIN APURACAO_LACS_CONTAS C ON "
                     "C.ID_APURACAO_LACS_CONTAS = N.ID_APURACAO_LACS_CONTAS JOIN APURACAO_LACS A ON "
                     "A.ID_APURACAO_LACS = C.ID_APURACAO_LACS AND A.ID_APURACAO_CONTABIL = 1"), 0);
    // Part B: accounts of both taxes with a standard code; the offsets post on line 173.
    EXPECT_EQ(number("SELECT COUNT(*) FROM APURACAO_LALUR_CONTAS_PARTEB P JOIN APURACAO_LALUR_TABELA_RFB T ON "
                     "T.ID_APURACAO_LALUR_TABELA_RFB = P.ID_APURACAO_LALUR_TABELA_RFB WHERE P.ID_APURACAO_CONTABIL = 1"), 3);
    EXPECT_NEAR(number("SELECT P.VALOR FROM APURACAO_LALUR_LANC_PARTEB P JOIN APURACAO_LALUR A ON "
                       "A.ID_APURACAO_LALUR = P.ID_APURACAO_LALUR WHERE A.ID_APURACAO_CONTABIL = 1"),
                valor("APURACAO_LALUR", "173"), 0.005);
    EXPECT_NEAR(number("SELECT P.VALOR FROM APURACAO_LACS_LANC_PARTEB P JOIN APURACAO_LACS A ON "
                       "A.ID_APURACAO_LACS = P.ID_APURACAO_LACS WHERE A.ID_APURACAO_CONTABIL = 1"),
                valor("APURACAO_LACS", "173"), 0.005);
    // L210 totals follow their formulas.
    auto w = [](const char* code) {
        return number("SELECT COALESCE(SUM(A.VALOR), 0) FROM APURACAO_L210 A JOIN TIPO_LANCAMENTO_L210 T ON "
                      "T.ID_TIPO_LANCAMENTO_L210 = A.ID_TIPO_LANCAMENTO_L210 WHERE T.CODIGO_LANCAMENTO = :C",
                      {{"C", code}});
    };
    EXPECT_NEAR(w("31"), w("2") + w("3") + w("11") - w("30"), 0.005);
    EXPECT_NEAR(w("99"), w("69") + w("98"), 0.005);
    EXPECT_GT(w("99"), 0);
    // The extemporaneous entry is of the year before.
    EXPECT_EQ(Query::scalar("SELECT L.DATA FROM LANCAMENTO_EXTEMPORANEO X JOIN LANCAMENTO_CONTABIL L ON "
                            "L.ID_LANCAMENTO_CONTABIL = X.ID_LANCAMENTO_CONTABIL WHERE X.ID_APURACAO_CONTABIL = 1")
                  .toDate().year(),
              2021);
}

// The extemporaneous entry is the first regular entry of December 2021 whose items all post to
// balance-sheet accounts, at any scale: a result account may not take an extemporaneous entry.
// (At scale 5 the first entry of the month credits a revenue account.)
TEST_P(DemoTest, ExtemporaneousEntryPostsToBalanceSheetAccountsOnly)
{
    const QString registered = "SELECT X.ID_LANCAMENTO_CONTABIL FROM LANCAMENTO_EXTEMPORANEO X";
    const QString resultItems = "SELECT COUNT(*) FROM ITEM_LANCAMENTO_CONTABIL I JOIN CONTA_CONTABIL C ON "
                                "C.CODIGO_CONTA_CONTABIL = I.CODIGO_CONTA_CONTABIL WHERE C.GRUPO_CONTAS > 3 AND "
                                "I.ID_LANCAMENTO_CONTABIL IN (" + registered + ")";
    // The earlier regular entries of the month, each with an item on a result account.
    const QString earlier = "SELECT COUNT(*) FROM LANCAMENTO_CONTABIL L WHERE L.CODIGO_EMPRESA = 1 AND L.ORIGEM = 0 AND "
                            "L.DATA >= :I AND L.ID_LANCAMENTO_CONTABIL < (" + registered + ") AND NOT EXISTS (SELECT 1 "
                            "FROM ITEM_LANCAMENTO_CONTABIL I JOIN CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = "
                            "I.CODIGO_CONTA_CONTABIL WHERE I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL AND "
                            "C.GRUPO_CONTAS > 3)";
    auto check = [&](const char* scale) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(number("SELECT COUNT(*) FROM LANCAMENTO_EXTEMPORANEO"), 1);
        EXPECT_EQ(number(resultItems), 0);
        EXPECT_EQ(number(earlier, {{"I", QDate(2021, 12, 1)}}), 0);
        EXPECT_EQ(Query::scalar("SELECT DATA FROM LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = (" + registered + ")")
                      .toDate()
                      .toString("MM/yyyy"),
                  "12/2021");
    };
    check("escala 1");
    TestDb larger(GetParam(), false);
    hostdb::DemoOptions options;
    options.escala = 5;
    hostdb::buildDemo(larger.conn(), options);
    check("escala 5");
}

TEST_P(DemoTest, CataloguesAreLoaded)
{
    EXPECT_EQ(number("SELECT COUNT(*) FROM TIPO_LANCAMENTO_LALUR"), 726);
    EXPECT_EQ(number("SELECT COUNT(*) FROM TIPO_LANCAMENTO_LACS"), 657);  // line 13 published twice, kept once
    EXPECT_EQ(number("SELECT COUNT(*) FROM TIPO_LANCAMENTO_L210"), 102);
    EXPECT_EQ(number("SELECT COUNT(*) FROM APURACAO_LALUR_TABELA_RFB"), 126);
    EXPECT_EQ(number("SELECT COUNT(*) FROM PLANO_CONTAS_REFERENCIAL"), 278);
    EXPECT_EQ(number("SELECT COUNT(*) FROM V_ECF_COD_QUALIFICACAO WHERE CODIGO IN ('900', '910', '920', '203')"), 4);
    Query q("SELECT DESCRICAO, DESCRICAO_VERSAO_0007 FROM V_ECF_IND_SITUACAO_ESPECIAL WHERE CODIGO = '7'");
    ASSERT_TRUE(q.open());
    EXPECT_EQ(q.value(0).toString(), "Transformação");
    EXPECT_EQ(q.value(1).toString(), "Mudança de Qualificação da Pessoa Jurídica");
    q.close();
    EXPECT_EQ(number("SELECT COUNT(*) FROM V_ECF_IND_INICIO_PERIODO"), 5);  // codes 5-7 await the validator
    EXPECT_EQ(number("SELECT COUNT(*) FROM ESTADO WHERE UF <> 'EX'"), 27);
}

TEST_P(DemoTest, ExistingDataIsRefusedUnlessRecreated)
{
    const double entries = number("SELECT COUNT(*) FROM LANCAMENTO_CONTABIL");
    const double total = number("SELECT SUM(VALOR) FROM LANCAMENTO_CONTABIL");
    try {
        hostdb::buildDemo(conn());
        FAIL() << "a second demo was built over the first";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains("--recriar")) << e.message().toStdString();
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM LANCAMENTO_CONTABIL"), entries);

    hostdb::DemoOptions recreate;
    recreate.recriar = true;
    const hostdb::DemoSummary again = hostdb::buildDemo(conn(), recreate);
    // The same database again: the generator is deterministic.
    EXPECT_EQ(double(again.lancamentos), entries);
    EXPECT_NEAR(number("SELECT SUM(VALOR) FROM LANCAMENTO_CONTABIL"), total, 0.01);
    EXPECT_EQ(number("SELECT COUNT(*) FROM APURACAO_CONTABIL"), 12);  // closings 1 to 3 and the earlier years 4 to 12
}

APURACAO_DB_TESTS(DemoTest);

// The command line: a database that cannot be opened and a bad scale end with one sentence.
TEST(DemoCommand, BadArgumentsEndWithOneSentenceAndStatusOne)
{
    const QString program = QString(APURACAO_BINARY_DIR) + "/apuracao";
    struct Case {
        QStringList args;
        const char* words;
    };
    const Case cases[] = {
        {{"demo", "--db", "/nao/existe/pasta/demo.db"}, "não existe"},
        {{"demo", "--db", "/tmp/x.db", "--escala", "zero"}, "--escala"},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(program, c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1) << c.args.join(' ').toStdString();
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.words))) << err.toStdString();
        EXPECT_FALSE(err.contains('\n')) << err.toStdString();
    }
}

TEST(DemoCommand, SecondRunIsRefusedAndRecreatingWorks)
{
    const QString program = QString(APURACAO_BINARY_DIR) + "/apuracao";
    QTemporaryDir dir;
    const QString db = dir.filePath("demo.db");
    auto run = [&](QStringList extra) {
        QProcess p;
        p.start(program, QStringList{"demo", "--db", db} + extra);
        EXPECT_TRUE(p.waitForFinished(120000));
        return std::pair{p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()).trimmed()};
    };
    EXPECT_EQ(run({}).first, 0);
    const auto [status, err] = run({});
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(err.contains("--recriar")) << err.toStdString();
    EXPECT_EQ(run({"--recriar"}).first, 0);
}
