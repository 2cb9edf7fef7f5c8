#include "SessionEditing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sortiva {
namespace {

struct Row {
    std::string Path;
    ByteCount Size = 0;
    ItemIndex Group = 0;
    bool Removed = false;
};

// The session's table and paths hold these rows, in order.
void Fill(Session& s, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        FileItem item;
        item.Id = s.Paths.Add(row.Path);
        item.Size = row.Size;
        item.Group = row.Group;
        item.Removed = row.Removed;
        s.Items.push_back(item);
    }
}

// After a run: group 1 (10, 20, 70), group 2 (50), "Not grouped" 3 (900),
// and an item of group 1 the user already removed (5).
Session AfterRun()
{
    Session s;
    Fill(s, {{"a", 10, 1},
             {"b", 20, 1},
             {"c", 70, 1},
             {"d", 50, 2},
             {"big", 900, 3},
             {"gone", 5, 1, true}});
    s.GroupTotals = {0, 100, 50, 900};
    s.NotGroupedNumber = 3;
    s.GroupSize = 100;
    return s;
}

TEST(SessionEditingTest, GroupMembersInTableOrderWithoutRemoved)
{
    const Session s = AfterRun();
    struct Case {
        ItemIndex Group;
        std::vector<ItemIndex> Expected;
    } const cases[] = {
        {0, {}}, {1, {0, 1, 2}}, {2, {3}}, {3, {4}}, {4, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupMembers(s.Items, c.Group), c.Expected) << "group " << c.Group;
}

// Each edit as the list does it: the rows taken, the rows left in the list,
// the node shown; then every total of the tree.
TEST(SessionEditingTest, TotalsFollowMovesAndDeletes)
{
    struct Case {
        const char* What;
        bool Move;
        std::vector<ItemIndex> Taken;
        std::vector<ItemIndex> Left;
        ItemIndex Shown;
        ItemIndex Target;
        ByteCount Returned;
        std::vector<ByteCount> Totals;
    } const cases[] = {
        {"two rows of group 1 onto group 2", true, {0, 1}, {2}, 1, 2, 30, {0, 70, 80, 900}},
        {"every row of group 1 onto Not grouped", true, {0, 1, 2}, {}, 1, 3, 100, {0, 0, 50, 1000}},
        {"onto the root: in no group", true, {3}, {}, 2, 0, 50, {50, 100, 0, 900}},
        {"no node selected: only the target grows",
         true,
         {0},
         {1, 2},
         NoNode,
         2,
         10,
         {0, 100, 60, 900}},
        {"delete one row of group 1", false, {2}, {0, 1}, 1, 0, 70, {0, 30, 50, 900}},
        {"delete the only row of Not grouped", false, {4}, {}, 3, 0, 900, {0, 100, 50, 0}},
        {"delete without a selected node", false, {0}, {1, 2}, NoNode, 0, 10, {0, 100, 50, 900}},
    };
    for (const Case& c : cases) {
        Session s = AfterRun();
        const ByteCount returned = c.Move ? MoveItems(s, c.Taken, c.Left, c.Shown, c.Target)
                                          : RemoveItems(s, c.Taken, c.Left, c.Shown);
        EXPECT_EQ(returned, c.Returned) << c.What;
        EXPECT_EQ(s.GroupTotals, c.Totals) << c.What;
        for (ItemIndex i : c.Taken) {
            if (c.Move)
                EXPECT_EQ(s.Items[i].Group, c.Target) << c.What;
            else
                EXPECT_TRUE(s.Items[i].Removed) << c.What;
        }
        EXPECT_EQ(s.Items.size(), 6u) << c.What; // indices held by rows stay valid
        EXPECT_EQ(s.NotGroupedNumber, 3u) << c.What;
    }
}

TEST(SessionEditingTest, MovedTotalsAboveFourGigabytes)
{
    Session s;
    Fill(s, {{"a", 3'000'000'000, 1}, {"b", 3'000'000'000, 1}, {"c", 1, 2}});
    s.GroupTotals = {0, 6'000'000'000, 1};
    EXPECT_EQ(MoveItems(s, {0, 1}, {}, 1, 2), 6'000'000'000u);
    EXPECT_EQ(s.GroupTotals, (std::vector<ByteCount>{0, 0, 6'000'000'001}));
}

TEST(SessionEditingTest, EditsWithoutTreeLeaveNoTotals)
{
    Session s;
    Fill(s, {{"a", 10}, {"b", 20}});
    EXPECT_EQ(RemoveItems(s, {1}, {0}, NoNode), 20u);
    EXPECT_EQ(MoveItems(s, {0}, {}, 0, 1), 10u);
    EXPECT_TRUE(s.GroupTotals.empty());
}

TEST(SessionEditingTest, DissolveKeepsRemovedItemsOutAndForgetsTheTree)
{
    Session s = AfterRun();
    bool dissolved = false;
    EXPECT_EQ(DissolveGroups(s, dissolved), (std::vector<ItemIndex>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(dissolved);
    EXPECT_EQ(s.NodeCount(), 0u);
    EXPECT_EQ(s.NotGroupedNumber, 0u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(s.Items[i].Group, 0u) << i;
    EXPECT_EQ(s.Items[5].Group, 1u); // removed: keeps its number, takes no further part
    EXPECT_TRUE(s.Items[5].Removed);

    // No tree: nothing at all changes, not even a group number.
    s.Items[0].Group = 7;
    EXPECT_TRUE(DissolveGroups(s, dissolved).empty());
    EXPECT_FALSE(dissolved);
    EXPECT_EQ(s.Items[0].Group, 7u);
}

TEST(SessionEditingTest, FlushEmptiesEverything)
{
    Session s = AfterRun();
    Flush(s);
    EXPECT_TRUE(s.Items.empty());
    EXPECT_EQ(s.NodeCount(), 0u);
    EXPECT_EQ(s.NotGroupedNumber, 0u);
}

TEST(SessionEditingTest, AdoptRunTakesTheTreeTotals)
{
    GroupTree tree;
    tree.Reset();
    SetGroupCaption(tree, tree.AddChild({}, ImageGroup), 40);
    tree.Nodes[tree.AddChild("Not grouped", ImageNotGrouped)].Data = 7'000'000'000;
    Session s;
    Fill(s, {{"gone", 3, 0, true}, {"y", 7'000'000'000}, {"x", 40}});
    s.GroupTotals = {1, 2, 3, 4, 5};
    // The run dropped the removed entry and put x first.
    s.AdoptRun({{40, 2, 1}, {7'000'000'000, 1, 2}}, tree, 2, 50);
    EXPECT_EQ(s.GroupTotals, (std::vector<ByteCount>{0, 40, 7'000'000'000}));
    EXPECT_EQ(s.NotGroupedNumber, 2u);
    EXPECT_EQ(s.GroupSize, 50u);
    ASSERT_EQ(s.Items.size(), 2u);
    // Only the paths of the run's entries stay, each still its entry's.
    ASSERT_EQ(s.Paths.Size(), 2u);
    EXPECT_EQ(s.PathOf(s.Items[0]), "x");
    EXPECT_EQ(s.PathOf(s.Items[1]), "y");
}

TEST(SessionEditingTest, CompareTextFoldsOnlyAsciiLetters)
{
    struct Case {
        std::string A;
        std::string B;
        int Expected;
    } const cases[] = {
        {"abc", "ABD", 'C' - 'D'},
        {"abc", "ABC", 0},
        {"ab", "abcd", -2},
        {"", "", 0},
        {"b", "A", 'B' - 'A'},
        {"_", "a", '_' - 'A'},           // '_' lies between the capitals and the small letters
        {"\xe9", "\xc9", 0xe9 - 0xc9},   // Latin-1 é and É: not folded
        {"a\xff", "A\x80", 0xff - 0x80}, // not valid UTF-8: compared as bytes, unsigned
        {std::string("a\0b", 3), std::string("a\0c", 3), 'B' - 'C'}, // past a NUL byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareText(c.A, c.B), c.Expected) << c.A << " / " << c.B;
        EXPECT_EQ(CompareText(c.B, c.A), -c.Expected) << c.B << " / " << c.A;
    }
}

TEST(SessionEditingTest, CompareItemsByColumnAndDirection)
{
    Session s;
    Fill(s, {{"b", 5}, {"A", 9}, {"c", 5}});
    struct Case {
        int Column;
        int Direction;
        std::vector<ItemIndex> Expected; // a stable sort of 0, 1, 2
    } const cases[] = {
        {0, +1, {1, 0, 2}},
        {0, -1, {2, 0, 1}},
        {1, +1, {1, 0, 2}}, // largest first; equal sizes keep their order
        {1, -1, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        std::vector<ItemIndex> order = {0, 1, 2};
        std::stable_sort(order.begin(), order.end(), [&](ItemIndex a, ItemIndex b) {
            return CompareItems(s, a, b, c.Column, c.Direction) < 0;
        });
        EXPECT_EQ(order, c.Expected) << "column " << c.Column << ", direction " << c.Direction;
    }
}

} // namespace
} // namespace sortiva
