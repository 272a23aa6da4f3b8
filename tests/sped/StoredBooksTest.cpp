// The books a closing keeps (sped::storeBook and its siblings), on both databases: the last book of
// each kind per closing, replaced whole by the next store, read back whole, in part or into a file;
// a store that fails leaves the stored copy as it was; exporting nothing writes nothing.
#include "sped/GenerationRun.h"
#include "support/StoredBooks.h"
#include "support/TestDb.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using sped::Book;
using testsupport::DbTest;
using testsupport::storeBook;
using testsupport::storedBook;

namespace {

// A book of `size` bytes whose content tells where each byte is.
QByteArray book(qint64 size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(seed + i % 241);
    return b;
}

// A source that announces `size` bytes and fails after giving `failAfter` of them.
class FailingSource : public QIODevice {
public:
    FailingSource(qint64 size, qint64 failAfter) : m_size(size), m_failAfter(failAfter) {}
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min(max, m_failAfter - pos());
        if (n <= 0) {
            setErrorString("disco removido");
            return -1;
        }
        std::fill(data, data + n, 'x');
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size, m_failAfter;
};

QByteArray fileContent(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class StoredBooksTest : public DbTest {};

TEST_P(StoredBooksTest, EachClosingKeepsTheLastBookOfEachKind)
{
    // More than one chunk of a write and one piece of a read, so that the pieces meet.
    const QByteArray first = book(5 * 1024 * 1024 + 3, 'a'), second = book(700, 'b');
    const QByteArray ecf = book(90, 'c'), otherClosing = book(40, 'd');
    storeBook(1, Book::ECD, first);
    storeBook(1, Book::ECF, ecf);
    storeBook(2, Book::ECD, otherClosing);
    EXPECT_EQ(storedBook(1, Book::ECD).toByteArray(), first);
    storeBook(1, Book::ECD, second);

    const struct {
        qint64 closing;
        Book kind;
        QByteArray expected;  // null: none stored
    } cases[] = {
        {1, Book::ECD, second}, {1, Book::ECF, ecf}, {2, Book::ECD, otherClosing}, {2, Book::ECF, {}}, {3, Book::ECD, {}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("closing %1 %2").arg(c.closing).arg(sped::bookName(c.kind)).toStdString());
        const bool stored = !c.expected.isNull();
        EXPECT_EQ(sped::hasStoredBook(conn(), c.closing, c.kind), stored);
        EXPECT_EQ(storedBook(c.closing, c.kind).isNull(), !stored);
        EXPECT_EQ(storedBook(c.closing, c.kind).toByteArray(), c.expected);
        EXPECT_EQ(sped::storedBookBeginning(conn(), c.closing, c.kind, 64), c.expected.left(64));
        const QString path = dir.filePath(QString("%1-%2.txt").arg(c.closing).arg(sped::bookName(c.kind)));
        EXPECT_EQ(sped::exportBook(conn(), c.closing, c.kind, path), stored);
        EXPECT_EQ(fileContent(path), stored ? c.expected : QByteArray("<missing>"));
    }
    EXPECT_EQ(db::Query::scalar("SELECT COUNT(*) FROM APURACAO_CONTABIL_ARQUIVO").toInt(), 3) << "one row per book";
}

TEST_P(StoredBooksTest, AFailedStoreLeavesTheStoredCopyAsItWas)
{
    const QByteArray earlier = book(3000, 'e');
    const struct {
        const char* what;
        qint64 size, failAfter;
        bool earlierCopy;
    } cases[] = {
        {"fails at once, a copy stored", 10, 0, true},
        {"fails after two chunks, a copy stored", 5 * 1024 * 1024, 2 * 1024 * 1024 + 10, true},
        {"fails after two chunks, none stored", 5 * 1024 * 1024, 2 * 1024 * 1024 + 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db::Query::run("DELETE FROM APURACAO_CONTABIL_ARQUIVO");
        if (c.earlierCopy)
            storeBook(1, Book::ECD, earlier);
        FailingSource source(c.size, c.failAfter);
        source.open(QIODevice::ReadOnly);
        EXPECT_THROW(sped::storeBook(conn(), 1, Book::ECD, source), db::Error);
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(storedBook(1, Book::ECD).toByteArray(), c.earlierCopy ? earlier : QByteArray());
        EXPECT_EQ(sped::hasStoredBook(conn(), 1, Book::ECD), c.earlierCopy);
    }
    // The caller's transaction undone after a successful store takes the new copy back too.
    storeBook(1, Book::ECD, earlier);
    EXPECT_THROW(db::inTransaction(conn(),
                                   [&] {
                                       storeBook(1, Book::ECD, "newer");
                                       throw db::Error("stamps refused");
                                   }),
                 db::Error);
    EXPECT_EQ(storedBook(1, Book::ECD).toByteArray(), earlier);
}

TEST_P(StoredBooksTest, ExportingWhatIsNotStoredLeavesTheFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ECD.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("user's file");
    f.close();
    storeBook(1, Book::ECF, "only the ECF");
    EXPECT_FALSE(sped::exportBook(conn(), 1, Book::ECD, path));
    EXPECT_EQ(fileContent(path), QByteArray("user's file"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ECD.txt"}) << "no working file left";
    // A file that cannot be read is refused by name, and nothing is stored.
    EXPECT_THROW(sped::storeBookFile(conn(), 1, Book::ECD, dir.filePath("missing.txt")), db::Error);
    EXPECT_FALSE(sped::hasStoredBook(conn(), 1, Book::ECD));
}

APURACAO_DB_TESTS(StoredBooksTest);
