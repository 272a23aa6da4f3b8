// What an ECF generation must never do: mix a file from two runs, mix data from before and after
// another session's commit, or leave its working files behind.
#include "FixtureEcf.h"
#include "ecf/AcaoEcf.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "sped/GenerationRun.h"
#include "support/StoredBooks.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

using testsupport::messageOf;

class RunSafetyEcfTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        fixture::criaEmpresaExemplo();
        m_path = m_dir.filePath("ECF.txt");
    }
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace

TEST_P(RunSafetyEcfTest, ASecondRunOfTheClosingIsRefusedAtOnce)
{
    {
        sped::GenerationRun holding(conn(), sped::Book::ECF, 1, m_dir.filePath("outro.txt"));
        const QString message = messageOf([&] { ecf::AcaoEcf(conn()).gerar(1, m_path); });
        EXPECT_TRUE(message.contains(QString::fromUtf8("já está em andamento"))) << message.toStdString();
        EXPECT_TRUE(message.contains("ECF")) << message.toStdString();
        EXPECT_FALSE(QFile::exists(m_path));
        EXPECT_TRUE(db::Query::scalar("SELECT USUARIO_ECF FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = 1").isNull());
        // The ECD of the same closing is another book.
        EXPECT_EQ(messageOf([&] { sped::GenerationRun ecd(conn(), sped::Book::ECD, 1, m_dir.filePath("ECD.txt")); }),
                  "<no error>");
    }
    EXPECT_EQ(messageOf([&] { ecf::AcaoEcf(conn()).gerar(1, m_path); }), "<no error>");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"ECF.txt"}) << "no working file left";
}

TEST_P(RunSafetyEcfTest, TheFileReadsOneSnapshotWhateverOtherSessionsCommit)
{
    ASSERT_EQ(messageOf([&] { ecf::AcaoEcf(conn()).gerar(1, m_path); }), "<no error>");
    const QByteArray before = read(m_path);

    // Another session changes the year's sales and the e-LALUR while blocks J to M are written.
    QSqlDatabase other = db::Connection::openDatabase(testDb().dbSpec(), "other", false);
    bool changed = false;
    ecf::AcaoEcf::Janela janela;
    janela.progresso = [&](const QString& step) {
        if (step == "Bloco J" && !changed) {
            changed = true;
            for (const char* sql : {"UPDATE SALDO_CONTA SET TOTAL_CREDITO = TOTAL_CREDITO + 1000 WHERE TOTAL_CREDITO > 0",
                                    "UPDATE APURACAO_LALUR SET VALOR = VALOR + 7"}) {
                QSqlQuery q(other);
                ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            }
        }
    };
    ASSERT_EQ(messageOf([&] { ecf::AcaoEcf(conn()).gerar(1, m_path, janela); }), "<no error>");
    other = QSqlDatabase();
    db::Connection::closeDatabase("other");
    ASSERT_TRUE(changed);
    EXPECT_EQ(read(m_path), before) << "the file mixes data from after the other session's commit";
    EXPECT_EQ(testsupport::storedBook(1, sped::Book::ECF).toByteArray(), before);
    ASSERT_EQ(messageOf([&] { ecf::AcaoEcf(conn()).gerar(1, m_path); }), "<no error>");
    EXPECT_NE(read(m_path), before) << "the change reaches the next file";
}

TEST_P(RunSafetyEcfTest, ExportingTheStoredFileNeverWritesOverTheDatabase)
{
    ASSERT_EQ(messageOf([&] { ecf::AcaoEcf(conn()).gerar(1, m_path); }), "<no error>");
    QStringList outputs{m_dir.path()};
    if (GetParam() == db::Kind::SQLite) {
        const QString dbFile = QFileInfo(conn().qt().databaseName()).absoluteFilePath();
        outputs << dbFile << dbFile + "-wal";
    }
    for (const QString& out : outputs) {
        const QString message = messageOf([&] { ecf::AcaoEcf(conn()).exportar(1, out); });
        EXPECT_TRUE(message.startsWith(QString::fromUtf8("Operação não permitida!"))) << message.toStdString();
    }
    EXPECT_EQ(db::Query::scalar("SELECT COUNT(*) FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = 1").toInt(), 1);
}

APURACAO_DB_TESTS(RunSafetyEcfTest);
