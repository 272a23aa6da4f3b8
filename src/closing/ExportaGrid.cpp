#include "ExportaGrid.h"

namespace closing {
void ExportaGrid(ui::DBGrid*) {}
}
