#include "CombinationSearch.h"
#include "RunFixtures.h"

#include <gtest/gtest.h>

namespace sortiva {
namespace {

using testing::Captions;
using testing::Groups;
using testing::MakeTable;

// A prepared table (sorted, nothing above G) searched directly.
struct Search {
    ItemTable items;
    RunFlags flags;
    RunState state{items, flags};

    Search(const std::vector<ByteCount>& sizes, ByteCount g, ByteCount lowerBound,
           SearchHooks* hooks = nullptr)
    {
        items = MakeTable(sizes);
        state.ItemCount = static_cast<ItemIndex>(items.size());
        state.GroupSize = g;
        state.LowerBound = lowerBound;
        state.Hooks = hooks;
    }
    void Run(bool literal = false) { (literal ? reference::LiteralFormGroups : FormGroups)(state); }
};

struct Example {
    const char* name;
    std::vector<ByteCount> sizes;
    ByteCount g, lowerBound;
    std::vector<ItemIndex> groups;
    std::vector<std::string> captions;
};

TEST(FormGroups, WorkedExamples)
{
    const Example examples[] = {
        {"accepted at once, then best of the cycle",
         {50, 45, 40, 35, 2, 1},
         100,
         80,
         {1, 1, 2, 2, 1, 1},
         {"Groups", "1.  98", "2.  75"}},
        {"a later pass never replaces an equal sum",
         {70, 45, 28, 25},
         100,
         100,
         {1, 2, 1, 2},
         {"Groups", "1.  98", "2.  70"}},
        {"top-up steps over members and what is too large",
         {70, 20, 13, 12, 1},
         100,
         95,
         {1, 2, 1, 1, 1},
         {"Groups", "1.  96", "2.  20"}},
        {"all fit together", {30, 20, 10}, 100, 90, {1, 1, 1}, {"Groups", "1.  60"}},
        {"lower bound 0 takes the first combination",
         {60, 50, 5},
         100,
         0,
         {1, 2, 1},
         {"Groups", "1.  65", "2.  50"}},
        {"exact group size is accepted, its top-up adds nothing",
         {60, 40, 1},
         100,
         90,
         {1, 1, 2},
         {"Groups", "1.  100", "2.  1"}},
        {"only zero sizes: no group", {0, 0, 0}, 100, 90, {0, 0, 0}, {"Groups"}},
        {"zero sizes ride along with the first fit",
         {60, 0, 0},
         100,
         90,
         {1, 1, 1},
         {"Groups", "1.  60"}},
        {"empty table", {}, 100, 90, {}, {"Groups"}},
        {"group size of an item exactly",
         {100, 100, 99},
         100,
         100,
         {1, 2, 3},
         {"Groups", "1.  100", "2.  100", "3.  99"}},
    };
    for (const Example& e : examples) {
        for (bool literal : {false, true}) {
            Search s(e.sizes, e.g, e.lowerBound);
            s.Run(literal);
            EXPECT_EQ(Groups(s.items), e.groups) << e.name << (literal ? " (literal)" : "");
            EXPECT_EQ(Captions(s.state.Tree), e.captions) << e.name;
            EXPECT_EQ(s.state.Best.Sum, 0u) << e.name;
        }
    }
}

// Sets a flag at a chosen moment, as the Stop button or the clock would.
struct FlagAt : SearchHooks {
    int replacedBeforeFlag = -1; // flag at that Best replacement (0 = first)
    int cycleToFlag = -1;
    bool stop = false;
    int replaced = 0;
    void Set(RunFlags& f) { (stop ? f.StopRequested : f.TimeUp) = true; }
    void BestReplaced(RunFlags& f, ByteCount) override
    {
        if (replaced++ == replacedBeforeFlag)
            Set(f);
    }
    void CycleStarted(RunFlags& f, std::size_t cycle) override
    {
        if (static_cast<int>(cycle) == cycleToFlag)
            Set(f);
    }
};

TEST(FormGroups, StopKeepsCommittedGroupsAndDropsTheBest)
{
    // Cycle 1 accepts {50,45,2,1}; cycle 2's first best (40+35) is dropped.
    FlagAt hooks;
    hooks.stop = true;
    hooks.replacedBeforeFlag = 1;
    Search s({50, 45, 40, 35, 2, 1}, 100, 80, &hooks);
    s.Run();
    EXPECT_EQ(Groups(s.items), (std::vector<ItemIndex>{1, 1, 0, 0, 1, 1}));
    EXPECT_EQ(s.state.Tree.GroupCount(), 1u);
    EXPECT_TRUE(s.flags.StopRequested);
}

TEST(FormGroups, TimeLimitCommitsTheBestAndThenEveryFirstCombination)
{
    // No tolerance: without a limit, 70 + 28 wins cycle 1 (see above). With the
    // limit passing at the first evaluation, 70 + 45 does not fit, so the first
    // combination is 70 + 28 as well; then cycle 2 takes 45 + 25 at once.
    FlagAt hooks;
    hooks.replacedBeforeFlag = 0;
    Search s({70, 45, 28, 25, 24}, 100, 100, &hooks);
    s.Run();
    EXPECT_EQ(Groups(s.items), (std::vector<ItemIndex>{1, 2, 1, 2, 2}));
    EXPECT_TRUE(s.flags.TimeUp);
    EXPECT_FALSE(s.flags.StopRequested);

    // The limit already passed when a cycle starts: its first combination,
    // a first fit from the largest item, is the group.
    FlagAt atStart;
    atStart.cycleToFlag = 0;
    Search t({60, 50, 45, 30, 5}, 100, 100, &atStart);
    t.Run();
    EXPECT_EQ(Groups(t.items), (std::vector<ItemIndex>{1, 2, 2, 1, 1}));
}

TEST(FormGroups, TimeLimitWithNothingToCommitEndsTheSearch)
{
    FlagAt hooks;
    hooks.cycleToFlag = 1;
    Search s({60, 0, 0}, 100, 100, &hooks);
    // Cycle 1 takes everything but two zeros? No: the first fit takes the
    // zeros too, so cycle 2 has nothing free and ends without a flag.
    s.Run();
    EXPECT_FALSE(s.flags.StopRequested);

    FlagAt zeros;
    zeros.cycleToFlag = 0;
    Search z({0, 0}, 100, 100, &zeros);
    z.Run();
    EXPECT_TRUE(z.flags.StopRequested); // a first combination of sum 0: nothing to commit
    EXPECT_EQ(Groups(z.items), (std::vector<ItemIndex>{0, 0}));
}

// Past the old 16-bit limits: more than 65535 items and group numbers.
TEST(FormGroups, HandlesMoreThan65535ItemsAndGroups)
{
    Search s(std::vector<ByteCount>(70000, 7), 7, 7);
    s.Run();
    EXPECT_EQ(s.state.Tree.GroupCount(), 70000u);
    EXPECT_EQ(s.items.back().Group, 70000u);
    EXPECT_EQ(s.state.Tree.Nodes.back().Caption, "70000.  7");
}

// A group of 70,000 members found only in a late pass: the search keeps its
// own stack, so the depth of a combination has no limit.
TEST(FormGroups, FindsVeryLongCombinations)
{
    for (const std::size_t n : {std::size_t{8}, std::size_t{70000}}) {
        std::vector<ByteCount> sizes{5, 4, 4};
        sizes.insert(sizes.end(), n, 2);
        // The first fit 5 + 4 + 4 + twos misses G by one byte; only 4 + 4 and
        // n - 2 twos fill it, in the pass of n items.
        std::vector<ItemIndex> expected(sizes.size(), 1);
        expected[0] = expected[n + 1] = expected[n + 2] = 2;
        for (bool literal : {false, true}) {
            if (literal && n > 8)
                continue;
            Search s(sizes, 2 * n + 4, 2 * n + 4);
            s.Run(literal);
            EXPECT_EQ(Groups(s.items), expected) << n << (literal ? " (literal)" : "");
            ASSERT_EQ(s.state.Tree.GroupCount(), 2u);
            EXPECT_EQ(s.state.Tree.Nodes[1].Data, 2 * n + 4);
            EXPECT_EQ(s.state.Tree.Nodes[2].Data, 9u);
        }
    }
}

} // namespace
} // namespace sortiva
