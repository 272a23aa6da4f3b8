#pragma once
// The frame of one generation of a SPED file (ECD or ECF) of a closing, shared by both generators:
//  - the run holds a lock on the closing for this kind of file for its whole length; a second run
//    of the same closing and file (any window, any process) is refused at once;
//  - the output is checked before anything is written: never the open database or one of its
//    companion files, never a device, folder or other file that is not a regular file, never in a
//    folder that does not exist;
//  - working files get names unique to the run in the output's folder ("ECD.txt.apuracao-Ab12Cd.tmp"),
//    derived from the file name only; they are removed when the run ends, and those that a killed
//    run left behind are removed by the next run on the same output;
//  - the complete file is stored in the closing first (the caller's transaction, which stamps the
//    closing too) and only then takes the output's name in one rename: a failed store leaves the
//    earlier file at the output and the earlier stored copy as they were.
// And the stored copies themselves: the books a closing keeps, read and written only here.
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include <QTemporaryFile>

namespace sped {

enum class Book { ECD, ECF };

QString bookName(Book book);

// Whether a path names the open SQLite database or one of its companion files (-wal, -shm,
// -journal, the generations' lock file), by any name. Such a file is never to be opened by the
// program: closing it would drop the database's locks.
bool isOpenDatabaseFile(db::Connection& c, const QString& path);

// The output path a generation may write, or db::Error with the reason in the system's words.
void checkOutputPath(db::Connection& c, const QString& path);

// The session's login may generate the closing's book and stamp the closing: it may work with the
// company, it may change records (no "no update" permission) and the database lets it change the
// closing's row. db::Error otherwise, before anything is read or written.
void checkGenerationRights(db::Connection& c, qint64 company);

// One line for a terminal: the system's messages separate their parts with CR (message boxes);
// on a terminal each part would overwrite the one before.
QString oneLine(const QString& message);

// The text of a failed file operation: "disk full" when the disk is full, else the system's text.
QString fileErrorText(const QString& path, const QString& systemText);

class GenerationRun {
public:
    // Takes the lock, checks the output and clears what a killed run left beside it. db::Error when
    // another run holds the lock or the output may not be written; nothing is changed then.
    GenerationRun(db::Connection& c, Book book, qint64 closingId, const QString& output);
    ~GenerationRun();
    GenerationRun(const GenerationRun&) = delete;
    GenerationRun& operator=(const GenerationRun&) = delete;

    const QString& output() const { return m_output; }

    // A new, empty working file in the output's folder, unique to this run; removed when the run
    // ends unless it became the output (finish) or was kept (keep).
    QString workingFile();

    // Keeps a working file after the run under a plain name beside the output
    // ("ECD_BKP-20261215-093012.txt"), for the user to finish by hand; answers that name.
    QString keep(const QString& working);

    // Hands the complete file to `store` (which stores it in the closing and stamps it, committing
    // its own transaction) and then gives it the output's name in one rename. When `store` fails
    // the output is left as it was.
    void finish(const QString& complete, const std::function<void(const QString&)>& store);

    // Removes the working files that runs no longer alive left beside `output` (used at start).
    static int removeLeftovers(const QString& output);

private:
    struct Lock;
    db::Connection& m_conn;
    QString m_output;
    std::unique_ptr<Lock> m_lock;
    struct Working {
        std::unique_ptr<QTemporaryFile> file;  // held open (and locked) for the run
        QString path;                          // where it is now
        bool remove = true;                    // still this run's to remove
    };
    std::vector<Working> m_working;
};

// ---- the books a closing keeps ----
// The last ECD and the last ECF generated for it, each in a row of its
// own of APURACAO_CONTABIL_ARQUIVO (closing, book), never in the closing's row, so that storing one
// book never carries the other, nor the closing's row, through memory. Every reader and writer of
// a stored book goes through these functions; the closing's stamps (USUARIO_ECD,
// ULTIMA_DATA_GERACAO_ECD, ...) stay in APURACAO_CONTABIL and are the caller's business. A closing's
// books go with it (the closing's deletion removes every row keyed by it).

// Replaces the closing's stored book with the content of `source` (read to its end, chunk by
// chunk), in the caller's transaction or one of its own. The copy it replaces is never read; a
// failure leaves it as it was.
void storeBook(db::Connection& c, qint64 closingId, Book book, QIODevice& source);
// The same with a file; db::Error naming the file when it cannot be read.
void storeBookFile(db::Connection& c, qint64 closingId, Book book, const QString& path);

// Writes the stored book to `path` chunk by chunk, replacing the file only once it is complete;
// false (nothing written) when the closing holds no such book. The path is the caller's to check.
bool exportBook(db::Connection& c, qint64 closingId, Book book, const QString& path);

// The first `bytes` bytes of the stored book (fewer when it is shorter); empty when none is stored.
QByteArray storedBookBeginning(db::Connection& c, qint64 closingId, Book book, qint64 bytes);

// Whether the closing holds a stored book of this kind.
bool hasStoredBook(db::Connection& c, qint64 closingId, Book book);

// The whole stored book, null when none is stored. For small books and tests only: a book can be
// as large as the layouts allow.
QVariant storedBook(db::Connection& c, qint64 closingId, Book book);

} // namespace sped
