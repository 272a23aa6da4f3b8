// The preparation of a closing's consolidation rows (GERAEMPRESACONSOLIDADA) and their copy into
// a new closing (GERANOVOREGISTRO), on both databases.
#include "support/TestDb.h"

#include "consolidation/Consolidacao.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Routines.h"

#include <QDate>

using db::Query;
using testsupport::DbTest;

namespace {

const QDate Ini21(2021, 1, 1), Fim21(2021, 12, 31), Ini22(2022, 1, 1), Fim22(2022, 12, 31);

class ConsolidacaoTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        for (int e : {1, 2, 5})
            Query::run("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:E, :N)",
                       {{"E", e}, {"N", QString("EMPRESA %1").arg(e)}});
        apuracao(10, Ini21, Fim21);
        apuracao(11, Ini22, Fim22);
    }
    void apuracao(int id, const QDate& ini, const QDate& fim)
    {
        Query::run("INSERT INTO APURACAO_CONTABIL (ID_APURACAO_CONTABIL, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL,\n"
                   "       ESCRITURACAO_CONSOLIDADA) VALUES (:ID, 1, :I, :F, 1)",
                   {{"ID", id}, {"I", ini}, {"F", fim}});
    }
    void empresa(int chave, int apuracao, int empresa, double participacao, const QDate& ini, const QDate& fim)
    {
        // Rows typed in by hand take keys far above the sequence's.
        Query::run("INSERT INTO ECD_EMPRESA_CONSOLIDADA (ID_ECD_EMPRESA_CONSOLIDADA, ID_APURACAO_CONTABIL,\n"
                   "       CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL, PARTICIPACAO, PERCENTUAL_CONSOLIDACAO)\n"
                   "VALUES (:K, :A, :E, :I, :F, :P, :P)",
                   {{"K", 9000 + chave}, {"A", apuracao}, {"E", empresa}, {"I", ini}, {"F", fim}, {"P", participacao}});
    }
    void mapa(int chave, int apuracao, int conta, int empresa, int consolidada)
    {
        Query::run("INSERT INTO ECD_CONTA_CONSOLIDADA (ID_ECD_CONTA_CONSOLIDADA, ID_APURACAO_CONTABIL,\n"
                   "       CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA_CONSOLIDADA) VALUES (:K, :A, :C, :E, :M)",
                   {{"K", 9000 + chave}, {"A", apuracao}, {"C", conta}, {"E", empresa}, {"M", consolidada}});
    }
    // "empresa:participacao:inicio:fim" per row, ordered by company.
    QStringList empresas(int apuracao)
    {
        Query q("SELECT CODIGO_EMPRESA, PARTICIPACAO, DATA_INICIAL, DATA_FINAL FROM ECD_EMPRESA_CONSOLIDADA\n"
                " WHERE ID_APURACAO_CONTABIL = :A ORDER BY CODIGO_EMPRESA");
        q.bind("A", apuracao);
        q.exec();
        QStringList out;
        while (q.next())
            out << QString("%1:%2:%3:%4").arg(q.value(0).toInt()).arg(q.value(1).toDouble())
                       .arg(q.value(2).toDate().toString("yyyyMMdd"), q.value(3).toDate().toString("yyyyMMdd"));
        return out;
    }
    QStringList mapas(int apuracao)
    {
        Query q("SELECT CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA_CONSOLIDADA FROM ECD_CONTA_CONSOLIDADA\n"
                " WHERE ID_APURACAO_CONTABIL = :A ORDER BY CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA");
        q.bind("A", apuracao);
        q.exec();
        QStringList out;
        while (q.next())
            out << QString("%1>%2:%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
        return out;
    }
    int eliminados(int apuracao)
    {
        return Query::scalar("SELECT COUNT(*) FROM ECD_VALOR_ELIMINADO WHERE ID_APURACAO_CONTABIL = :A",
                             {{"A", apuracao}}).toInt();
    }
};

TEST_P(ConsolidacaoTest, PreparingRegistersTheConsolidatingCompanyOnceOverThePeriod)
{
    empresa(1, 10, 2, 60, Ini21, QDate(2021, 6, 30));
    mapa(1, 10, 100, 2, 200);
    mapa(2, 10, 100, 1, 100);   // a mapping to the closing's own company has no place
    consolidacao::GeraEmpresaConsolidada(10, 1, Ini21, Fim21);
    consolidacao::GeraEmpresaConsolidada(10, 1, Ini21, Fim21);
    EXPECT_EQ(empresas(10), QStringList({"1:100:20210101:20211231", "2:60:20210101:20210630"}));
    EXPECT_EQ(mapas(10), QStringList({"100>2:200"}));
    EXPECT_EQ(consolidacao::QuantidadeEmpresasConsolidadas(10), 2);
    EXPECT_FALSE(conn().inTransaction());
    // A changed period moves the own company's row with it.
    consolidacao::GeraEmpresaConsolidada(10, 1, Ini21, QDate(2021, 9, 30));
    EXPECT_EQ(empresas(10).first(), "1:100:20210101:20210930");
}

TEST_P(ConsolidacaoTest, ANewClosingTakesCompaniesAndMappingOfTheLastOneOverItsOwnPeriod)
{
    empresa(1, 10, 1, 100, Ini21, Fim21);
    empresa(2, 10, 2, 60, Ini21, QDate(2021, 6, 30));
    empresa(3, 10, 5, 35.5, QDate(2021, 3, 1), Fim21);
    mapa(1, 10, 100, 2, 200);
    mapa(2, 10, 101, 5, 501);
    Query::run("INSERT INTO ECD_VALOR_ELIMINADO (ID_ECD_VALOR_ELIMINADO, ID_APURACAO_CONTABIL, CODIGO_CONTA_CONTABIL,\n"
               "       EMPRESA_PARTICIPANTE, CONTRA_PARTIDA, VALOR, TIPO) VALUES (1, 10, 100, 2, 101, 500, 'D')");
    consolidacao::GeraNovoRegistro(10, 11, Ini22, Fim22);
    EXPECT_EQ(empresas(11), QStringList({"1:100:20220101:20221231", "2:60:20220101:20221231",
                                         "5:35.5:20220101:20221231"}));
    EXPECT_EQ(mapas(11), QStringList({"100>2:200", "101>5:501"}));
    EXPECT_EQ(eliminados(11), 0);   // amounts of a period stay with it
    // Run again (the tab shown twice): nothing doubles; the last closing is untouched.
    consolidacao::GeraNovoRegistro(10, 11, Ini22, Fim22);
    EXPECT_EQ(empresas(11).size(), 3);
    EXPECT_EQ(mapas(11).size(), 2);
    EXPECT_EQ(empresas(10).size(), 3);
    EXPECT_EQ(eliminados(10), 1);
    // Keys come from the sequences.
    EXPECT_GT(Query::scalar("SELECT MIN(ID_ECD_EMPRESA_CONSOLIDADA) FROM ECD_EMPRESA_CONSOLIDADA "
                            "WHERE ID_APURACAO_CONTABIL = 11").toInt(), 0);
}

TEST_P(ConsolidacaoTest, WithoutAnEarlierClosingOnlyTheOwnCompanyIsRegistered)
{
    consolidacao::GeraNovoRegistro(0, 11, Ini22, Fim22);
    EXPECT_EQ(empresas(11), QStringList({"1:100:20220101:20221231"}));
    EXPECT_TRUE(mapas(11).isEmpty());
}

TEST_P(ConsolidacaoTest, AFailureLeavesNothingHalfDone)
{
    empresa(1, 10, 2, 60, Ini21, Fim21);
    EXPECT_THROW(hostdb::Routines::call("PKG_APURACAO_CONTABIL.GERANOVOREGISTRO", {10, 11, QVariant(), Fim22}),
                 db::Error);
    EXPECT_THROW(consolidacao::GeraEmpresaConsolidada(10, 1, QDate(), Fim21), db::Error);
    EXPECT_TRUE(empresas(11).isEmpty());
    EXPECT_EQ(empresas(10).size(), 1);
    EXPECT_FALSE(conn().inTransaction());
}

APURACAO_DB_TESTS(ConsolidacaoTest);

} // namespace
