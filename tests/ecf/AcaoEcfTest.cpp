// The closing's ECF action and the "apuracao ecf" command: checks in order, layout version,
// stored copy and stamps only after a complete run.
#include "FixtureEcf.h"
#include "LinhasEcf.h"
#include "support/StoredBooks.h"
#include "support/TestDb.h"

#include "ecf/AcaoEcf.h"
#include "platform/db/Query.h"
#include "platform/hostdb/SharedRoutines.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using db::Query;
using ecf::AcaoEcf;
using ecf::RecusaEcf;

namespace {

void grava(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct Registro {
    QVariant arquivo, usuario, data;
};
Registro registro(int id)
{
    Query q("SELECT USUARIO_ECF, ULTIMA_DATA_GERACAO_ECF FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID");
    q.bind("ID", id);
    EXPECT_TRUE(q.open());
    return {testsupport::storedBook(id, sped::Book::ECF), q.value("USUARIO_ECF"), q.value("ULTIMA_DATA_GERACAO_ECF")};
}

class AcaoEcfTest : public fixture::ExemploTest {
protected:
    void SetUp() override
    {
        ExemploTest::SetUp();
        m_caminho = m_dir.filePath("ECF.txt");
    }

    RecusaEcf::Motivo recusa(int id, const QString& caminho, QString* mensagem = nullptr)
    {
        try {
            AcaoEcf().gerar(id, caminho);
        } catch (const RecusaEcf& e) {
            if (mensagem)
                *mensagem = e.message();
            return e.motivo();
        }
        ADD_FAILURE() << "no refusal";
        return RecusaEcf::Motivo::SemApuracao;
    }

    QTemporaryDir m_dir;
    QString m_caminho;
};

} // namespace

TEST_P(AcaoEcfTest, GeneratesStoresTheFileAndStampsTheClosing)
{
    QStringList chamadas;
    AcaoEcf::Janela janela;
    janela.gravaRegistro = [&] { chamadas << "grava"; };
    janela.mostraMensagem = [&](bool ativa) { chamadas << (ativa ? "mostra" : "esconde"); };
    janela.informa = [&](const QString& m) { chamadas << m; };

    const AcaoEcf::Resultado r = AcaoEcf().gerar(1, m_caminho, janela);
    EXPECT_EQ(r.situacao, AcaoEcf::Situacao::Gerado);
    EXPECT_EQ(r.versao, "0009");
    EXPECT_EQ(r.linhas, 212);
    // The fixture's e-LALUR lines use codes of their own, which the check of the new file reports
    // against the authority's dynamic tables: the success message says how many problems it found.
    EXPECT_GT(r.verificacao.errors, 0);
    EXPECT_EQ(chamadas, QStringList({"grava", "mostra", "esconde", check::afterGenerationMessage("ECF", r.verificacao)}));

    const Registro depois = registro(1);
    EXPECT_EQ(depois.arquivo.toByteArray(), le(m_caminho));
    EXPECT_TRUE(le(m_caminho).startsWith("|0000|LECF|0009|"));
    EXPECT_EQ(depois.usuario.toString(), UsuarioBanco());
    EXPECT_EQ(depois.data.toDate(), DataServidor().date());

    // Export of the stored copy: the same bytes; nothing stored, nothing written.
    const QString exportado = m_dir.filePath("exportado.txt");
    EXPECT_TRUE(AcaoEcf().exportar(1, exportado));
    EXPECT_EQ(le(exportado), le(m_caminho));
    EXPECT_FALSE(AcaoEcf().exportar(2, m_dir.filePath("nada.txt")));
    EXPECT_FALSE(QFile::exists(m_dir.filePath("nada.txt")));

    // A second run works and stamps again.
    Query::run("UPDATE APURACAO_CONTABIL SET USUARIO_ECF = NULL, ULTIMA_DATA_GERACAO_ECF = NULL");
    EXPECT_EQ(AcaoEcf().gerar(1, m_caminho).situacao, AcaoEcf::Situacao::Gerado);
    EXPECT_EQ(registro(1).usuario.toString(), UsuarioBanco());
}

TEST_P(AcaoEcfTest, RefusalsInTheirOrderWithTheSystemsMessages)
{
    QString msg;
    // Not closed comes before the path.
    EXPECT_EQ(recusa(6, "", &msg), RecusaEcf::Motivo::NaoFechada);
    EXPECT_EQ(msg, QString::fromUtf8("A Apuração Contábil precisa estar fechada para gerar o arquivo do SPED ECF!"));
    EXPECT_EQ(recusa(1, "  ", &msg), RecusaEcf::Motivo::SemCaminho);
    EXPECT_EQ(msg, QString::fromUtf8("É necessário informar o Caminho! Por favor, verifique!"));
    EXPECT_EQ(recusa(99, m_caminho), RecusaEcf::Motivo::SemApuracao);

    // A closing of 2019 is no refusal: it is written in its year's layout, 0006.
    Query::run("UPDATE APURACAO_CONTABIL SET DATA_INICIAL = :I, DATA_FINAL = :F WHERE ID_APURACAO_CONTABIL = 5",
               {{"I", QDate(2019, 1, 1)}, {"F", QDate(2019, 12, 31)}});
    const AcaoEcf::Resultado r = AcaoEcf().gerar(5, m_caminho);
    EXPECT_EQ(r.versao, "0006");
    EXPECT_TRUE(le(m_caminho).startsWith("|0000|LECF|0006|"));
    EXPECT_FALSE(registro(5).usuario.isNull());
}

TEST_P(AcaoEcfTest, AVersionOutsideTheLayoutsGeneratesAndStampsNothing)
{
    QStringList chamadas;
    AcaoEcf::Janela janela;
    janela.mostraMensagem = [&](bool ativa) { chamadas << (ativa ? "mostra" : "esconde"); };
    const AcaoEcf::Resultado r = AcaoEcf().gerar(5, m_caminho, janela);  // 2023: layout 0010
    EXPECT_EQ(r.situacao, AcaoEcf::Situacao::VersaoForaDaFaixa);
    EXPECT_EQ(r.versao, "0010");
    EXPECT_EQ(chamadas, QStringList({"mostra", "esconde"}));
    EXPECT_FALSE(QFile::exists(m_caminho));
    const Registro depois = registro(5);
    EXPECT_TRUE(depois.arquivo.isNull() && depois.usuario.isNull() && depois.data.isNull());
}

TEST_P(AcaoEcfTest, AFailedRunLeavesTheEarlierFileTheStoredCopyAndTheStampsAlone)
{
    grava(m_caminho, "arquivo anterior\r\n");
    testsupport::storeBook(1, sped::Book::ECF, "copia anterior\r\n");
    // Block M cannot be read: the run fails after blocks 0 to L were written.
    Query::run("DROP TABLE APURACAO_LALUR_LANCAMENTOS");
    bool esconde = false;
    AcaoEcf::Janela janela;
    janela.mostraMensagem = [&](bool ativa) { esconde = !ativa; };
    EXPECT_THROW(AcaoEcf().gerar(1, m_caminho, janela), db::Error);
    EXPECT_TRUE(esconde) << "the progress notice is hidden";
    EXPECT_EQ(le(m_caminho), QByteArray("arquivo anterior\r\n"));
    const Registro depois = registro(1);
    EXPECT_EQ(depois.arquivo.toByteArray(), QByteArray("copia anterior\r\n"));
    EXPECT_TRUE(depois.usuario.isNull() && depois.data.isNull());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"ECF.txt"}) << "no temporary file left";
}

TEST_P(AcaoEcfTest, CommandLineRunsTheSameAction)
{
    auto apuracao = [&](const QStringList& args, QString* erro = nullptr) {
        QProcess p;
        p.start(QString(APURACAO_BINARY_DIR) + "/apuracao", QStringList{"ecf", "--db", testDb().dbSpec()} + args);
        EXPECT_TRUE(p.waitForFinished(120000));
        if (erro)
            *erro = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString erro;
    EXPECT_EQ(apuracao({"--apuracao", "1", "--saida", m_caminho}, &erro), 0) << erro.toStdString();
    EXPECT_EQ(le(m_caminho), registro(1).arquivo.toByteArray());

    EXPECT_NE(apuracao({"--apuracao", "6", "--saida", m_caminho}, &erro), 0);
    EXPECT_TRUE(erro.contains(QString::fromUtf8("precisa estar fechada"))) << erro.toStdString();
    EXPECT_NE(apuracao({"--apuracao", "1", "--saida", ""}, &erro), 0);
    EXPECT_TRUE(erro.contains(QString::fromUtf8("É necessário informar o Caminho"))) << erro.toStdString();
    EXPECT_NE(apuracao({"--apuracao", "5", "--saida", m_dir.filePath("2023.txt")}, &erro), 0);
    EXPECT_TRUE(erro.contains("0010")) << erro.toStdString();
    EXPECT_FALSE(QFile::exists(m_dir.filePath("2023.txt")));
}

APURACAO_DB_TESTS(AcaoEcfTest);
