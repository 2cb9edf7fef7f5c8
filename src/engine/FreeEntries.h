#pragma once

#include "ByteCount.h"

#include <vector>

namespace sortiva {

// The entries of a table that are still free (in no group), with near-constant
// time steps to the next free entry at or after an index and to the previous
// free entry at or before one. Entries only ever leave, so two path-compressed
// forests do; a scan over taken entries would cost the whole table per group.
class FreeEntries {
public:
    explicit FreeEntries(std::size_t count);

    // The first free index >= i, or Count() when there is none.
    [[nodiscard]] std::size_t NextAtOrAfter(std::size_t i);
    // The last free index <= i, or Count() when there is none.
    [[nodiscard]] std::size_t PreviousAtOrBefore(std::size_t i);
    void Take(std::size_t i);
    [[nodiscard]] std::size_t Count() const { return count_; }

private:
    std::size_t count_;
    std::vector<ItemIndex> next_; // next_[i] == i: i is free; next_[count] == count
    std::vector<ItemIndex> prev_; // shifted by one: prev_[0] is the "none" root
};

} // namespace sortiva
