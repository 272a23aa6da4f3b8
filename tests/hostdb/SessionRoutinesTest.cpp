// The host's session routines as the module calls them, on both databases.
#include "support/TestDb.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Routines.h"
#include "platform/hostdb/Session.h"

#include <QDate>

using db::Query;
using hostdb::Routines;
using testsupport::DbTest;

namespace {
QVariant call(const QString& name, const QVariantList& args = {}) { return Routines::call(name, args); }

QString errorOf(const QString& sql)
{
    try {
        Query::run(sql);
    } catch (const db::Error& e) {
        return e.message();
    }
    ADD_FAILURE() << "no error for " << sql.toStdString();
    return {};
}
} // namespace

TEST(TaxNumbers, FormattingAndDigits)
{
    struct Case {
        const char* routine;
        QVariant in;
        QVariant out;
    };
    const Case cases[] = {
        {"ORVEX.FORMATA_CNPJ", "11222333000181", "11.222.333/0001-81"},
        {"ORVEX.FORMATA_CNPJ", "11.222.333/0001-81", "11.222.333/0001-81"},
        {"ORVEX.FORMATA_CNPJ", "1222333000181", "01.222.333/0001-81"},      // leading zero restored
        {"ORVEX.FORMATA_CNPJ", " 123456789012345 ", "123456789012345"},      // too long: as typed
        {"ORVEX.FORMATA_CNPJ", "", ""},
        {"ORVEX.FORMATA_CNPJ", QVariant(), QVariant()},
        {"ORVEX.FORMATA_CPF", "12345678909", "123.456.789-09"},
        {"ORVEX.FORMATA_CPF", "123.456.789-09", "123.456.789-09"},
        {"ORVEX.SO_NUMERO", "11.222-333/x 0", "112223330"},
        {"ORVEX.SO_NUMERO", "ISENTO", ""},
        {"ORVEX.SO_NUMERO", QVariant(), QVariant()},
    };
    for (const Case& c : cases) {
        const QVariant got = call(c.routine, {c.in});
        EXPECT_EQ(got.isNull(), c.out.isNull()) << c.routine << " " << c.in.toString().toStdString();
        EXPECT_EQ(got.toString(), c.out.toString()) << c.routine << " " << c.in.toString().toStdString();
    }
}

TEST(LayoutVersions, ByStartYearWithSpecialSituationAndEdges)
{
    struct Case {
        QDate start;
        int situation;  // -1: the ECD
        QVariant version;
    };
    const Case cases[] = {
        {QDate(2007, 1, 1), -1, "1.00"},  // the first layout served every year up to 2012
        {QDate(2012, 12, 31), -1, "1.00"}, {QDate(2013, 1, 1), -1, "2.00"}, {QDate(2019, 12, 31), -1, "8.00"},
        {QDate(2020, 1, 1), -1, "9.00"},   {QDate(2022, 1, 1), -1, "9.00"}, {QDate(2031, 6, 1), -1, "9.00"},
        {QDate(2013, 12, 31), 0, QVariant()}, {QDate(2014, 1, 1), 0, "0001"}, {QDate(2022, 1, 1), 0, "0009"},
        {QDate(2022, 12, 31), 0, "0009"},  {QDate(2023, 1, 1), 0, "0010"},  {QDate(2025, 3, 1), 0, "0012"},
        {QDate(2026, 1, 1), 0, QVariant()},   // no layout published for that year
        {QDate(2023, 1, 1), 9, "0009"},       // a special situation uses the layout of the year before
        {QDate(2026, 1, 1), 2, "0012"},       {QDate(2014, 5, 1), 1, QVariant()},
    };
    for (const Case& c : cases) {
        const QVariant got = c.situation < 0
            ? call("ORVEX_FIS.PKG_APURACAO_CONTABIL.BuscaVersaoECD", {c.start})
            : call("ORVEX_FIS.PKG_APURACAO_CONTABIL.BuscaVersaoECF", {c.start, c.situation});
        EXPECT_EQ(got.isNull(), c.version.isNull()) << c.start.toString().toStdString() << " " << c.situation;
        EXPECT_EQ(got.toString(), c.version.toString()) << c.start.toString().toStdString() << " " << c.situation;
    }
    // The date may also come as text, as a query parameter would; no date, no version.
    EXPECT_EQ(call("PKG_APURACAO_CONTABIL.BUSCAVERSAOECD", {"01/01/2016"}).toString(), "5.00");
    EXPECT_EQ(call("PKG_APURACAO_CONTABIL.BUSCAVERSAOECF", {"2021-01-01", 0}).toString(), "0008");
    EXPECT_TRUE(call("PKG_APURACAO_CONTABIL.BUSCAVERSAOECD", {QVariant()}).isNull());
}

TEST(ErrorWording, OtherTextsComeBackTrimmed)
{
    EXPECT_EQ(call("ORVEX.PKG_ERRO.MENSAGEM_ERRO", {"  Falha qualquer do sistema.\n"}).toString(),
              "Falha qualquer do sistema.");
    EXPECT_EQ(hostdb::errorWording("FOREIGN KEY constraint failed Unable to fetch row"),
              "Operação não permitida: o registro está relacionado a outro registro.");
    EXPECT_EQ(hostdb::errorWording("ERROR:  update or delete on table \"empresa\" violates foreign key constraint "
                                   "\"fk_x\" on table \"filial\"\nDETAIL: ..."),
              "Operação não permitida: o registro de EMPRESA está relacionado a registros de FILIAL.");
    EXPECT_EQ(hostdb::errorWording("CHECK constraint failed: CK_TIPO Unable to fetch row"),
              "O valor informado não atende à regra CK_TIPO.");
}

class SessionRoutinesTest : public DbTest {};

TEST_P(SessionRoutinesTest, CurrentCompanyIsKeptPerSession)
{
    EXPECT_EQ(call("ORVEX.PKG_ORVEX.GET_EMPRESA").toInt(), 1);  // a new session starts on company 1
    call("ORVEX.PKG_ORVEX.SET_EMPRESA", {5.0});
    EXPECT_EQ(call("ORVEX.PKG_ORVEX.GET_EMPRESA").toInt(), 5);
    EXPECT_EQ(hostdb::currentCompany(), 5);
    hostdb::setCurrentCompany(2);
    EXPECT_EQ(call("pkg_orvex.get_empresa").toInt(), 2);
    EXPECT_TRUE(call("ORVEX.SET_NLS_PARAMETERS").isNull());
}

TEST_P(SessionRoutinesTest, PermissionsFollowTheSessionUser)
{
    for (int code : {1, 2, 3})
        Query::run("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:C, 'E')", {{"C", code}});
    // Without a permission row everything is allowed.
    EXPECT_TRUE(call("ORVEX.PKG_ORVEX.GET_NO_INSERT").isNull());
    EXPECT_EQ(call("ORVEX.PERMISSAO_EMPRESA", {3.0}).toInt(), 1);
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM EMPRESAS_PERMITIDAS").toInt(), 3);

    const QString me = hostdb::sessionUser();
    hostdb::grantUser(me, false, {2}, true, false, true);
    hostdb::grantUser("OUTRO", true);
    EXPECT_EQ(call("ORVEX.PKG_ORVEX.GET_NO_INSERT").toInt(), 1);
    EXPECT_EQ(call("ORVEX.PKG_ORVEX.GET_NO_UPDATE").toInt(), 0);
    EXPECT_EQ(call("ORVEX.PKG_ORVEX.GET_NO_DELETE").toInt(), 1);
    EXPECT_EQ(call("ORVEX.PERMISSAO_EMPRESA", {1.0}).toInt(), 0);
    EXPECT_EQ(call("ORVEX.PERMISSAO_EMPRESA", {2.0}).toInt(), 1);
    EXPECT_EQ(call("ORVEX.PERMISSAO_EMPRESA", {QVariant()}).toInt(), 0);
    EXPECT_EQ(Query::scalar("SELECT MIN(CODIGO_EMPRESA) FROM EMPRESAS_PERMITIDAS").toInt(), 2);
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM EMPRESAS_PERMITIDAS").toInt(), 1);

    if (conn().kind() == db::Kind::SQLite) {
        // On SQLite the user is the host's login: another login sees its own rights.
        hostdb::setSessionUser(" outro ");
        EXPECT_EQ(hostdb::sessionUser(), "OUTRO");
        EXPECT_EQ(call("ORVEX.PKG_ORVEX.GET_NO_INSERT").toInt(), 0);
        EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM EMPRESAS_PERMITIDAS").toInt(), 3);
    } else {
        // On PostgreSQL the database user decides, whatever login is remembered.
        hostdb::setSessionUser("outro");
        EXPECT_EQ(hostdb::sessionUser(), me);
    }
}

TEST_P(SessionRoutinesTest, DatabaseErrorsAreWordedForTheUser)
{
    Query::run("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'A')");
    const QString word = [](const QString& raw) {
        return call("ORVEX.PKG_ERRO.MENSAGEM_ERRO", {raw}).toString();
    }(errorOf("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'B')"));
    EXPECT_EQ(word, "Registro duplicado: já existe um registro em EMPRESA com o mesmo valor de CODIGO_EMPRESA.");

    Query::run("INSERT INTO CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CLASSIFICACAO) VALUES (1, 1, '1')");
    EXPECT_EQ(hostdb::errorWording(errorOf("INSERT INTO CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, "
                                           "CLASSIFICACAO) VALUES (2, 1, '1')")),
              "Registro duplicado: já existe um registro em CONTA_CONTABIL com o mesmo valor de CODIGO_EMPRESA, "
              "CLASSIFICACAO.");
    EXPECT_EQ(hostdb::errorWording(errorOf("INSERT INTO CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA) "
                                           "VALUES (3, 1)")),
              "O campo CLASSIFICACAO de CONTA_CONTABIL é obrigatório e não foi informado.");
    if (conn().kind() == db::Kind::PostgreSQL) {
        const QString tooLong = errorOf("UPDATE EMPRESA SET UF = 'SPX' WHERE CODIGO_EMPRESA = 1");
        EXPECT_EQ(hostdb::errorWording(tooLong),
                  "O valor informado é maior que o tamanho permitido para o campo (2 caracteres).");
    }
}

TEST_P(SessionRoutinesTest, ServerClockComesFromTheDatabase)
{
    const QDateTime now = hostdb::serverNow();
    ASSERT_TRUE(now.isValid());
    EXPECT_LT(qAbs(now.secsTo(QDateTime::currentDateTime())), 120);
}

TEST_P(SessionRoutinesTest, InconsistenciesAreHandedToTheListAndCleared)
{
    hostdb::recordInconsistency(1, QDate(2022, 3, 1), "NF 10", "NFE", "10", "Conta sem contrapartida");
    hostdb::recordInconsistency(1, QDate(2022, 3, 2), "NF 11", "NFE", "11", "Histórico não informado");
    call("ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA");
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM INCONSISTENCIA_CONTABILIZACAO").toInt(), 2);
    EXPECT_EQ(Query::scalar("SELECT DESCRICAO_ERRO FROM INCONSISTENCIA_CONTABILIZACAO WHERE DOCUMENTO = '11'").toString(),
              "Histórico não informado");
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM INCONSISTENCIA_PENDENTE").toInt(), 0);

    hostdb::recordInconsistency(1, QDate(2022, 3, 3), "NF 12", "NFE", "12", "x");
    call("ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA");
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM INCONSISTENCIA_PENDENTE").toInt(), 0);
    EXPECT_EQ(Query::scalar("SELECT COUNT(*) FROM INCONSISTENCIA_CONTABILIZACAO").toInt(), 2);
}

APURACAO_DB_TESTS(SessionRoutinesTest);
