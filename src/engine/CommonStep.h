#pragma once

#include "ByteCount.h"

#include <cstddef>
#include <vector>

namespace sortiva {

// What the sizes of a descending list have in common, as a bound on the
// totals that k items from position p on can reach within a room.
//
// Two views, each exact as a bound:
//  - seen from the end of the list: every size from p on is the smallest
//    size plus a multiple of one step, so k of them total k times the
//    smallest plus a multiple of it. Odd sizes never fill an even room with
//    an even count; equal sizes reach only one total. The step is kept only
//    as far from the end as it stays above 1.
//  - a grid that all but at most three sizes keep (whole sectors with one
//    folder's entry, even sizes with one odd file): k items from p are j of
//    the off-grid ones (the ones standing at p or later) and k - j on the
//    grid, so their total lies on one residue per choice of off-grid items,
//    between the smallest and the largest k - j grid sizes there plus those
//    items. The largest total within the room over these at most eight
//    classes bounds the best.
// Reset costs a few passes over the list; a question costs at most eight
// classes, each a few subtractions.
class CommonStep {
public:
    // The list is read, not kept.
    void Reset(const std::vector<ByteCount>& descending);

    // An upper bound on the largest total at most room that exactly k items
    // from position p on can reach: room itself when the sizes say nothing,
    // 0 when no total at most room is possible (or it is 0).
    [[nodiscard]] ByteCount Reachable(std::size_t p, std::size_t k, ByteCount room) const
    {
        if (p >= count_)
            return 0;
        const ByteCount fromEnd = StepFrom(p) < 2 ? room : FromEnd(p, k, room);
        // Behind the last size off the grid the steps seen from the end hold it.
        return grid_ && p <= offGrid_.back() ? OnGrid(p, k, fromEnd) : fromEnd;
    }

    // The grid with sizes off it found by Reset, if any: its step (0 when
    // the sizes on it are all equal) and the positions of the sizes off it.
    // (A grid that every size keeps is the steps seen from the end.)
    [[nodiscard]] bool HasGrid() const { return grid_; }
    [[nodiscard]] ByteCount GridStep() const { return gridStep_; }
    [[nodiscard]] const std::vector<std::size_t>& OffGrid() const { return offGrid_; }

    // Sizes off the grid that the bound still handles.
    static constexpr std::size_t MaxOffGrid = 3;
    // Longer lists are not searched for a grid: a few milliseconds at most
    // go into finding one, so that Reset never delays a stop.
    static constexpr std::size_t MaxGridList = std::size_t{1} << 17;

private:
    // The gcd of the differences among the sizes from position i to the end,
    // from the steps seen from the end (1 where they stopped).
    [[nodiscard]] ByteCount StepFrom(std::size_t i) const
    {
        const std::size_t fromEnd = count_ - 1 - i;
        return fromEnd < steps_.size() ? steps_[fromEnd] : 1;
    }
    [[nodiscard]] ByteCount FromEnd(std::size_t p, std::size_t k, ByteCount room) const;
    [[nodiscard]] ByteCount OnGrid(std::size_t p, std::size_t k, ByteCount room) const;
    void FindGrid(const std::vector<ByteCount>& descending);
    void KeepGrid(const std::vector<ByteCount>& descending, ByteCount step,
                  const std::vector<std::size_t>& offGrid);

    std::vector<ByteCount> steps_; // by distance from the end
    std::size_t count_ = 0;
    ByteCount smallest_ = 0;
    ByteCount widestStep_ = 0;             // the step of the longest suffix with one
    std::vector<ByteCount> widestResidue_; // k times the smallest size modulo it, by k

    bool grid_ = false;                 // the grid view applies
    ByteCount gridStep_ = 0;            // 0: the grid sizes are all equal
    std::vector<std::size_t> offGrid_;  // ascending positions, at most MaxOffGrid
    std::vector<ByteCount> offSize_;    // their sizes
    std::vector<ByteCount> onPrefix_;   // totals of the first j grid sizes
    std::vector<std::size_t> onBefore_; // grid sizes before each position
    std::vector<ByteCount> kResidue_;   // k grid sizes modulo the step, by k
};

} // namespace sortiva
