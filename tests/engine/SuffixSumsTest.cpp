// The search's tables of totals against every subset counted out by hand.

#include "SuffixSums.h"

#include "SubsetTotals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace sortiva {
namespace {

std::optional<ByteCount> Expected(const std::set<ByteCount>& totals, ByteCount atLeast,
                                  ByteCount room)
{
    auto it = totals.upper_bound(room);
    if (it == totals.begin() || *std::prev(it) < atLeast)
        return std::nullopt;
    return *std::prev(it);
}

struct Case {
    const char* name;
    std::vector<ByteCount> sizes; // descending
};

TEST(SuffixSums, EveryTableHoldsExactlyTheTotalsOfItsSuffix)
{
    const Case cases[] = {
        {"distinct", {97, 80, 64, 51, 40, 33, 20, 12, 7, 3, 1}},
        {"ties", {50, 50, 50, 30, 30, 20, 20, 20, 20, 5}},
        {"zeros at the end", {9, 8, 8, 0, 0, 0}},
        {"all equal", {7, 7, 7, 7, 7, 7, 7}},
        {"two items", {5, 2}},
        {"huge sizes", {4000000000000, 3999999999999, 2500000000000, 1, 0}},
    };
    std::mt19937_64 rng(12);
    for (const Case& c : cases) {
        SuffixSums sums;
        sums.Reset(c.sizes);
        const std::size_t m = c.sizes.size();
        for (std::size_t k = 2; k <= m; ++k) {
            for (std::size_t p = 0; p + k <= m; ++p) {
                ASSERT_EQ(sums.LowestFrom(p, k, 1u << 20), p) << c.name << " p=" << p << " k=" << k;
                const std::set<ByteCount> totals = testing::SubsetTotals(c.sizes, p, k);
                std::vector<ByteCount> rooms(totals.begin(), totals.end());
                for (ByteCount t : totals) {
                    rooms.push_back(t + 1);
                    if (t > 0)
                        rooms.push_back(t - 1);
                }
                rooms.push_back(0);
                for (ByteCount room : rooms) {
                    const ByteCount atLeast = room == 0 ? 0 : rng() % (room + 1);
                    EXPECT_EQ(sums.MaxWithin(p, k, atLeast, room), Expected(totals, atLeast, room))
                        << c.name << " p=" << p << " k=" << k << " room=" << room
                        << " atLeast=" << atLeast;
                    EXPECT_EQ(sums.MaxWithin(p, k, 0, room), Expected(totals, 0, room));
                }
            }
        }
    }
}

// Tables are built only as far as the caller's allowance pays for them, and
// a later, larger allowance continues where the last one stopped.
TEST(SuffixSums, BuildsNoMoreThanTheAllowance)
{
    std::vector<ByteCount> sizes;
    for (ByteCount s = 60; s > 0; --s)
        sizes.push_back(s * s * s * s * s); // no two pairs share a total
    SuffixSums sums;
    sums.Reset(sizes);
    const std::size_t m = sizes.size();
    // Nothing allowed: only the suffix too short for two items.
    EXPECT_EQ(sums.LowestFrom(0, 2, 0), m - 1);
    // The pair tables of the suffixes of up to 10 items hold C(11, 3) = 165
    // totals together; the next one would add C(11, 2) = 55.
    EXPECT_EQ(sums.LowestFrom(0, 2, 164), m - 9);
    EXPECT_EQ(sums.LowestFrom(0, 2, 165), m - 10);
    EXPECT_EQ(sums.LowestFrom(0, 2, 219), m - 10);
    EXPECT_EQ(sums.LowestFrom(0, 2, 1u << 20), 0u);
    for (std::size_t p : {std::size_t{0}, m - 12, m - 2}) {
        const std::set<ByteCount> totals = testing::SubsetTotals(sizes, p, 2);
        for (ByteCount room :
             {ByteCount{0}, ByteCount{1000}, *totals.rbegin() / 3, *totals.rbegin()})
            EXPECT_EQ(sums.MaxWithin(p, 2, 0, room), Expected(totals, 0, room)) << p << " " << room;
    }
    // A position past the list, or more items than any table holds.
    EXPECT_EQ(sums.LowestFrom(m, 2, 1u << 20), m);
    EXPECT_EQ(sums.LowestFrom(0, 40, 1u << 30), m);
}

// A table never grows past its cap of 65,536 totals: 50 distinct sizes have
// C(50, 4) = 230,300 totals of four, and the last suffix that fits has 36
// items (C(36, 4) = 58,905; C(37, 4) = 66,045).
TEST(SuffixSums, StopsAtTheCapOfATable)
{
    std::vector<ByteCount> sizes;
    for (int bit = 49; bit >= 0; --bit)
        sizes.push_back(ByteCount{1} << bit); // every subset has its own total
    SuffixSums sums;
    sums.Reset(sizes);
    const std::size_t from = sums.LowestFrom(0, 4, 1u << 30);
    ASSERT_EQ(from, sizes.size() - 36);
    const std::set<ByteCount> totals = testing::SubsetTotals(sizes, from, 4);
    ASSERT_EQ(totals.size(), 58905u);
    for (ByteCount room : {ByteCount{0}, *totals.begin(), *totals.rbegin(), *totals.rbegin() / 2})
        EXPECT_EQ(sums.MaxWithin(from, 4, 0, room), Expected(totals, 0, room)) << room;
}

// Equal totals are kept once, so a list of few distinct sizes has small tables
// for every suffix, however long: they must hold the totals of all its items.
// The totals of k items from a suffix are those of the distinct sizes there,
// each taken at most as often as it occurs.
std::set<ByteCount> TotalsOfRuns(const std::vector<ByteCount>& sizes, std::size_t p, std::size_t k)
{
    std::vector<ByteCount> capped; // each distinct size at most k times
    for (std::size_t i = p; i < sizes.size(); ++i)
        if (i < p + k || sizes[i - k] != sizes[i])
            capped.push_back(sizes[i]);
    return testing::SubsetTotals(capped, 0, k);
}

TEST(SuffixSums, TablesOfLongSuffixesHoldEveryTotal)
{
    struct Long {
        const char* name;
        std::size_t count;
        ByteCount palette; // distinct sizes, repeated in turn
    };
    const Long cases[] = {
        {"over 364 items", 400, 7}, {"thousands", 3000, 11}, {"two sizes", 900, 2}};
    for (const Long& c : cases) {
        std::vector<ByteCount> sizes;
        for (std::size_t i = 0; i < c.count; ++i)
            sizes.push_back(3745 + 4 * (i % c.palette));
        std::sort(sizes.rbegin(), sizes.rend());
        SuffixSums sums;
        sums.Reset(sizes);
        for (std::size_t k = 2; k <= 4; ++k) {
            ASSERT_EQ(sums.LowestFrom(0, k, 1u << 24), 0u) << c.name << " k=" << k;
            for (std::size_t p : {std::size_t{0}, std::size_t{1}, c.count / 2, c.count - k}) {
                const std::set<ByteCount> totals = TotalsOfRuns(sizes, p, k);
                for (ByteCount t : totals)
                    for (ByteCount room : {t - 1, t, t + 1})
                        EXPECT_EQ(sums.MaxWithin(p, k, 0, room), Expected(totals, 0, room))
                            << c.name << " k=" << k << " p=" << p << " room=" << room;
            }
        }
    }
}

} // namespace
} // namespace sortiva
