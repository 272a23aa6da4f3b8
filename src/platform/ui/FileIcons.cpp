/*
 * Supplies file dialogs with icons and type texts worked out from whether an entry is a folder
 * and, if not, from its name. The constructor takes a set of standard icons from the application
 * style, and these serve the fixed icon kinds and act as fallback for files. Both per-file methods
 * go through typeOfName(), which must stay free of content reads.
 */
#include "FileIcons.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

namespace ui {

// Needs an existing QApplication, because the icons come from its style.
NameOnlyFileIcons::NameOnlyFileIcons()
{
    // Made once, in the thread that builds the dialog; the dialog's model may ask from its worker.
    QStyle* s = QApplication::style();
    m_folder = s->standardIcon(QStyle::SP_DirIcon);
    m_file = s->standardIcon(QStyle::SP_FileIcon);
    m_drive = s->standardIcon(QStyle::SP_DriveHDIcon);
    m_computer = s->standardIcon(QStyle::SP_ComputerIcon);
    m_desktop = s->standardIcon(QStyle::SP_DesktopIcon);
    m_trash = s->standardIcon(QStyle::SP_TrashIcon);
    m_network = s->standardIcon(QStyle::SP_DriveNetIcon);
}

QIcon NameOnlyFileIcons::icon(IconType type) const
{
    switch (type) {
    case Computer: return m_computer;
    case Desktop: return m_desktop;
    case Trashcan: return m_trash;
    case Network: return m_network;
    case Drive: return m_drive;
    case Folder: return m_folder;
    case File: return m_file;
    }
    return m_file;
}

QIcon NameOnlyFileIcons::icon(const QFileInfo& info) const
{
    if (info.isDir())   // stat only
        return m_folder;
    const QMimeType t = typeOfName(info.fileName());
    if (!t.isDefault()) {
        // Tries the type's own theme icon, then its generic one; without a match in the theme the
        // result is null and the plain file icon is used.
        const QIcon themed = QIcon::fromTheme(t.iconName(), QIcon::fromTheme(t.genericIconName()));
        if (!themed.isNull())
            return themed;
    }
    return m_file;
}

QString NameOnlyFileIcons::type(const QFileInfo& info) const
{
    const QMimeType t = info.isDir() ? m_mime.mimeTypeForName(QStringLiteral("inode/directory"))
                                     : typeOfName(info.fileName());
    // Falls back to the MIME name when the type has no description.
    return t.comment().isEmpty() ? t.name() : t.comment();
}

QMimeType NameOnlyFileIcons::typeOfName(const QString& fileName) const
{
    // Unlike mimeTypeForFile() in its default mode, this never reads the file's content.
    const QList<QMimeType> byName = m_mime.mimeTypesForFileName(fileName);
    return byName.isEmpty() ? m_mime.mimeTypeForName(QStringLiteral("application/octet-stream"))
                            : byName.first();
}

} // namespace ui
