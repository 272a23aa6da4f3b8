#include "GenerationRun.h"

#include "platform/db/Cursor.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Routines.h"
#include "platform/hostdb/SharedRoutines.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sped {

namespace {

QString t(const char* s) { return QString::fromUtf8(s); }

// Working files: "<file name>.apuracao-XXXXXX.tmp" beside the output.
const char* const WorkingMark = ".apuracao-";
const char* const WorkingEnd = ".tmp";

QString workingTemplate(const QString& output)
{
    const QFileInfo fi(output);
    return fi.absoluteDir().filePath(fi.fileName() + WorkingMark + "XXXXXX" + WorkingEnd);
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The file a path names once its folder is resolved (the file itself need not exist).
QString resolved(const QString& path)
{
    const QFileInfo fi(path);
    const QString dir = fi.absoluteDir().canonicalPath();
    return dir.isEmpty() ? fi.absoluteFilePath() : QDir(dir).filePath(fi.fileName());
}

// The SQLite database file of a session, empty for a server or a memory database.
QString databaseFile(db::Connection& c)
{
    if (c.kind() != db::Kind::SQLite)
        return QString();
    const QString name = c.qt().databaseName();
    if (name.isEmpty() || name == ":memory:" || name.startsWith("file::memory:"))
        return QString();
    return QFileInfo(name).absoluteFilePath();
}

QString lockFileOf(const QString& dbFile) { return dbFile + "-geracao"; }

int lockClass(Book book) { return book == Book::ECD ? 7301 : 7302; }

// The runs of this process (database, book, closing).
QMutex g_memoryLocksMutex;
QSet<QString> g_memoryLocks;

} // namespace

QString bookName(Book book) { return book == Book::ECD ? QStringLiteral("ECD") : QStringLiteral("ECF"); }

QString oneLine(const QString& message)
{
    QString s = message;
    s.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
    return s.simplified();
}

QString fileErrorText(const QString& path, const QString& systemText)
{
    const int code = errno;
    const QFileInfo fi(path);
    const QStorageInfo disk(fi.absoluteDir());
    const bool full = code == ENOSPC || code == EDQUOT || (disk.isValid() && disk.bytesAvailable() == 0);
    if (full)
        return t("Não há espaço livre no disco para gravar o arquivo \"%1\" (disco cheio).").arg(fi.absoluteFilePath());
    const QString why = systemText.trimmed().isEmpty() || systemText == "Unknown error"
                            ? QString::fromLocal8Bit(std::strerror(code ? code : EIO))
                            : systemText;
    return t("Não foi possível gravar o arquivo \"%1\": %2").arg(fi.absoluteFilePath(), why);
}

void checkOutputPath(db::Connection& c, const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        throw db::Error(t("É necessário informar o Caminho onde o Arquivo será gerado!"));
    const QFileInfo fi(trimmed);
    if (fi.fileName().isEmpty() || trimmed.endsWith('/'))
        throw db::Error(t("Operação não permitida! \"%1\" é uma pasta: informe o nome do arquivo a ser gerado.")
                            .arg(trimmed));
    const QFileInfo dir(fi.absolutePath());
    if (!dir.exists() || !dir.isDir())
        throw db::Error(t("Operação não permitida! A pasta \"%1\" não existe.").arg(fi.absolutePath()));
    struct stat st {};
    if (::stat(QFile::encodeName(fi.absoluteFilePath()).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw db::Error(t("Operação não permitida! \"%1\" não é um arquivo comum (é uma pasta, um dispositivo ou "
                          "outro tipo de arquivo): informe outro nome de arquivo.")
                            .arg(fi.absoluteFilePath()));
    if (isOpenDatabaseFile(c, fi.absoluteFilePath()))
        throw db::Error(t("Operação não permitida! \"%1\" é o banco de dados aberto ou um de seus arquivos: "
                          "informe outro nome de arquivo.")
                            .arg(fi.absoluteFilePath()));
}

bool isOpenDatabaseFile(db::Connection& c, const QString& path)
{
    const QString dbFile = databaseFile(c);
    if (dbFile.isEmpty() || path.trimmed().isEmpty())
        return false;
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString target = resolved(file);
    for (const QString& suffix : {QString(), QString("-wal"), QString("-shm"), QString("-journal"), QString("-geracao")}) {
        const QString other = dbFile + suffix;
        if (target == resolved(other) || sameFile(file, other))
            return true;
    }
    return false;
}

void checkGenerationRights(db::Connection& c, qint64 company)
{
    const QString user = UsuarioBanco(c);
    const bool allowed =
        hostdb::Routines::call("ORVEX.PERMISSAO_EMPRESA", {double(company)}, c).toInt() == 1;
    if (!allowed)
        throw db::Error(t("Operação não permitida! O usuário %1 não tem acesso à empresa %2.").arg(user).arg(company));
    const QVariant noUpdate = hostdb::Routines::call("ORVEX.PKG_ORVEX.GET_NO_UPDATE", {}, c);
    const bool mayChange =
        db::Query::scalar(c.dialect().mayUpdateSql(), {{"TABELA", QString("APURACAO_CONTABIL")}}, c).toInt() == 1;
    if ((!noUpdate.isNull() && noUpdate.toInt() == 1) || !mayChange)
        throw db::Error(t("Operação não permitida! O usuário %1 não tem permissão para alterar a apuração contábil "
                          "(a geração grava o arquivo e o usuário na apuração).")
                            .arg(user));
}

// ---- the lock ----

struct GenerationRun::Lock {
    db::Connection* conn = nullptr;
    Book book = Book::ECD;
    qint64 closing = 0;
    int fd = -1;              // SQLite: the lock file, with an open-file-description lock on one byte
    QString memoryKey;        // the process-wide set of this process's runs
    bool server = false;      // PostgreSQL: an advisory lock of the session

    ~Lock()
    {
        if (fd >= 0)
            ::close(fd);  // frees the lock of this description only
        if (!memoryKey.isEmpty()) {
            QMutexLocker l(&g_memoryLocksMutex);
            g_memoryLocks.remove(memoryKey);
        }
        if (server) {
            try {
                db::Query::scalar("SELECT pg_advisory_unlock(CAST(:CLASSE AS INTEGER), CAST(:ID AS INTEGER))",
                                  {{"CLASSE", lockClass(book)}, {"ID", closing}}, *conn);
            } catch (const std::exception&) {
                // The session's end frees it.
            }
        }
    }
};

GenerationRun::GenerationRun(db::Connection& c, Book book, qint64 closingId, const QString& output)
    : m_conn(c), m_output(QFileInfo(output.trimmed()).absoluteFilePath())
{
    const QString busy = t("Operação não permitida! Uma geração do arquivo %1 desta apuração contábil (%2) já está "
                           "em andamento. Aguarde o seu término e tente novamente.")
                             .arg(bookName(book))
                             .arg(closingId);
    auto lock = std::make_unique<Lock>();
    lock->conn = &c;
    lock->book = book;
    lock->closing = closingId;
    // Runs of this process first: a session may take its own database lock again.
    {
        const QSqlDatabase& q = c.qt();
        const QString key = QString("%1|%2|%3|%4|%5")
                                .arg(q.driverName(), q.hostName(), q.databaseName())
                                .arg(int(book))
                                .arg(closingId);
        QMutexLocker l(&g_memoryLocksMutex);
        if (g_memoryLocks.contains(key))
            throw db::Error(busy);
        g_memoryLocks.insert(key);
        lock->memoryKey = key;
    }
    if (c.kind() == db::Kind::PostgreSQL) {
        const bool got = db::Query::scalar("SELECT CASE WHEN pg_try_advisory_lock(CAST(:CLASSE AS INTEGER), "
                                           "CAST(:ID AS INTEGER)) THEN 1 ELSE 0 END",
                                           {{"CLASSE", lockClass(book)}, {"ID", closingId}}, c)
                             .toInt() == 1;
        if (!got)
            throw db::Error(busy);
        lock->server = true;
    } else if (const QString dbFile = databaseFile(c); !dbFile.isEmpty()) {
        // A file of its own beside the database, never the database's files: closing a descriptor of
        // those would drop the database's locks. An open-file-description lock belongs to this
        // descriptor alone and ends with the process.
        const QByteArray name = QFile::encodeName(lockFileOf(dbFile));
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            throw db::Error(t("Não foi possível criar o arquivo de controle \"%1\": %2")
                                .arg(lockFileOf(dbFile), QString::fromLocal8Bit(std::strerror(errno))));
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t(closingId) * 2 + (book == Book::ECD ? 0 : 1);
        fl.l_len = 1;
        if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            const int code = errno;
            ::close(fd);
            if (code == EAGAIN || code == EACCES)
                throw db::Error(busy);
            throw db::Error(t("Não foi possível reservar a apuração contábil para a geração: %1")
                                .arg(QString::fromLocal8Bit(std::strerror(code))));
        }
        lock->fd = fd;
    }
    checkOutputPath(c, m_output);
    m_lock = std::move(lock);
    removeLeftovers(m_output);
}

GenerationRun::~GenerationRun()
{
    for (Working& w : m_working) {
        w.file->close();
        if (w.remove)
            QFile::remove(w.path);
    }
    m_working.clear();
    m_lock.reset();
}

QString GenerationRun::workingFile()
{
    auto f = std::make_unique<QTemporaryFile>(workingTemplate(m_output));
    f->setAutoRemove(false);
    if (!f->open())
        throw db::Error(fileErrorText(m_output, f->errorString()));
    // Held for the run: a later run removes only working files nobody holds.
    ::flock(f->handle(), LOCK_EX | LOCK_NB);
    // A temporary file is the owner's alone; the book it becomes gets the permissions of any file
    // the user creates.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(f->handle(), 0666 & ~mask);
    const QString name = f->fileName();
    m_working.push_back({std::move(f), name, true});
    return name;
}

QString GenerationRun::keep(const QString& working)
{
    const QFileInfo out(m_output);
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    const QString suffix = out.suffix().isEmpty() ? QString("txt") : out.suffix();
    QString name;
    for (int n = 0;; ++n) {
        name = out.absoluteDir().filePath(out.completeBaseName() + "_BKP-" + stamp + (n ? QString("-%1").arg(n) : "")
                                          + "." + suffix);
        if (!QFileInfo::exists(name))
            break;
    }
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(working, name))
        return working;
    for (Working& w : m_working)
        if (w.path == working)
            w.remove = false;
    return name;
}

void GenerationRun::finish(const QString& complete, const std::function<void(const QString&)>& store)
{
    if (store)
        store(complete);
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(complete).toStdString(), QFile::encodeName(m_output).toStdString(), ec);
    if (ec)
        throw db::Error(t("O arquivo foi gravado na apuração contábil, mas não pôde ser colocado em \"%1\": %2. "
                          "Use \"Exportar\" para gravá-lo.")
                            .arg(m_output, QString::fromLocal8Bit(ec.message().c_str())));
    for (Working& w : m_working)
        if (w.path == complete)
            w.remove = false;
}

namespace {

// Whether a run alive holds the working file (its lock); a missing file is held by nobody.
bool heldByARun(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !free;
}

} // namespace

int GenerationRun::removeLeftovers(const QString& output)
{
    const QFileInfo fi(output);
    const QString prefix = fi.fileName() + WorkingMark;
    const int workingSize = int(prefix.size()) + 6 + int(qstrlen(WorkingEnd));
    int removed = 0;
    const QDir dir = fi.absoluteDir();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // "<output>.apuracao-XXXXXX.tmp", and the temporary files of a writer working on it
        // ("<output>.apuracao-XXXXXX.tmp.YYYYYY"), which belong to the working file's run.
        if (!name.startsWith(prefix) || name.size() < workingSize
            || name.mid(workingSize - int(qstrlen(WorkingEnd)), int(qstrlen(WorkingEnd))) != WorkingEnd
            || (name.size() > workingSize && name.at(workingSize) != QLatin1Char('.')))
            continue;
        const QString working = dir.filePath(name.left(workingSize));
        if (!heldByARun(working) && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

// ---- the books a closing keeps ----

namespace {

db::LargeValueRow bookRow(qint64 closingId, Book book)
{
    return {"APURACAO_CONTABIL_ARQUIVO", {{"ID_APURACAO_CONTABIL", closingId}, {"LIVRO", bookName(book)}}, "ARQUIVO"};
}

} // namespace

void storeBook(db::Connection& c, qint64 closingId, Book book, QIODevice& source)
{
    // Replacing a large value makes SQLite page through it: a small page cache keeps that flat.
    const db::PageCacheLimit cache(c, 8192);
    db::storeLargeValue(c, bookRow(closingId, book), source);
}

void storeBookFile(db::Connection& c, qint64 closingId, Book book, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw db::Error(QString("Não foi possível ler o arquivo \"%1\": %2").arg(path, f.errorString()));
    storeBook(c, closingId, book, f);
}

bool exportBook(db::Connection& c, qint64 closingId, Book book, const QString& path)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw db::Error(fileErrorText(path, out.errorString()));
    bool found = false;
    try {
        found = db::readLargeValue(c, bookRow(closingId, book), out);
    } catch (const db::Error&) {
        // A failed write names the file in the system's words; a failed read keeps the database's.
        out.cancelWriting();
        if (out.error() != QFileDevice::NoError)
            throw db::Error(fileErrorText(path, out.errorString()));
        throw;
    }
    if (!found) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        throw db::Error(fileErrorText(path, out.errorString()));
    return true;
}

QByteArray storedBookBeginning(db::Connection& c, qint64 closingId, Book book, qint64 bytes)
{
    QByteArray beginning;
    QBuffer sink(&beginning);
    sink.open(QIODevice::WriteOnly);
    db::readLargeValue(c, bookRow(closingId, book), sink, bytes);
    return beginning;
}

bool hasStoredBook(db::Connection& c, qint64 closingId, Book book)
{
    return db::Query::scalar("SELECT COUNT(*) FROM APURACAO_CONTABIL_ARQUIVO\n"
                             " WHERE ID_APURACAO_CONTABIL = :ID AND LIVRO = :LIVRO",
                             {{"ID", closingId}, {"LIVRO", bookName(book)}}, c)
               .toInt()
           > 0;
}

QVariant storedBook(db::Connection& c, qint64 closingId, Book book)
{
    QByteArray whole;
    QBuffer sink(&whole);
    sink.open(QIODevice::WriteOnly);
    if (!db::readLargeValue(c, bookRow(closingId, book), sink))
        return QVariant();
    return QVariant(whole);
}

} // namespace sped
