#pragma once

#include "RunState.h"

namespace sortiva {

// Forms the groups of a run from the prepared table (sorted by descending
// size, every entry at most GroupSize and in no group). Cycle after cycle, it
// commits the first combination of free items, in the order of the classic
// search (passes by growing item count, combinations in lexicographic order of
// their indices, the largest fitting item at the last position), whose sum
// reaches LowerBound, topped up with the smallest free items; when none does,
// the first combination with the largest sum. StopRequested ends it and drops
// the uncommitted best; TimeUp commits the best at once and then the first
// combination of every later cycle. Every loop reads both flags every few
// thousand steps, so either takes effect within a fraction of a millisecond.
//
// The result, and the sequence of SearchHooks moments, is exactly that of the
// classic exhaustive enumeration. A cycle is searched by a plain walk of that
// order with only the cheapest tests and by a walk that first proves what a
// subtree can reach (a branch and bound for its largest total, tables of
// every total of a few items near the end of the list, the grid of the sizes
// with up to three sizes off it, equal sizes standing in for each other,
// remembered answers), taking turns, so that a cycle costs at most a small
// constant times the cheaper of the two; CombinationSearch.cpp gives the
// argument. The depth of a combination is unbounded: the search keeps its
// own stack.
void FormGroups(RunState& state);

// Turns Best into a group: a new last child of the root, captioned with its
// total; every member takes the node's number. Best.Sum becomes 0.
void CommitGroup(RunState& state);

} // namespace sortiva
