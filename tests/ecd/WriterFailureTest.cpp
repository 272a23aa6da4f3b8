// A book larger than the file may grow (a full disk, a quota) fails while its journal entries are
// being written, on the thread that writes them: the generation must end with the system's
// failure message, never hang and never report success, and leave the earlier file and the
// closing's stored copy as they were, with no working file behind.
#include "platform/db/Connection.h"
#include "sped/GenerationRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString Program = QString(APURACAO_BINARY_DIR) + "/apuracao";

int run(const QString& shellLine, QString* err = nullptr)
{
    QProcess p;
    p.start("/bin/sh", {"-c", shellLine});
    EXPECT_TRUE(p.waitForFinished(240000)) << shellLine.toStdString();
    if (err)
        *err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(EntriesWriterFailure, LeavesTheEarlierBookAndCopyAndNoWorkingFile)
{
    QTemporaryDir dir;
    const QString dbPath = dir.filePath("demo.db"), out = dir.filePath("ECD.txt");
    // A company large enough that the book passes the writer's 1 MB buffer twice while its
    // entries are written (about 2.5 MB).
    ASSERT_EQ(run(QString("'%1' demo --db '%2' --escala 4").arg(Program, dbPath)), 0);
    const QString ecd = QString("'%1' ecd --db '%2' --apuracao 1 --saida '%3'").arg(Program, dbPath, out);
    ASSERT_EQ(run(ecd), 0);
    const QByteArray earlier = contents(out);
    ASSERT_GT(earlier.size(), 2 << 20);

    // Files of this process may not pass 1.5 MB: the second flush of the working file fails.
    QString err;
    const int status = run("trap '' XFSZ; ulimit -f 3000; exec " + ecd, &err);
    EXPECT_EQ(status, 1) << err.toStdString();
    EXPECT_TRUE(err.contains("Ocorreu um erro tentar gerar o arquivo ECD")) << err.toStdString();

    EXPECT_EQ(contents(out), earlier);
    const QStringList left = QDir(dir.path()).entryList({"*.tmp", "*BKP*"}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
    {
        const QSqlDatabase qt = db::Connection::openDatabase(dbPath, "writer-failure", false);
        db::Connection c;
        c.adopt(qt);
        EXPECT_EQ(sped::storedBook(c, 1, sped::Book::ECD).toByteArray(), earlier);
        c.release();
    }
    db::Connection::closeDatabase("writer-failure");
}

} // namespace
