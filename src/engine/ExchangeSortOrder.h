#pragma once

#include "ByteCount.h"

#include <utility>
#include <vector>

namespace sortiva {

// The order in which the classic exchange sort leaves a table:
//     for i: for j > i: if size[i] < size[j] swap(i, j)
// That sort is descending by size but not stable, and which of two equal
// sizes ends first decides which file lands in which group, so the order
// must be reproduced exactly. Returns, for each final position, the index
// the entry had in `sizes`.
//
// The quadratic sort takes seconds on 65,535 entries. This computes the same
// order in O(n log n) plus the rotations below: for a size v, only entries of
// at least v matter to the final order of the v's, and each pass either drops
// a leading larger entry or rotates the leading run of v's by one while the
// first larger entry after it leaves. A Fenwick tree counts the larger entries
// between consecutive v's, and a deque replays the rotations.
[[nodiscard]] std::vector<ItemIndex> ExchangeSortOrder(const std::vector<ByteCount>& sizes);

// The same from each entry's size and index, in any order: the caller's
// table need not be copied into a vector of sizes first. Takes the pairs'
// memory and frees it before the order is built.
using SizeAndIndex = std::pair<ByteCount, ItemIndex>;
[[nodiscard]] std::vector<ItemIndex> ExchangeSortOrder(std::vector<SizeAndIndex>&& keyed);

} // namespace sortiva
