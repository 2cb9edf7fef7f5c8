#pragma once

#include "RunState.h"

#include <cstdint>

namespace sortiva::reference {

// The grouping search written straight from its description, recursion and
// all, with no shortcut: the reference that FormGroups must match exactly.
// Exponential on ordinary data; for tests and benchmarks only.
void LiteralFormGroups(RunState& state);

// The same with a cap on its work: after `steps` steps (calls of a position
// and entries stepped over) it gives up, setting StopRequested as a stop
// would. False when it gave up; tests use it to find where the literal
// search would run for hours.
bool LiteralFormGroupsWithin(RunState& state, std::uint64_t steps);

// The exchange sort itself, quadratic: the reference for SortBySize.
void LiteralSortBySize(ItemTable& items);

} // namespace sortiva::reference
