/*
 * Checks the steps around the search: dropping removed entries, sorting by size, setting oversized
 * items aside and returning them as "Not grouped" afterwards. Each step works through a RunState,
 * which refers to the test's own table and flags, so its effect is read from that table as well as
 * from the state. The tests call one step at a time and fill in by hand what earlier steps would
 * have left, such as ItemCount. The sort is held to the tie order of a plain exchange sort, by
 * fixed cases and then by comparison with that sort on random tables.
 */
#include "ItemPreparation.h"
#include "ExchangeSortOrder.h"
#include "RunFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace sortiva {
namespace {

using testing::ItemName;
using testing::MakeTable;
using testing::Paths;

// "A r B C r r": capitals live, r removed.
// The entries' names go to `names`, by id.
ItemTable Marked(const std::string& pattern, std::vector<std::string>& names)
{
    ItemTable items;
    int removed = 0;
    for (char c : pattern) {
        if (c == ' ')
            continue;
        FileItem item;
        // The Id is the index the name is about to get, so it must be taken before the name is
        // appended.
        item.Id = static_cast<ItemId>(names.size());
        names.emplace_back(1, c);
        if (c == 'r')
            names.back() += std::to_string(removed++);
        item.Removed = c == 'r';
        items.push_back(item);
    }
    return items;
}

TEST(CompactItems, FillsEachHoleFromTheEnd)
{
    // In "A r B C r r" the hole after A takes the last live entry, C, and the removed tail goes,
    // leaving A, C, B. In "r A r B" B fills the first hole and A stays second. So compaction does
    // not keep the order.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"A r B C r r", {"A", "C", "B"}},
        {"r r r", {}},
        {"A r r", {"A"}},
        {"r B r r", {"B"}},
        {"A B C", {"A", "B", "C"}},
        {"A r B C", {"A", "C", "B"}},
        {"r A r B", {"B", "A"}},
        {"", {}},
    };
    for (const auto& [pattern, expected] : cases) {
        std::vector<std::string> names;
        ItemTable items = Marked(pattern, names);
        RunFlags flags;
        RunState state(items, flags);
        CompactItems(state);
        std::vector<std::string> left;
        for (const FileItem& item : items)
            left.push_back(names[item.Id]);
        EXPECT_EQ(left, expected) << pattern;
        EXPECT_EQ(state.ItemCount, expected.size()) << pattern;
    }
}

TEST(SortBySize, KeepsTheExchangeSortsOrderOfTies)
{
    // Traced for 2, 1, 1, 3: "a" and "d" change places first, giving d, b, c, a; then "a", being
    // 2, changes places with "b", giving d, a, c, b. Equal sizes never change places directly, but
    // a larger entry can carry one past another.
    const std::pair<std::vector<ByteCount>, std::vector<std::string>> cases[] = {
        {{1, 1, 2}, {"c", "b", "a"}}, // a stable sort would give c, a, b
        {{5, 5, 5}, {"a", "b", "c"}},
        {{1, 2, 3}, {"c", "b", "a"}},
        {{2, 1, 1, 3}, {"d", "a", "c", "b"}},
        {{3, 2, 1}, {"a", "b", "c"}},
        {{}, {}},
        {{7}, {"a"}},
    };
    for (const auto& [sizes, expected] : cases) {
        ItemTable items = MakeTable(sizes);
        RunFlags flags;
        RunState state(items, flags);
        state.ItemCount = static_cast<ItemIndex>(items.size());
        SortBySize(state);
        EXPECT_EQ(Paths(items), expected);
    }
}

// The fast order against the quadratic sort itself, on tables full of ties.
TEST(SortBySize, MatchesTheExchangeSortOnRandomTables)
{
    // The fixed seed repeats the same tables on each run, so a failing round can be found again.
    std::mt19937_64 rng(42);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t n = rng() % 60;
        // Few distinct sizes mean many ties: up to 3 in each third round, otherwise up to 20, for
        // at most 59 entries.
        const ByteCount distinct = 1 + rng() % (round % 3 == 0 ? 3 : 20);
        std::vector<ByteCount> sizes(n);
        for (ByteCount& size : sizes)
            size = rng() % distinct;
        if (round % 7 == 0)
            std::sort(sizes.begin(), sizes.end()); // ascending input: the longest chains
        ItemTable expected = MakeTable(sizes);
        reference::LiteralSortBySize(expected);
        const std::vector<ItemIndex> order = ExchangeSortOrder(sizes);
        ASSERT_EQ(order.size(), n);
        // `order` holds positions in the unsorted table, while `expected` was sorted in place, so
        // a fresh table is built to look the positions up.
        for (std::size_t k = 0; k < n; ++k)
            ASSERT_EQ(MakeTable(sizes)[order[k]].Id, expected[k].Id)
                << "round " << round << " position " << k;
    }
}

// Tables large enough for the radix sort and with runs of ties long enough
// for the long-run placement, in the shapes that attack each: digits that
// vary only high up or only low down, sizes near the top of the range (too
// wide for the radix sort's keys), runs just under and over the placement's
// switch, ascending input (the longest chains), one size for all and no tie.
TEST(SortBySize, MatchesTheExchangeSortOnLargeTables)
{
    constexpr ByteCount kTop = ~ByteCount{0};
    using Rng = std::mt19937_64;
    // n sizes, each from `size`.
    const auto drawn = [](std::size_t n, auto size) {
        // Both are captured by value because the returned generator runs after `drawn` has
        // returned and its parameters are gone.
        return [n, size](Rng& rng) {
            std::vector<ByteCount> sizes(n);
            for (std::size_t i = 0; i < n; ++i)
                sizes[i] = size(i, rng);
            return sizes;
        };
    };
    // "no tie" holds because the modulus 1000003 is prime and does not divide the multiplier, so
    // no two i below 5000 share a remainder.
    const struct {
        const char* Shape;
        std::function<std::vector<ByteCount>(Rng&)> Sizes;
    } cases[] = {
        {"three sizes", drawn(5000, [](std::size_t, Rng& rng) { return rng() % 3; })},
        {"high digits only", drawn(5000, [](std::size_t, Rng& rng) { return (rng() % 5) << 50; })},
        {"high and low digits",
         drawn(6000, [](std::size_t, Rng& rng) { return (rng() % 4) << 40 | rng() % 3; })},
        {"near the top", drawn(5000, [](std::size_t, Rng& rng) { return kTop - rng() % 7; })},
        {"runs of 2048 and 2049 among larger sizes",
         [](Rng& rng) {
             std::vector<ByteCount> sizes(2048, 5);
             sizes.insert(sizes.end(), 2049, 7);
             for (int i = 0; i < 1500; ++i)
                 sizes.push_back(8 + rng() % 40);
             std::shuffle(sizes.begin(), sizes.end(), rng);
             return sizes;
         }},
        {"ascending, few sizes",
         [&](Rng& rng) {
             std::vector<ByteCount> sizes =
                 drawn(5000, [](std::size_t, Rng& r) { return r() % 12; })(rng);
             std::sort(sizes.begin(), sizes.end());
             return sizes;
         }},
        {"zero-byte files among photos",
         drawn(6000,
               [](std::size_t, Rng& rng) { return rng() % 4 == 0 ? 0 : 2000000 + rng() % 300; })},
        {"one size", drawn(5000, [](std::size_t, Rng&) { return ByteCount{4096}; })},
        {"no tie",
         drawn(5000, [](std::size_t i, Rng&) { return ByteCount{i * 2654435761 % 1000003}; })},
    };
    Rng rng(7);
    for (const auto& c : cases) {
        const std::vector<ByteCount> sizes = c.Sizes(rng);
        ItemTable expected = MakeTable(sizes);
        reference::LiteralSortBySize(expected);
        const std::vector<ItemIndex> order = ExchangeSortOrder(sizes);
        ASSERT_EQ(order.size(), sizes.size()) << c.Shape;
        for (std::size_t k = 0; k < order.size(); ++k)
            ASSERT_EQ(order[k], expected[k].Id) << c.Shape << ", position " << k;
    }
}

TEST(SetAsideOversized, TakesOnlyWhatIsLargerThanTheGroup)
{
    // Already in descending order, as SortBySize leaves it. An item equal to the group size still
    // fits, so 101 alone is taken.
    ItemTable items = MakeTable({101, 100, 100, 99, 0});
    RunFlags flags;
    RunState state(items, flags);
    state.ItemCount = 5;
    state.GroupSize = 100;
    SetAsideOversized(state);
    EXPECT_EQ(Paths(items), (std::vector<std::string>{"b", "c", "d", "e"}));
    EXPECT_EQ(state.ItemCount, 4u);
    ASSERT_EQ(state.SetAside.size(), 1u);
    EXPECT_EQ(ItemName(state.SetAside[0].Id), "a");

    // A group size of 0 sets aside everything that has a size.
    ItemTable all = MakeTable({3, 2, 0});
    RunState zero(all, flags);
    zero.ItemCount = 3;
    SetAsideOversized(zero);
    // The zero-byte "c" stays, since 0 is not larger than 0.
    EXPECT_EQ(Paths(all), (std::vector<std::string>{"c"}));
    EXPECT_EQ(zero.SetAside.size(), 2u);
}

TEST(ReturnSetAside, AddsNotGroupedAfterTheGroups)
{
    ItemTable items = MakeTable({40, 30, 20});
    RunFlags flags;
    RunState state(items, flags);
    state.ItemCount = 3;
    // Leaves just the root, so the three groups are nodes 1 to 3 and "Not grouped" becomes node 4,
    // its index matching its number.
    state.Tree.Reset();
    for (int g = 0; g < 3; ++g)
        state.Tree.AddChild("group", ImageGroup);
    state.SetAside = MakeTable({900, 700});
    ReturnSetAside(state);

    EXPECT_EQ(state.NotGroupedNumber, 4u);
    ASSERT_EQ(state.Tree.Nodes.size(), 5u);
    EXPECT_EQ(state.Tree.Nodes[4].Caption, "Not grouped");
    EXPECT_EQ(state.Tree.Nodes[4].ImageIndex, ImageNotGrouped);
    EXPECT_EQ(state.Tree.Nodes[4].Data, 1600u);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[3].Group, 4u);
    EXPECT_EQ(items[4].Group, 4u);
    EXPECT_EQ(state.ItemCount, 5u);
    EXPECT_TRUE(state.SetAside.empty());

    // With nothing set aside no node is added, and the stale 9 must become 0, which stands for no
    // "Not grouped" group.
    RunState none(items, flags);
    none.NotGroupedNumber = 9;
    none.Tree.Reset();
    ReturnSetAside(none);
    EXPECT_EQ(none.NotGroupedNumber, 0u);
    EXPECT_EQ(none.Tree.Nodes.size(), 1u);
}

} // namespace
} // namespace sortiva
