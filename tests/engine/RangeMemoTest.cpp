// The search's memo of ranges against a plain set of the values it covers.

#include "RangeMemo.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace sortiva {
namespace {

// With merging, the ranges of a pair are exactly the runs of covered values:
// random additions over a small span, checked at every value after each.
TEST(RangeMemo, MergedRangesAreTheRunsOfCoveredValues)
{
    std::mt19937_64 rng(31);
    constexpr ByteCount Span = 64;
    for (int round = 0; round < 200; ++round) {
        RangeMemo memo;
        std::vector<std::vector<bool>> covered(3, std::vector<bool>(Span, false));
        for (int step = 0; step < 12; ++step) {
            const std::size_t k = rng() % 3;
            ByteCount lo = rng() % Span;
            ByteCount hi = rng() % Span;
            if (lo > hi)
                std::swap(lo, hi);
            memo.Add(7, k, lo, hi, true);
            for (ByteCount v = lo; v <= hi; ++v)
                covered[k][v] = true;
            for (std::size_t key = 0; key < 3; ++key) {
                for (ByteCount v = 0; v < Span; ++v) {
                    const RangeMemo::Range* r = memo.Containing(7, key, v);
                    ASSERT_EQ(r != nullptr, covered[key][v]) << round << " " << key << " " << v;
                    if (!r)
                        continue;
                    // The whole run, and nothing beyond it.
                    for (ByteCount w = r->Lo; w <= r->Hi; ++w)
                        ASSERT_TRUE(covered[key][w]);
                    ASSERT_TRUE(r->Lo == 0 || !covered[key][r->Lo - 1]);
                    ASSERT_TRUE(r->Hi + 1 == Span || !covered[key][r->Hi + 1]);
                }
                EXPECT_FALSE(memo.Containing(8, key, 0)); // another position
            }
        }
        memo.Clear();
        EXPECT_TRUE(memo.Empty());
        EXPECT_FALSE(memo.Containing(7, 0, 0));
    }
}

struct Extreme {
    const char* name;
    std::vector<RangeMemo::Range> added;
    ByteCount lo, hi; // asked
    bool covered;
};

// Ranges at 0 and at the largest byte count, where one more or one less wraps.
TEST(RangeMemo, RangesAtTheEndsOfTheByteCounts)
{
    const ByteCount top = ~ByteCount{0};
    const Extreme cases[] = {
        {"touching at zero", {{1, 5}, {0, 0}}, 0, 5, true},
        {"touching at the top", {{top, top}, {10, top - 1}}, 10, top, true},
        {"whole span", {{0, top}, {3, 4}}, 0, top, true},
        {"gap of one", {{0, 4}, {6, 9}}, 0, 9, false},
        {"a gap below the top", {{0, top - 2}, {top, top}}, 0, top, false},
    };
    for (const Extreme& c : cases) {
        RangeMemo memo;
        for (const RangeMemo::Range& r : c.added)
            memo.Add(0, 2, r.Lo, r.Hi, true);
        EXPECT_EQ(memo.Covers(0, 2, c.lo, c.hi), c.covered) << c.name;
    }
}

// Without merging, a range grows only from its own start; a range meeting
// another is not kept, so no answer ever comes from two overlapping ones.
TEST(RangeMemo, UnmergedRangesGrowOnlyFromTheirStart)
{
    RangeMemo memo;
    memo.Add(3, 4, 100, 120, false);
    memo.Add(3, 4, 100, 150, false); // the same maximum for a larger room
    memo.Add(3, 4, 200, 260, false);
    memo.Add(3, 4, 140, 210, false); // overlaps both: dropped
    ASSERT_NE(memo.Containing(3, 4, 150), nullptr);
    EXPECT_EQ(memo.Containing(3, 4, 150)->Lo, 100u);
    EXPECT_EQ(memo.Containing(3, 4, 151), nullptr);
    EXPECT_EQ(memo.Containing(3, 4, 199), nullptr);
    EXPECT_EQ(memo.Containing(3, 4, 260)->Lo, 200u);
    EXPECT_EQ(memo.Containing(3, 4, 99), nullptr);
}

} // namespace
} // namespace sortiva
