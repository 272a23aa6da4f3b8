#include "RecentFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ui::RecentFolder {

namespace {
QString& remembered()
{
    static QString folder;
    return folder;
}
} // namespace

QString start()
{
    if (!remembered().isEmpty() && QFileInfo(remembered()).isDir())
        return remembered();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString proposed(const QString& fileName)
{
    return QDir::toNativeSeparators(QDir(start()).filePath(fileName));
}

void remember(const QString& path, bool isFolder)
{
    if (path.trimmed().isEmpty())
        return;
    const QFileInfo info(QDir::fromNativeSeparators(path.trimmed()));
    remembered() = isFolder ? info.absoluteFilePath() : info.absolutePath();
}

void forget() { remembered().clear(); }

} // namespace ui::RecentFolder
