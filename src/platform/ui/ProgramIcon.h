#pragma once
// The program's icon: a ledger page with a tick on a blue tile, drawn here at the usual sizes (no
// image file to ship or to load).
#include <QIcon>

namespace ui {

QIcon programIcon();
// Gives the application the program's icon when it has none of its own (a host's icon stays).
void useProgramIcon();

} // namespace ui
