#pragma once
// The ECF part of the layout registry (Layouts.h): every ECF layout, newest first.
#include "Layouts.h"

#include <vector>

namespace sped::detail {

std::vector<Layout> ecfLayouts();

} // namespace sped::detail
