#pragma once
// The spreadsheet export of a grid of the closings windows.
namespace ui {
class DBGrid;
}

namespace closing {
void ExportaGrid(ui::DBGrid* grid);
}
