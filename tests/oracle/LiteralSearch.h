#pragma once

#include "RunState.h"

namespace sortiva::reference {

// The grouping search written straight from its description, recursion and
// all, with no shortcut: the reference that FormGroups must match exactly.
// Exponential on ordinary data; for tests and benchmarks only.
void LiteralFormGroups(RunState& state);

// The exchange sort itself, quadratic: the reference for SortBySize.
void LiteralSortBySize(ItemTable& items);

} // namespace sortiva::reference
