#pragma once

#include "RunState.h"

namespace sortiva {

// Merges the small files (Size <= MergeLimit) into package entries by next
// fit from the largest to the smallest, keeps the files in PackagedFiles and
// leaves the table sorted again: large entries first, then the packages.
void MergeSmallFiles(RunState& state);

// Replaces every package entry by its files, which take the package's group.
// The table becomes: the searched large entries, all small files in their
// merge order, then the set-aside entries that are not packages.
void SplitPackages(RunState& state);

} // namespace sortiva
