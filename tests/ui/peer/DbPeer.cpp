// Another process on a test's SQLite database, for the tests that must see what a second program
// sees (the locks the test holds, what reached the file). Kept apart from the test program so that
// nothing of the test's own process state (open descriptors, locks) can leak into it.
//
//   db_peer locks FILE   prints "db=<pid> shm=<pid>": the process holding SQLite's shared lock on
//                        the database file and its lock on the -shm file (0 when nobody does)
//   db_peer count FILE   opens the database as the program does, prints the IDs of table T_SAVES
//                        and closes it (the last connection to close checkpoints and removes the
//                        write-ahead log)
//   db_peer hold FILE    opens the database and reads T_SAVES, prints "open", waits for a line on
//                        its input, then prints the IDs of T_SAVES as seen then and closes
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// Who holds a lock that conflicts with a write lock on [start, start + len) of `path`.
long lockHolder(const QByteArray& path, off_t start, off_t len)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    const int rc = ::fcntl(fd, F_GETLK, &fl);
    ::close(fd);   // this process holds no lock on the file: closing drops nothing
    if (rc != 0)
        return -1;
    return fl.l_type == F_UNLCK ? 0 : long(fl.l_pid);
}

int locks(const QString& file)
{
    // SQLite's unix locking: the shared lock of an open connection covers the 510 bytes after
    // the pending and reserved bytes at 1 GiB; in WAL mode every connection keeps a read lock on
    // the -shm file's "dead man switch" byte (offset 128) while it is open.
    const off_t pending = 0x40000000;
    const long db = lockHolder(QFile::encodeName(file), pending + 2, 510);
    const long shm = lockHolder(QFile::encodeName(file + "-shm"), 128, 1);
    std::printf("db=%ld shm=%ld\n", db, shm);
    return db < 0 || shm < 0 ? 2 : 0;
}

// Prints the IDs of T_SAVES, comma-separated; false on failure.
bool printSaves(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec("SELECT ID FROM T_SAVES ORDER BY ID")) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return false;
    }
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    std::printf("%s\n", qPrintable(ids.join(',')));
    std::fflush(stdout);
    return true;
}

int readSaves(const QString& file, bool hold)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peer");
        db.setDatabaseName(file);
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
        if (!db.open()) {
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
            return 2;
        }
        if (hold) {
            QSqlQuery q(db);
            // The first read opens the write-ahead log and takes the locks of a reader.
            q.exec("SELECT COUNT(*) FROM T_SAVES");
            q.finish();
            std::printf("open\n");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
        }
        ok = printSaves(db);
        db.close();
    }
    QSqlDatabase::removeDatabase("peer");
    return ok ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == "locks")
        return locks(args[2]);
    if (args.size() == 3 && (args[1] == "count" || args[1] == "hold"))
        return readSaves(args[2], args[1] == "hold");
    std::fprintf(stderr, "usage: db_peer locks|count|hold FILE\n");
    return 2;
}
