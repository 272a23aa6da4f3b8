#include "Routines.h"

namespace hostdb {

void registerConsolidationRoutines()
{
}

} // namespace hostdb
