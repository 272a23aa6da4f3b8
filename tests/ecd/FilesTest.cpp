// The record writer's counts and positions, the three files of a generation and the rewrite that
// fills in the line counts.
#include "ecd/EcdFiles.h"
#include "sped/RecordWriter.h"
#include "platform/db/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ecd;
using namespace sped;

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// The files of a run in a folder (the run itself names them, see tests/sped).
FileNames filesIn(const QTemporaryDir& dir)
{
    return {dir.filePath("ECD.txt"), dir.filePath("ECD.txt.apuracao-AAAAAA.tmp"),
            dir.filePath("ECD.txt.apuracao-BBBBBB.tmp")};
}
} // namespace

TEST(EcdFiles, SubstituiMarcadorReplacesTheFirstOccurrence)
{
    EXPECT_EQ(SubstituiMarcador("|I990|QTD_LIN_I990|", "QTD_LIN_I990", "12"), "|I990|12|");
    EXPECT_EQ(SubstituiMarcador("|X|QTD|QTD|", "QTD", "1"), "|X|1|QTD|");
    EXPECT_EQ(SubstituiMarcador("|X|", "QTD", "1"), "|X|");
}

TEST(EcdFiles, WriterCountsRecordsBlocksAndPhysicalLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("w.txt");
    {
        RecordWriter w(path);
        w.write("0000", {"LECD", "a|b"});
        w.write("0990", {"2"});
        EXPECT_EQ(w.nextLine(), 3);
        // A document of three lines: one record, three physical lines, the fourth holds J801FIM.
        w.write("J801", {"001", "termo.rtf", "001", QString(), "linha 1\nlinha|2\r\nlinha 3", "J801FIM"}, 4);
        EXPECT_EQ(w.nextLine(), 7);
        w.write("J900", {"QTD_LIN_J900"});
        EXPECT_EQ(w.recordCount("J801"), 1);
        EXPECT_EQ(w.blockCount('0'), 2);
        EXPECT_EQ(w.blockCount('J'), 2);
        EXPECT_EQ(w.totalLines(), 4);
        w.close();
    }
    EXPECT_EQ(readAll(path), QByteArray("|0000|LECD|a b|\r\n"
                                        "|0990|2|\r\n"
                                        "|J801|001|termo.rtf|001||linha 1\r\nlinha 2\r\nlinha 3\r\n|J801FIM|\r\n"
                                        "|J900|QTD_LIN_J900|\r\n"));
}

TEST(EcdFiles, RewriteFillsTheCountsAtTheirLines)
{
    QTemporaryDir dir;
    const FileNames f = filesIn(dir);
    writeFile(f.finalName, "old\r\n");
    // The placeholders also stand on other lines, where they must stay.
    writeFile(f.working, "|I030|QTD_LIN_I030|\r\n|X|QTD_LIN_I030|\r\n|I990|QTD_LIN_I990|\r\n|J900|QTD_LIN_J900|\r\n");
    SubstituiTotalizadores(f, 40, 41, 3, 4, 1, 7, 2);
    EXPECT_EQ(readAll(f.stamped), QByteArray("|I030|40|\r\n|X|QTD_LIN_I030|\r\n|I990|7|\r\n|J900|41|\r\n"));
    // The final file changes only when the run puts the complete file in place.
    EXPECT_EQ(readAll(f.finalName), QByteArray("old\r\n"));
}

TEST(EcdFiles, RewritePutsPiecesInTheirOrderAndCountsLinesOfTheResult)
{
    QTemporaryDir dir;
    const FileNames f = filesIn(dir);
    // Working file: head (2 lines), day B (1 line), day A (2 lines), tail (2 lines).
    const QByteArray head = "|I030|QTD_LIN_I030|\r\n|I050|x|\r\n", dayB = "|I200|B|\r\n",
                     dayA = "|I200|A|\r\n|I250|QTD_LIN_I990|\r\n", tail = "|I990|QTD_LIN_I990|\r\n|J900|QTD_LIN_J900|\r\n";
    writeFile(f.working, head + dayB + dayA + tail);
    const qint64 b = head.size(), a = b + dayB.size(), t = a + dayA.size();
    SubstituiTotalizadores(f, 40, 41, 7, 8, 1, 7, 2,
                           {FilePiece::range(0, head.size()), FilePiece::text("|I075|1|h|\r\n"),
                            FilePiece::range(a, dayA.size()), FilePiece::range(b, dayB.size()), FilePiece::range(t, -1)});
    EXPECT_EQ(readAll(f.stamped), QByteArray("|I030|40|\r\n|I050|x|\r\n|I075|1|h|\r\n|I200|A|\r\n"
                                             "|I250|QTD_LIN_I990|\r\n|I200|B|\r\n|I990|7|\r\n|J900|41|\r\n"));
}

TEST(EcdFiles, FailedRewriteNamesItsCauseThenTellsTheCounts)
{
    QTemporaryDir dir;
    const FileNames f = filesIn(dir);
    writeFile(f.working, "|I030|QTD_LIN_I030|\r\n");
    const QString hint = "Erro ao Substituir totalizadores do arquivo, devido ao tamanho do mesmo. \r"
                         "Substitua manualmente as palavras \"QTD_LIN_I030\"  por 40\r"
                         ", \"QTD_LIN_J900\" por 41\r, \"QTD_LIN_I990\" por 7\r, \"QTD_LIN_9900\" por 9";
    // The complete file cannot be written: a full disk (a link to the device that is always full;
    // the failed rewrite removes the link, never the device), a folder in its place.
    const struct {
        QString complete;
        QString cause;
    } cases[] = {
        {dir.filePath("cheio"), QString::fromUtf8("disco cheio")},
        {dir.filePath("pasta"), QString::fromUtf8("Não foi possível gravar o arquivo")},
    };
    ASSERT_TRUE(QDir(dir.path()).mkpath("pasta"));
    QFile::link("/dev/full", dir.filePath("cheio"));
    for (const auto& c : cases) {
        if (!QFileInfo::exists(c.complete))
            continue;
        FileNames g = f;
        g.stamped = c.complete;
        try {
            SubstituiTotalizadores(g, 40, 41, 3, 4, 1, 7, 9);
            ADD_FAILURE() << "no error";
        } catch (const db::Error& e) {
            const QStringList parts = e.message().split('\r');
            EXPECT_TRUE(parts.first().contains(c.cause)) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith("\r" + hint)) << e.message().toStdString();
        }
        EXPECT_TRUE(QFile::exists(f.working));
    }
}

TEST(EcdFiles, TheWriterSaysAFullDiskIsFull)
{
    QTemporaryDir dir;
    const QString full = dir.filePath("cheio");
    if (!QFile::link("/dev/full", full) || !QFileInfo::exists(full))
        GTEST_SKIP() << "no /dev/full here";
    try {
        RecordWriter w(full);
        for (int i = 0; i < 100000; ++i)
            w.write("I200", {QString::number(i), "01122023", "100", "N"});
        w.close();
        FAIL() << "no error";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("disco cheio"))) << e.message().toStdString();
    }
}

TEST(EcdFiles, FailedRewriteLeavesTheWorkingFileInItsFinalOrder)
{
    QTemporaryDir dir;
    FileNames f = filesIn(dir);
    f.stamped = dir.filePath("pasta");
    ASSERT_TRUE(QDir(dir.path()).mkpath("pasta/inside"));
    writeFile(f.working, "|I030|QTD_LIN_I030|\r\n|I200|B|\r\n|I200|A|\r\n|I990|QTD_LIN_I990|\r\n");
    EXPECT_THROW(SubstituiTotalizadores(f, 5, 5, 5, 6, 1, 5, 1,
                                        {FilePiece::range(0, 21), FilePiece::text("|I075|1|h|\r\n"),
                                         FilePiece::range(31, 10), FilePiece::range(21, 10), FilePiece::range(41, -1)}),
                 db::Error);
    // Only the counts are left to put in by hand.
    EXPECT_EQ(readAll(f.working), QByteArray("|I030|QTD_LIN_I030|\r\n|I075|1|h|\r\n|I200|A|\r\n|I200|B|\r\n"
                                             "|I990|QTD_LIN_I990|\r\n"));
    EXPECT_FALSE(QFile::exists(f.working + ".ordem"));
}
