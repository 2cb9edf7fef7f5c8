#pragma once

#include "RunState.h"

namespace sortiva {

// Drops the entries marked Removed, filling each hole from the end: the last
// live entry behind a hole moves into it (A r B C r r becomes A C B).
void CompactItems(RunState& state);

// Orders the table by descending size exactly as the exchange sort does,
// ties included (see ExchangeSortOrder). With `first`, the entries before it
// must already be in that order and each larger than every entry after it:
// the exchange sort then never swaps them, and only the rest is sorted.
void SortBySize(RunState& state, std::size_t first = 0);

// Moves the leading entries larger than GroupSize into SetAside. Needs the
// table sorted; an entry of exactly GroupSize stays.
void SetAsideOversized(RunState& state);

// After the search: when anything was set aside, adds the "Not grouped" node
// as the root's last child, gives its entries that number and appends them to
// the table again. Otherwise NotGroupedNumber becomes 0.
void ReturnSetAside(RunState& state);

} // namespace sortiva
