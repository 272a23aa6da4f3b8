// The file pickers and the SQLite database in the folder they list.
//
// A file dialog types every entry of its folder. Typing by content opens and closes the file, and
// on Linux closing any descriptor of a file drops every POSIX lock the process holds on it: a
// picker over the database's folder silently gave up SQLite's locks, another program then
// checkpointed and removed the write-ahead log this process still wrote to, and later saves were
// lost. These tests run the dialog service's real dialogs and ask a second process (db_peer) what
// it sees.
#include "support/TestDb.h"

#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileIcons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace {

// Runs db_peer and returns what it printed.
std::string peer(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(APURACAO_DB_PEER), args);
    if (!p.waitForFinished(60000))
        return "db_peer did not finish";
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "db_peer failed: " + p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().trimmed().toStdString();
}

struct Browsed {
    bool typedEveryEntry = false;
    bool nameOnlyIcons = false;
};

// Runs `open` (which shows a picker over `dir` through the dialog service) and, once the file
// dialog's model has listed the folder and typed each of `names` (its icon provider has been asked
// about them), cancels it. A print dialog on the way is sent to its "print to file" browser first
// and cancelled after it.
Browsed browse(const std::function<void()>& open, const QString& dir, const QStringList& names)
{
    Browsed b;
    bool fileDialogDone = false;
    bool browserAsked = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            auto* model = dialog->findChild<QFileSystemModel*>();
            bool typed = model != nullptr;
            for (const QString& name : names) {
                if (!typed)
                    break;
                const QModelIndex i = model->index(QDir(dir).filePath(name));
                typed = i.isValid() && !model->type(i).isEmpty();
            }
            if (typed) {
                b.typedEveryEntry = true;
                b.nameOnlyIcons = dynamic_cast<ui::NameOnlyFileIcons*>(model->iconProvider()) != nullptr;
            }
            if (typed || clock.elapsed() > 30000) {
                fileDialogDone = true;
                dialog->reject();
            }
        } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
            if (fileDialogDone || clock.elapsed() > 30000) {
                print->reject();
            } else if (!browserAsked) {
                browserAsked = true;
                auto* browser = print->findChild<QAbstractButton*>("fileBrowser");
                if (browser)   // clicked from the event loop: the browser runs a loop of its own
                    QMetaObject::invokeMethod(browser, &QAbstractButton::click, Qt::QueuedConnection);
                else
                    print->reject();
            }
        }
    });
    poll.start();
    open();
    return b;
}

struct Picker {
    const char* name;
    std::function<void(ui::DialogService&, const QString& dir)> open;
};
void PrintTo(const Picker& p, std::ostream* os) { *os << p.name; }

class FilePickerOverDatabaseFolder : public ::testing::TestWithParam<Picker> {};

} // namespace

// A picker over the database's own folder leaves this process's SQLite locks in place: another
// program that opens and closes the database meanwhile leaves the write-ahead log alone, and a save
// made afterwards reaches the file, even when a third program still has the database open when
// this one closes it.
TEST_P(FilePickerOverDatabaseFolder, KeepsTheDatabaseLocksAndLaterSaves)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("apuracao.db");
    const std::string heldByMe = QString("db=%1 shm=%1").arg(QCoreApplication::applicationPid()).toStdString();
    const QString name = "picker_locks";
    QProcess holder;
    {
        QSqlDatabase base = db::Connection::openDatabase(file, name, true);
        db::Connection c(base);
        c.exec("CREATE TABLE T_SAVES (ID INTEGER)");
        c.exec("INSERT INTO T_SAVES VALUES (1)");
        ASSERT_TRUE(QFileInfo::exists(file + "-wal"));
        ASSERT_TRUE(QFileInfo::exists(file + "-shm"));
        ASSERT_EQ(peer({"locks", file}), heldByMe) << "the second process cannot see this one's locks";

        ui::QtDialogs qtDialogs;
        const Browsed b = browse([&] { GetParam().open(qtDialogs, dir.path()); }, dir.path(),
                                 {"apuracao.db", "apuracao.db-wal", "apuracao.db-shm"});
        ASSERT_TRUE(b.typedEveryEntry) << "the dialog never typed the database's files";
        EXPECT_TRUE(b.nameOnlyIcons);

        EXPECT_EQ(peer({"locks", file}), heldByMe);
        // Another program opens, reads and closes the database; a third one keeps it open.
        EXPECT_EQ(peer({"count", file}), "1");
        holder.start(QStringLiteral(APURACAO_DB_PEER), {"hold", file});
        ASSERT_TRUE(holder.waitForReadyRead(60000));
        ASSERT_EQ(holder.readLine().trimmed().toStdString(), "open");

        c.exec("INSERT INTO T_SAVES VALUES (2)");
        c.release();
    }
    db::Connection::closeDatabase(name);
    holder.write("\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(60000));
    EXPECT_EQ(holder.readAll().trimmed().toStdString(), "1,2")
        << "the save did not reach the program that kept the database open";
    EXPECT_EQ(peer({"count", file}), "1,2") << "a save made after the dialog was lost";
}

INSTANTIATE_TEST_SUITE_P(
    Pickers, FilePickerOverDatabaseFolder,
    ::testing::Values(
        // The ECD "Salvar como" and the grid export.
        Picker{"Save", [](ui::DialogService& s, const QString& dir) {
                   s.file({ui::FileRequest::Save, "Salvar como", {}, "TXT", dir});
               }},
        // The "Termo de Verificação" picker.
        Picker{"Open", [](ui::DialogService& s, const QString& dir) {
                   s.file({ui::FileRequest::Open, "Termo", {}, {}, dir});
               }},
        // The report's printer choice, "print to file", browsing for the file.
        Picker{"PrintToFile", [](ui::DialogService& s, const QString& dir) {
                   QPrinter printer;
                   printer.setOutputFormat(QPrinter::PdfFormat);
                   printer.setOutputFileName(QDir(dir).filePath("relatorio.pdf"));
                   s.choosePrinter(printer, nullptr);
               }}),
    [](const ::testing::TestParamInfo<Picker>& info) { return std::string(info.param.name); });
