// The frame of a generation: outputs that must not be written, one run of a closing's book at a
// time, working files that belong to their run, and the complete file put in place only after the
// closing stored it.
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "sped/GenerationRun.h"
#include "sped/RecordWriter.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <sys/stat.h>

using sped::Book;
using sped::GenerationRun;

namespace {

using testsupport::messageOf;

class GenerationRunTest : public testsupport::DbTest {
protected:
    void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList folder() { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_P(GenerationRunTest, OutputsThatMustNotBeWrittenAreRefusedBeforeAnything)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("pasta"));
    const QString fifo = m_dir.filePath("fila");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        QString words;
    };
    std::vector<Case> cases = {
        {m_dir.filePath("pasta"), "não é um arquivo comum"},
        {m_dir.filePath("pasta") + "/", "é uma pasta"},
        {fifo, "não é um arquivo comum"},
        {m_dir.filePath("nao/existe/ECD.txt"), "A pasta"},
        {m_dir.filePath("ECD.txt/sub.txt"), "A pasta"},
    };
    if (QFileInfo::exists("/dev/null"))
        cases.push_back({"/dev/null", "não é um arquivo comum"});
    QString dbFile;
    if (GetParam() == db::Kind::SQLite) {
        // The open database and its companions, by any name that reaches them.
        dbFile = QFileInfo(conn().qt().databaseName()).absoluteFilePath();
        const QString dbDir = QFileInfo(dbFile).absolutePath();
        QFile::link(dbFile, m_dir.filePath("atalho.db"));
        for (const QString& p : {dbFile, dbFile + "-wal", dbFile + "-shm", dbFile + "-journal",
                                 dbDir + "/./" + QFileInfo(dbFile).fileName(), m_dir.filePath("atalho.db")})
            cases.push_back({p, "é o banco de dados aberto"});
    }
    const QStringList before = folder();
    for (const Case& c : cases) {
        const QString message = messageOf([&] { GenerationRun run(conn(), Book::ECD, 1, c.path); });
        EXPECT_TRUE(message.startsWith(QString::fromUtf8("Operação não permitida!"))) << c.path.toStdString()
                                                                                     << " " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.words.toUtf8()))) << c.path.toStdString() << " "
                                                                           << message.toStdString();
    }
    EXPECT_EQ(folder(), before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (QFileInfo::exists("/dev/null")) {
        ASSERT_EQ(::stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    if (!dbFile.isEmpty()) {
        EXPECT_EQ(db::Query::scalar("SELECT COUNT(*) FROM APURACAO_CONTABIL").toInt(), 0) << "the database still reads";
    }
}

TEST_P(GenerationRunTest, OneRunOfAClosingsBookAtATime)
{
    const QString out = m_dir.filePath("ECD.txt");
    std::optional<GenerationRun> first;
    first.emplace(conn(), Book::ECD, 1, out);
    const QString busy = messageOf([&] { GenerationRun again(conn(), Book::ECD, 1, m_dir.filePath("outro.txt")); });
    EXPECT_TRUE(busy.contains(QString::fromUtf8("já está em andamento"))) << busy.toStdString();
    EXPECT_TRUE(busy.contains("ECD")) << busy.toStdString();
    // Other closings, and the other book of the same closing, run alongside.
    EXPECT_EQ(messageOf([&] { GenerationRun other(conn(), Book::ECD, 2, out); }), "<no error>");
    EXPECT_EQ(messageOf([&] { GenerationRun ecf(conn(), Book::ECF, 1, m_dir.filePath("ECF.txt")); }), "<no error>");
    // The lock ends with the run.
    first.reset();
    EXPECT_EQ(messageOf([&] { GenerationRun after(conn(), Book::ECD, 1, out); }), "<no error>");
}

TEST_P(GenerationRunTest, WorkingFilesBelongToTheirRun)
{
    // A folder whose name holds ".txt": the names come from the file name alone.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("livros.txt.d"));
    const QString out = m_dir.filePath("livros.txt.d/ECD.txt");
    const QString dir = m_dir.filePath("livros.txt.d");
    // The user's own files, and what a run that was killed left behind.
    write(dir + "/ECD_BKP.txt", "meu arquivo");
    write(dir + "/ECD.txt.apuracao-notmine", "meu tambem");
    write(dir + "/ECD.txt.apuracao-Dead01.tmp", "restos");
    write(dir + "/ECD.txt.apuracao-Dead01.tmp.Ab12Cd", "restos do gravador");
    write(out, "livro anterior");
    QString working, complete;
    {
        GenerationRun run(conn(), Book::ECD, 1, out);
        EXPECT_FALSE(QFile::exists(dir + "/ECD.txt.apuracao-Dead01.tmp"));
        EXPECT_FALSE(QFile::exists(dir + "/ECD.txt.apuracao-Dead01.tmp.Ab12Cd"));
        working = run.workingFile();
        complete = run.workingFile();
        EXPECT_NE(working, complete);
        for (const QString& w : {working, complete}) {
            EXPECT_EQ(QFileInfo(w).absolutePath(), QFileInfo(out).absolutePath());
            EXPECT_TRUE(QFileInfo(w).fileName().startsWith("ECD.txt.apuracao-")) << w.toStdString();
        }
        // A run of another closing on the same output leaves this run's files alone.
        {
            GenerationRun other(conn(), Book::ECD, 2, out);
            EXPECT_TRUE(QFile::exists(working));
        }
        write(complete, "livro novo");
        QStringList calls;
        run.finish(complete, [&](const QString& f) {
            calls << f;
            EXPECT_EQ(read(out), QByteArray("livro anterior")) << "stored before it takes the output's name";
        });
        EXPECT_EQ(calls, QStringList{complete});
        EXPECT_EQ(read(out), QByteArray("livro novo"));
        // The book has the permissions of any file the user creates, not a temporary file's.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    }
    EXPECT_FALSE(QFile::exists(working));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name),
              QStringList({"ECD.txt", "ECD.txt.apuracao-notmine", "ECD_BKP.txt"}));
    EXPECT_EQ(read(dir + "/ECD_BKP.txt"), QByteArray("meu arquivo"));
}

TEST_P(GenerationRunTest, AFailedStoreLeavesTheOutputAndNoWorkingFile)
{
    const QString out = m_dir.filePath("ECF.txt");
    write(out, "anterior");
    {
        GenerationRun run(conn(), Book::ECF, 1, out);
        const QString complete = run.workingFile();
        write(complete, "novo");
        const QString message =
            messageOf([&] { run.finish(complete, [](const QString&) { throw db::Error("banco somente leitura"); }); });
        EXPECT_EQ(message, "banco somente leitura");
    }
    EXPECT_EQ(read(out), QByteArray("anterior"));
    EXPECT_EQ(folder(), QStringList{"ECF.txt"});
}

TEST_P(GenerationRunTest, ARunThatStopsHalfWayLeavesTheEarlierFile)
{
    const QString out = m_dir.filePath("ECF.txt");
    write(out, "anterior");
    {
        GenerationRun run(conn(), Book::ECF, 1, out);
        sped::RecordWriter w(run.workingFile());
        w.write("0000", {"novo"});
        // the generation fails here: neither closed nor finished
    }
    EXPECT_EQ(read(out), QByteArray("anterior"));
    EXPECT_EQ(folder(), QStringList{"ECF.txt"}) << "no working file left behind";
}

TEST_P(GenerationRunTest, AWorkingFileKeptForTheUserLeavesTheWorkingNames)
{
    const QString out = m_dir.filePath("ECD.txt");
    QString kept;
    {
        GenerationRun run(conn(), Book::ECD, 1, out);
        const QString working = run.workingFile();
        write(working, "|I030|QTD_LIN_I030|");
        kept = run.keep(working);
    }
    EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("ECD_BKP-")) << kept.toStdString();
    EXPECT_EQ(read(kept), QByteArray("|I030|QTD_LIN_I030|"));
    // A later run does not take it for a leftover.
    { GenerationRun again(conn(), Book::ECD, 1, out); }
    EXPECT_TRUE(QFile::exists(kept));
}

TEST(Messages, OneLineOnATerminal)
{
    EXPECT_EQ(sped::oneLine("Ocorreu um erro.\rSegue abaixo\r\no erro\n"), "Ocorreu um erro. Segue abaixo o erro");
}

APURACAO_DB_TESTS(GenerationRunTest);
