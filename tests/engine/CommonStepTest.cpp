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
        {"a file off the grid says nothing", {3001, 2048, 1024, 0}, 0, 2, 2500, 2500},
        {"behind it, the grid holds", {3001, 2048, 1024, 0}, 1, 2, 2500, 2048},
        {"equal sizes are left to Top and Bottom", {7, 7, 7}, 0, 2, 20, 20},
        {"unrelated sizes say nothing", {10, 7, 3}, 0, 2, 12, 12},
        {"the grid point below the room's own step", {2053, 1029, 5}, 0, 2, 1030, 10},
        {"no total on the grid fits", {2053, 1029, 5}, 0, 2, 9, 0},
        {"a product past 64 bits", {half + 1, 1}, 0, 3, ~ByteCount{0}, half + 3},
    };
    for (const Example& e : examples) {
        CommonStep step;
        step.Reset(e.sizes);
        EXPECT_EQ(step.Reachable(e.p, e.k, e.room), e.reachable) << e.name;
    }
}

// Never below a total that k items can really reach: the bound may only
// remove rooms that nothing fills.
TEST(CommonStep, NeverHidesATotalThatExists)
{
    std::mt19937_64 rng(2048);
    for (int round = 0; round < 300; ++round) {
        const ByteCount grid = ByteCount{1} << (rng() % 12);
        const ByteCount offset = rng() % grid;
        std::vector<ByteCount> sizes(3 + rng() % 8);
        for (ByteCount& size : sizes)
            size = (rng() % 64) * grid + offset;
        for (std::size_t i = 0; i < rng() % 3 && i < sizes.size(); ++i)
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
