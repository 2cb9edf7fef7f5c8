// The bound that the sizes' common step puts on the search's totals.

#include "CommonStep.h"

#include "SubsetTotals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace sortiva {
namespace {

struct Example {
    const char* name;
    std::vector<ByteCount> sizes; // descending
    std::size_t p, k;
    ByteCount room, reachable;
};

TEST(CommonStep, LowersTheRoomToTheTotalsTheStepAllows)
{
    const ByteCount half = ByteCount{1} << 63;
    const Example examples[] = {
        {"two odd sizes make an even total", {9, 7, 5, 3}, 0, 2, 15, 14},
        {"three odd sizes make an odd total", {9, 7, 5, 3}, 0, 3, 16, 15},
        {"whole sectors", {8192, 6144, 4096, 2048}, 0, 2, 7000, 6144},
        {"a grid with an offset", {2053, 1029, 5}, 0, 2, 2000, 1034},
        {"beside a file off the grid, the others keep theirs",
         {3001, 2048, 1024, 0},
         0,
         2,
         2500,
         2048},
        {"behind it, the grid holds", {3001, 2048, 1024, 0}, 1, 2, 2500, 2048},
        {"equal sizes are left to Top and Bottom", {7, 7, 7}, 0, 2, 20, 20},
        {"unrelated sizes say nothing", {10, 9, 7, 6, 3}, 0, 2, 12, 12},
        {"an odd size makes the odd totals", {7, 6, 4}, 0, 2, 12, 11},
        {"the grid point below the room's own step", {2053, 1029, 5}, 0, 2, 1030, 10},
        {"no total on the grid fits", {2053, 1029, 5}, 0, 2, 9, 0},
        {"a room near 2^64", {half + 1, 1}, 0, 2, ~ByteCount{0}, half + 2},
    };
    for (const Example& e : examples) {
        CommonStep step;
        step.Reset(e.sizes);
        EXPECT_EQ(step.Reachable(e.p, e.k, e.room), e.reachable) << e.name;
    }
}

struct GridCase {
    const char* name;
    std::vector<ByteCount> sizes; // descending
    bool found;
    ByteCount step;
    std::vector<std::size_t> offGrid;
};

TEST(CommonStep, FindsTheGridThatAllButThreeSizesKeep)
{
    const GridCase cases[] = {
        {"every size on the grid: the steps seen from the end say it",
         {5184, 4160, 2112, 1088, 576},
         false,
         0,
         {}},
        {"one size off the sectors", {5184, 4160, 3000, 2112, 1088, 576}, true, 512, {2}},
        {"three sizes off, each on another residue",
         {5184, 4160, 3001, 2112, 1500, 1088, 700, 576, 64},
         true,
         512,
         {2, 4, 6}},
        {"four sizes off: the coarser grid the others keep",
         {5184, 4160, 3001, 2112, 1500, 1088, 700, 576, 300, 64},
         true,
         4,
         {2}},
        {"even sizes and one odd", {12, 10, 8, 7, 6, 4, 2}, true, 2, {3}},
        {"equal sizes and one other", {9, 5, 5, 5, 5}, true, 0, {0}},
        {"all but two odd", {10, 9, 7, 6, 3}, true, 2, {0, 3}},
        {"unrelated sizes", {10, 9, 8, 7, 6, 5, 4, 3}, false, 0, {}},
        {"more sizes off the sectors than on them: only the parity of all but three is left",
         {5184, 4160, 3001, 2112, 1500, 1088, 999, 702, 301},
         true,
         2,
         {2, 6, 8}},
    };
    for (const GridCase& c : cases) {
        CommonStep step;
        step.Reset(c.sizes);
        EXPECT_EQ(step.HasGrid(), c.found) << c.name;
        if (!c.found || !step.HasGrid())
            continue;
        EXPECT_EQ(step.GridStep(), c.step) << c.name;
        EXPECT_EQ(step.OffGrid(), c.offGrid) << c.name;
    }
}

// Never below a total that k items can really reach: the bound may only
// remove rooms that nothing fills. Grids with an offset, up to three sizes
// off them, zero sizes and equal ones.
TEST(CommonStep, NeverHidesATotalThatExists)
{
    std::mt19937_64 rng(2048);
    for (int round = 0; round < 600; ++round) {
        const ByteCount grid = ByteCount{1} << (rng() % 12);
        const ByteCount offset = rng() % grid;
        std::vector<ByteCount> sizes(3 + rng() % 10);
        for (ByteCount& size : sizes)
            size = (rng() % 64) * grid + offset;
        const std::size_t offGrid = rng() % 5;
        for (std::size_t i = 0; i < offGrid && i < sizes.size(); ++i)
            sizes[rng() % sizes.size()] += 1 + rng() % grid; // off the grid
        std::sort(sizes.rbegin(), sizes.rend());
        CommonStep step;
        step.Reset(sizes);
        for (std::size_t p = 0; p < sizes.size(); ++p) {
            for (std::size_t k = 1; p + k <= sizes.size(); ++k) {
                const std::set<ByteCount> totals = testing::SubsetTotals(sizes, p, k);
                for (ByteCount total : totals) {
                    for (ByteCount room : {total, total + 1, total + grid - 1}) {
                        const ByteCount reachable = step.Reachable(p, k, room);
                        ASSERT_LE(reachable, room);
                        ASSERT_GE(reachable, total)
                            << "round " << round << " p=" << p << " k=" << k << " room=" << room;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace sortiva
