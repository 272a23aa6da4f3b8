// An I250 line names its standard history by the code of an I075 line: a history code holding
// "|" is written the same way in both (the fixture's history "A|B" of entry 1002).
#include "EcdFixture.h"
#include "ecd/AcaoEcd.h"
#include "support/TestDb.h"

#include <QSet>
#include <QTemporaryDir>

using namespace ecdtest;

namespace {
class HistoryCodeTest : public testsupport::DbTest {};
}

TEST_P(HistoryCodeTest, EveryItemPointsToItsHistoryLine)
{
    buildFixture();
    QTemporaryDir dir;
    const QString path = dir.filePath("ECD.txt");
    ecd::AcaoEcd(conn()).gerar(1, path);
    const QStringList lines = fileLines(path);
    QSet<QString> histories;
    for (const QString& l : only(lines, {"I075"}))
        histories.insert(l.section('|', 2, 2));
    EXPECT_TRUE(histories.contains("A#39#39B"));
    const QStringList items = only(lines, {"I250"});
    ASSERT_FALSE(items.isEmpty());
    for (const QString& l : items)
        EXPECT_TRUE(histories.contains(l.section('|', 7, 7))) << l.toStdString();
}

APURACAO_DB_TESTS(HistoryCodeTest);
