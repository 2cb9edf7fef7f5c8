#pragma once

#include "RunState.h"

namespace sortiva {

// Forms the groups of a run from the prepared table (sorted by descending
// size, every entry at most GroupSize and in no group). Cycle after cycle, it
// commits the first combination of free items, in the order of the classic
// search (passes by growing item count, combinations in lexicographic order of
// their indices, the largest fitting item at the last position), whose sum
// reaches LowerBound, topped up with the smallest free items; when none does,
// the first combination with the largest sum. Honours StopRequested (drops the
// uncommitted best) and TimeUp (commits at the next evaluation).
//
// The result is exactly that of the classic exhaustive enumeration; the speed
// comes from skipping taken entries, binary searches for the room left, and
// pruning only subtrees that provably hold no combination that could replace
// Best or reach LowerBound. The proofs are exact: a branch and bound for the
// largest total of a subtree, tables of every total of a few items near the
// end of the list, the common step of the sizes (odd sizes never fill an even
// room with an even count), equal sizes standing in for each other, and
// remembered answers. While TimeUp is set the pruning is off, since then the
// very next combination decides. The depth of a combination is unbounded: the
// search keeps its own stack.
void FormGroups(RunState& state);

// Turns Best into a group: a new last child of the root, captioned with its
// total; every member takes the node's number. Best.Sum becomes 0.
void CommitGroup(RunState& state);

} // namespace sortiva
