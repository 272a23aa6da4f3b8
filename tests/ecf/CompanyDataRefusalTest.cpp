// A closing whose company lacks what ECF record 0000 needs (the company row, its postal code, the
// postal code's registration and city) is refused before anything is written or stamped, with a
// message that names what is missing and where to mend it; on both databases.
#include "FixtureEcf.h"
#include "LinhasEcf.h"
#include "support/StoredBooks.h"
#include "support/TestDb.h"

#include "ecf/AcaoEcf.h"
#include "ecf/TF_ExportacaoECF_9.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using db::Query;
using ecf::AcaoEcf;
using ecf::RecusaEcf;
using testsupport::t;

namespace {

struct Caso {
    const char* nome;
    const char* preparo;   // SQL that takes something from the fixture's data (empty: nothing)
    const char* desfaz;    // SQL that gives it back
    int apuracao;
    const char* mensagem;
};

// Closing 4 belongs to company 3, which has no postal code; closing 7 (added below) to company 99,
// which does not exist.
const Caso casos[] = {
    {"no postal code", "", "", 4,
     "Operação não permitida! A empresa 3 não tem CEP: informe o CEP e a cidade no cadastro da empresa."},
    {"blank postal code", "UPDATE EMPRESA SET CEP = '  ' WHERE CODIGO_EMPRESA = 1",
     "UPDATE EMPRESA SET CEP = '01310-100' WHERE CODIGO_EMPRESA = 1", 1,
     "Operação não permitida! A empresa 1 não tem CEP: informe o CEP e a cidade no cadastro da empresa."},
    {"postal code not registered", "UPDATE EMPRESA SET CEP = '99999-999' WHERE CODIGO_EMPRESA = 1",
     "UPDATE EMPRESA SET CEP = '01310-100' WHERE CODIGO_EMPRESA = 1", 1,
     "Operação não permitida! O CEP 99999-999 da empresa 1 não está cadastrado: cadastre o CEP com a sua cidade "
     "ou corrija o CEP no cadastro da empresa."},
    {"postal code without city", "UPDATE CEP SET CODIGO_CIDADE = NULL", "UPDATE CEP SET CODIGO_CIDADE = 1", 1,
     "Operação não permitida! O CEP 01310-100 da empresa 1 não tem cidade cadastrada: informe a cidade do CEP no "
     "cadastro de CEPs."},
    {"city not registered", "UPDATE CEP SET CODIGO_CIDADE = 77", "UPDATE CEP SET CODIGO_CIDADE = 1", 1,
     "Operação não permitida! O CEP 01310-100 da empresa 1 não tem cidade cadastrada: informe a cidade do CEP no "
     "cadastro de CEPs."},
    {"company row missing", "", "", 7,
     "Operação não permitida! A empresa 99 da apuração contábil 7 não está cadastrada: cadastre a empresa ou "
     "exclua a apuração."},
};

class CompanyDataRefusal : public fixture::ExemploTest {
protected:
    void SetUp() override
    {
        ExemploTest::SetUp();
        if (IsSkipped())
            return;
        Query::run("INSERT INTO APURACAO_CONTABIL (ID_APURACAO_CONTABIL, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL,\n"
                   "  USUARIO_FECHAMENTO, DATA_FECHAMENTO, ECF_FORMA_APURACAO, ECF_FORMA_TRIBUTACAO,\n"
                   "  ECF_FORMA_TRIB_PER, ECF_MES_BAL_RED)\n"
                   "VALUES (7, 99, :I, :F, 'ORVEX', :F, 'A', 1, 'R', 'E')",
                   {{"I", QDate(2022, 1, 1)}, {"F", QDate(2022, 12, 31)}});
        // Every closing already holds the file and the stamps of an earlier run.
        Query::run("UPDATE APURACAO_CONTABIL SET USUARIO_ECF = 'ANTES', ULTIMA_DATA_GERACAO_ECF = :D",
                   {{"D", QDate(2023, 5, 2)}});
        for (const QVariantList& closing : Query::rows("SELECT ID_APURACAO_CONTABIL FROM APURACAO_CONTABIL"))
            testsupport::storeBook(closing.value(0).toDouble(), sped::Book::ECF, "copia anterior\r\n");
        m_anterior = m_dir.filePath("ECF.txt");
        QFile f(m_anterior);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("arquivo anterior\r\n");
    }

    // The stored copy and the two stamps of a closing, as one text.
    QString carimbo(int id)
    {
        Query q("SELECT USUARIO_ECF, ULTIMA_DATA_GERACAO_ECF FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID");
        q.bind("ID", id);
        EXPECT_TRUE(q.open());
        return QString::fromLatin1(testsupport::storedBook(id, sped::Book::ECF).toByteArray()) + "/" +
               q.value("USUARIO_ECF").toString() + "/" + q.value("ULTIMA_DATA_GERACAO_ECF").toDate().toString(Qt::ISODate);
    }
    void confereNadaEscrito()
    {
        EXPECT_EQ(le(m_anterior), QByteArray("arquivo anterior\r\n"));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"ECF.txt"});
    }

    QTemporaryDir m_dir;
    QString m_anterior;
};

} // namespace

TEST_P(CompanyDataRefusal, NothingIsWrittenOrStampedAndTheMessageSaysWhatToMend)
{
    const QString carimboAnterior = QString("copia anterior\r\n/ANTES/2023-05-02");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (*c.preparo)
            Query::run(c.preparo);

        // The generator refuses before it opens the file: the earlier file stays.
        try {
            ecf::TF_ExportacaoECF_9().GerarArquivoECF(c.apuracao, 1, m_anterior);
            ADD_FAILURE() << "generated";
        } catch (const RecusaEcf& e) {
            EXPECT_EQ(e.message(), t(c.mensagem));
        }
        confereNadaEscrito();

        // The closing's action: the record saved and the notice shown and hidden, nothing else.
        QStringList chamadas;
        AcaoEcf::Janela janela;
        janela.gravaRegistro = [&] { chamadas << "grava"; };
        janela.mostraMensagem = [&](bool ativa) { chamadas << (ativa ? "mostra" : "esconde"); };
        janela.informa = [&](const QString& m) { chamadas << m; };
        try {
            AcaoEcf().gerar(c.apuracao, m_dir.filePath("novo.txt"), janela);
            ADD_FAILURE() << "generated";
        } catch (const RecusaEcf& e) {
            // A closing of a company that does not exist is already refused by the action's own
            // check of the access to the company; whatever the words, nothing is done.
            if (e.motivo() == RecusaEcf::Motivo::NaoPermitida) {
                EXPECT_EQ(c.apuracao, 7) << e.message().toStdString();
            } else {
                EXPECT_EQ(e.message(), t(c.mensagem));
            }
        }
        EXPECT_FALSE(chamadas.contains(t(AcaoEcf::MsgSucesso)));
        confereNadaEscrito();
        EXPECT_EQ(carimbo(c.apuracao), carimboAnterior);

        if (*c.desfaz)
            Query::run(c.desfaz);
    }
    // The fixture's data as it was: the file is generated.
    EXPECT_NO_THROW(ecf::TF_ExportacaoECF_9().GerarArquivoECF(1, 1, m_dir.filePath("completo.txt")));
}

TEST_P(CompanyDataRefusal, AClosingThatDoesNotExistIsRefusedByTheGenerator)
{
    try {
        ecf::TF_ExportacaoECF_9().GerarArquivoECF(99, 1, m_anterior);
        ADD_FAILURE() << "generated";
    } catch (const RecusaEcf& e) {
        EXPECT_EQ(e.message(), t("Operação não permitida! A apuração contábil 99 não está cadastrada."));
    }
    confereNadaEscrito();
}

TEST_P(CompanyDataRefusal, TheCommandLineSaysItAndFails)
{
    QProcess p;
    const QString saida = m_dir.filePath("linha.txt");
    p.start(QString(APURACAO_BINARY_DIR) + "/apuracao",
            {"ecf", "--db", testDb().dbSpec(), "--apuracao", "4", "--saida", saida});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p.exitCode(), 0);
    const QString erro = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(erro.contains(t("A empresa 3 não tem CEP"))) << erro.toStdString();
    EXPECT_FALSE(QFile::exists(saida));
    EXPECT_EQ(carimbo(4), QString("copia anterior\r\n/ANTES/2023-05-02"));
}

APURACAO_DB_TESTS(CompanyDataRefusal);
