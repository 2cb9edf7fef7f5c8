#pragma once

#include "ByteCount.h"

#include <cstddef>
#include <vector>

namespace sortiva {

// What the sizes of a descending list have in common, seen from its end:
// every size from position p on is the smallest size plus a multiple of one
// step, so k of them total k times the smallest plus a multiple of it. Odd
// sizes never fill an even room with an even count; whole sectors never fill
// a room between two of them; equal sizes reach only one total. The step is
// kept only as far from the end as it stays above 1, so that a long list of
// unrelated sizes costs a few greatest common divisors, not one per entry.
class CommonStep {
public:
    // The list is read once, not kept.
    void Reset(const std::vector<ByteCount>& descending);

    // The largest total at most room that k items from position p on may
    // reach by the step alone: room itself when the step says nothing, 0
    // when no total at most room is on the step.
    [[nodiscard]] ByteCount Reachable(std::size_t p, std::size_t k, ByteCount room) const;

private:
    std::vector<ByteCount> steps_; // by distance from the end
    std::size_t count_ = 0;
    ByteCount smallest_ = 0;
};

} // namespace sortiva
