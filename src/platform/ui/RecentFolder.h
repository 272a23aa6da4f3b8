#pragma once
// Where the file pickers of the module start. A picker proposes the folder the user last chose a
// file or folder in (while the program runs), else the user's documents folder, else the home
// folder: never a folder of another system (such as "C:\") that does not exist here.
#include <QString>

namespace ui::RecentFolder {

// The folder a picker starts in.
QString start();
// `fileName` inside start(), with native separators.
QString proposed(const QString& fileName);
// Remembers the folder of a chosen file (`isFolder`: the path is itself the folder). An empty
// path changes nothing.
void remember(const QString& path, bool isFolder = false);
// Forgets the remembered folder (the next picker starts in the documents folder again).
void forget();

} // namespace ui::RecentFolder
