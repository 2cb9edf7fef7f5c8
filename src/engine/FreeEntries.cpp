/*
 * Keeps two path-compressed parent chains over a table's indexes, one leading up and one leading
 * down.
 */
#include "FreeEntries.h"

namespace sortiva {

FreeEntries::FreeEntries(std::size_t count) : count_(count), next_(count + 1), prev_(count + 1)
{
    for (std::size_t i = 0; i <= count; ++i) {
        next_[i] = static_cast<ItemIndex>(i);
        prev_[i] = static_cast<ItemIndex>(i);
    }
}

std::size_t FreeEntries::NextAtOrAfter(std::size_t i)
{
    if (i >= count_)
        return count_;
    while (next_[i] != i) {
        next_[i] = next_[next_[i]];
        i = next_[i];
    }
    return i;
}

std::size_t FreeEntries::PreviousAtOrBefore(std::size_t i)
{
    // In an empty table i wraps to the largest value and slot back to 0, the "none" root, so
    // Count() is still returned.
    if (i >= count_)
        i = count_ - 1;
    std::size_t slot = i + 1;
    while (prev_[slot] != slot) {
        prev_[slot] = prev_[prev_[slot]];
        slot = prev_[slot];
    }
    return slot == 0 ? count_ : slot - 1;
}

void FreeEntries::Take(std::size_t i)
{
    next_[i] = static_cast<ItemIndex>(i + 1);
    prev_[i + 1] = static_cast<ItemIndex>(i);
}

} // namespace sortiva
