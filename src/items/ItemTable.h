#pragma once

#include "FileItem.h"

#include <vector>

namespace sortiva {

// The program's one ordered store of items. Between runs entries are only
// appended, flagged or regrouped, so an index stays a valid reference to its
// entry; a grouping run rebuilds and reorders the whole table.
using ItemTable = std::vector<FileItem>;

} // namespace sortiva
