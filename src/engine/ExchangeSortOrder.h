#pragma once

#include "ByteCount.h"
#include "FileItem.h"

#include <span>
#include <vector>

namespace sortiva {

// The order in which the classic exchange sort leaves a table:
//     for i: for j > i: if size[i] < size[j] swap(i, j)
// That sort is descending by size but not stable, and which of two equal
// sizes ends first decides which file lands in which group, so the order
// must be reproduced exactly. Returns, for each final position, the index
// the entry had in `sizes`.
//
// The quadratic sort takes seconds on 65,535 entries; this takes O(n log n)
// and on millions of entries a fraction of a second. For a size v, only
// entries of at least v matter to the final order of the v's: each pass
// either drops a leading larger entry or rotates the leading run of v's by
// one while the first larger entry after it leaves. So the v's end in their
// first order, rotated between arrivals by the number of larger entries
// between them and at the end by those after the last. That needs, for each
// entry with a tie, the number of larger entries before it, and the
// rotations are replayed as insertions into a ring, which are placed
// without moving anything.
[[nodiscard]] std::vector<ItemIndex> ExchangeSortOrder(const std::vector<ByteCount>& sizes);
// The same for the entries' sizes where they are, without a copy of them.
[[nodiscard]] std::vector<ItemIndex> ExchangeSortOrder(std::span<const FileItem> items);

} // namespace sortiva
