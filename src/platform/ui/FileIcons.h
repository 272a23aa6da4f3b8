#pragma once
// Icons and type descriptions of the file pickers, from the file's name only.
//
// Qt's own providers guess a file's type from its first bytes (QMimeDatabase::mimeTypeForFile in
// its default mode), and a file dialog asks them about every entry of the folder it lists. Guessing
// opens and closes the file; on Linux closing any descriptor of a file drops every POSIX lock this
// process holds on it. When the folder is the SQLite database's, that silently gives up SQLite's
// locks on the open database and its -wal/-shm, and another process may then checkpoint and delete
// the write-ahead log this process still writes to. This provider never opens a file: a folder is
// a folder, anything else is typed by its name (glob patterns of the MIME database).
#include <QAbstractFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>

namespace ui {

class NameOnlyFileIcons : public QAbstractFileIconProvider {
public:
    NameOnlyFileIcons();

    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

    // The MIME type a name suggests (application/octet-stream when none does). Looks at `fileName`
    // as text only; the file need not exist.
    QMimeType typeOfName(const QString& fileName) const;

private:
    QMimeDatabase m_mime;
    QIcon m_folder;
    QIcon m_file;
    QIcon m_drive;
    QIcon m_computer;
    QIcon m_desktop;
    QIcon m_trash;
    QIcon m_network;
};

} // namespace ui
