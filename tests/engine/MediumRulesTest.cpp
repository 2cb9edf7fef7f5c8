// A medium's rules beyond its size, kept by the run around the search: the
// diskette's root holds 224 directory entries, so a group whose items need
// more there is not formed, however small they are; items the medium cannot
// hold go to "Not grouped".

#include "FatNames.h"
#include "MediumPresets.h"
#include "PathList.h"
#include "RunFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace sortiva {
namespace {

using testing::ByteSettings;
using testing::ManualClock;

struct Item {
    std::string Name;
    ByteCount Size;
};

std::vector<Item> Files(int count, const char* format, ByteCount size)
{
    std::vector<Item> files;
    for (int i = 1; i <= count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, format, i);
        files.push_back({name, size});
    }
    return files;
}

std::vector<Item> operator+(std::vector<Item> a, const std::vector<Item>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The table of `items`, their paths in `paths`.
ItemTable Table(const std::vector<Item>& items, PathList& paths)
{
    ItemTable table;
    for (const Item& item : items) {
        FileItem entry;
        entry.Id = paths.Add("/from/" + item.Name);
        entry.Size = item.Size;
        table.push_back(entry);
    }
    return table;
}

const std::uint32_t DisketteRoot = FindMediumPreset("diskette")->Figures.RootEntries;
constexpr ByteCount DisketteGroup = 1457664;

struct Case {
    const char* What;
    std::vector<Item> Items;
    std::uint32_t Limit;
    ByteCount MergeLimit;
    std::size_t Groups; // groups formed, "Not grouped" aside
    std::size_t NotGrouped;
};

// Every item lands once, every group keeps the limit and the size, and the
// tree's totals and numbers are those of its items.
void CheckResult(const Case& c, const ItemTable& items, const PathList& paths,
                 const RunResult& result)
{
    const GroupTree& tree = result.Tree;
    ASSERT_EQ(items.size(), c.Items.size());
    const std::size_t nodes = tree.Nodes.size();
    std::map<ItemIndex, std::uint64_t> entries;
    std::map<ItemIndex, ByteCount> totals;
    std::size_t notGrouped = 0;
    for (const FileItem& item : items) {
        ASSERT_GT(item.Group, 0u) << paths.Path(item.Id) << " is in no group";
        ASSERT_LT(item.Group, nodes);
        EXPECT_EQ(item.Package, 0u);
        if (item.Group == result.NotGroupedNumber) {
            ++notGrouped;
            continue;
        }
        entries[item.Group] += FatEntriesOfName(LastPathComponent(paths.Path(item.Id)));
        totals[item.Group] += item.Size;
    }
    EXPECT_EQ(notGrouped, c.NotGrouped);
    EXPECT_EQ(tree.GroupCount() - (result.NotGroupedNumber != 0 ? 1 : 0), c.Groups);
    if (result.NotGroupedNumber != 0) {
        EXPECT_EQ(result.NotGroupedNumber, nodes - 1) << "Not grouped is the last node";
    }
    for (ItemIndex group = 1; group < nodes; ++group) {
        if (group == result.NotGroupedNumber)
            continue;
        ASSERT_TRUE(totals.contains(group)) << "group " << group << " is empty";
        EXPECT_LE(totals[group], DisketteGroup);
        EXPECT_EQ(tree.Nodes[group].Data, totals[group]) << "group " << group;
        EXPECT_EQ(tree.Nodes[group].Caption, GroupCaption(group, totals[group]));
        if (c.Limit != 0) {
            EXPECT_LE(entries[group], c.Limit) << "group " << group;
        }
    }
}

TEST(MediumRules, RootEntriesLimitWhatAGroupHolds)
{
    ASSERT_EQ(DisketteRoot, 224u);
    const Case cases[] = {
        {"224 short names fill one root", Files(224, "F%03d.TXT", 1000), DisketteRoot, 0, 1, 0},
        {"225 short names need two", Files(225, "F%03d.TXT", 1000), DisketteRoot, 0, 2, 0},
        {"without the limit one group takes 225", Files(225, "F%03d.TXT", 1000), 0, 0, 1, 0},
        {"lower case takes a long-name entry: 112 fit", Files(112, "f%03d.txt", 1000), DisketteRoot,
         0, 1, 0},
        {"113 long names need two", Files(113, "f%03d.txt", 1000), DisketteRoot, 0, 2, 0},
        {"two large files beside many small ones",
         Files(2, "BIG%d.BIN", 700000) + Files(300, "S%03d", 100), DisketteRoot, 0, 2, 0},
        {"small files merged into packages still count one by one", Files(700, "S%03d", 40),
         DisketteRoot, 1000, 4, 0},
        {"empty files, which take their entries only", Files(500, "E%03d", 64), DisketteRoot, 0, 3,
         0},
        {"a name needing more than the root holds is not grouped",
         Files(1, "%d-a-name-of-forty-one-characters-long", 10) + Files(3, "A%d", 10), 3, 0, 1, 1},
        {"an item larger than the group stays aside",
         Files(1, "HUGE%d", DisketteGroup + 1) + Files(230, "F%03d.TXT", 1000), DisketteRoot, 0, 2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        PathList paths;
        ItemTable items = Table(c.Items, paths);
        RunOptions settings =
            ByteSettings(DisketteGroup, -1, c.MergeLimit); // no tolerance: the best fill
        settings.Medium.RootEntryLimit = c.Limit;
        settings.Medium.Name = [&paths](ItemId id) { return LastPathComponent(paths.Path(id)); };
        RunFlags flags;
        ManualClock clock;
        const RunResult result = GroupingRun(items, settings, flags, clock.Clock());
        CheckResult(c, items, paths, result);
    }
}

// Items kept under folders (pieces of split folders, listed items that keep
// their paths) stand in the root under their first folder: one such folder
// takes its entries once per group, however many items it holds, and the
// items' own names take none there.
TEST(MediumRules, KeptPathsTakeTheirFirstFoldersEntries)
{
    struct KeptCase {
        const char* What;
        std::vector<Item> Items; // names below the group folder
        std::size_t Groups;
    };
    const KeptCase cases[] = {
        {"300 pieces of one folder share its 2 entries", Files(300, "Videos/F%03d.TXT", 1000), 1},
        {"100 folders of 4 entries each need two roots",
         Files(100, "a-long-folder-name-number-%03d/A", 1000), 2},
        {"folders FAT takes for one name are one folder",
         Files(150, "docs/F%03d.TXT", 1000) + Files(150, "DOCS/G%03d.TXT", 1000), 1},
        {"whole items beside pieces count one by one",
         Files(200, "Videos/F%03d.TXT", 1000) + Files(230, "W%03d.TXT", 1000), 2},
    };
    const Medium& diskette = FindMediumPreset("diskette")->Figures;
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.What);
        PathList paths;
        ItemTable items = Table(c.Items, paths);
        for (std::size_t k = 0; k < c.Items.size(); ++k)
            if (c.Items[k].Name.find('/') != std::string::npos)
                paths[items[k].Id].Kept = static_cast<std::uint32_t>(c.Items[k].Name.size());
        RunOptions settings = ByteSettings(DisketteGroup, -1, 0);
        settings.Medium = RulesOfMedium(diskette, paths);
        RunFlags flags;
        ManualClock clock;
        const RunResult result = GroupingRun(items, settings, flags, clock.Clock());
        EXPECT_EQ(result.NotGroupedNumber, 0u);
        EXPECT_EQ(result.Tree.GroupCount(), c.Groups);
        // Each group's root: its distinct first folders (as FAT names them)
        // and its whole items' names.
        std::map<ItemIndex, std::map<std::string, std::uint32_t>> roots;
        std::map<ItemIndex, std::uint64_t> wholes;
        for (const FileItem& item : items) {
            ASSERT_GT(item.Group, 0u);
            const std::string& name = c.Items[item.Id].Name;
            const auto slash = name.find('/');
            if (slash == std::string::npos)
                wholes[item.Group] += FatEntriesOfName(name);
            else
                roots[item.Group][FatNameKey(name.substr(0, slash))] =
                    FatEntriesOfName(name.substr(0, slash));
        }
        for (ItemIndex group = 1; group < result.Tree.Nodes.size(); ++group) {
            std::uint64_t entries = wholes[group];
            for (const auto& [key, count] : roots[group])
                entries += count;
            EXPECT_LE(entries, DisketteRoot) << "group " << group;
        }
    }
}

// A front that keeps paths elsewhere tells the run each item's entries.
TEST(MediumRules, EntriesGivenByTheFront)
{
    ItemTable items = testing::MakeTable(std::vector<ByteCount>(10, 100));
    RunOptions settings = ByteSettings(DisketteGroup, -1, 0);
    settings.Medium.RootEntryLimit = 9;
    settings.Medium.RootEntries = [](ItemId) -> std::uint32_t { return 3; };
    RunFlags flags;
    ManualClock clock;
    const RunResult result = GroupingRun(items, settings, flags, clock.Clock());
    std::map<ItemIndex, int> members;
    for (const FileItem& item : items)
        ++members[item.Group];
    EXPECT_EQ(result.NotGroupedNumber, 0u);
    ASSERT_EQ(members.size(), 4u);
    for (const auto& [group, count] : members)
        EXPECT_LE(count, 3) << "group " << group;
}

// An item the medium cannot hold is "Not grouped" even when it would fit
// the group size; the others are grouped as usual.
TEST(MediumRules, UnstorableItemsAreNotGrouped)
{
    PathList paths;
    ItemTable items = Table({{"movie.mkv", 5000}, {"a", 300}, {"b", 200}}, paths);
    RunOptions settings = ByteSettings(10000, -1, 0);
    // As the window gives them: the paths of items measuring found too large.
    settings.Medium =
        RulesOfMedium(FindMediumPreset("fat32-4k")->Figures, paths, {"/from/movie.mkv"});
    RunFlags flags;
    ManualClock clock;
    const RunResult result = GroupingRun(items, settings, flags, clock.Clock());
    ASSERT_NE(result.NotGroupedNumber, 0u);
    for (const FileItem& item : items) {
        if (paths.Path(item.Id).ends_with(".mkv"))
            EXPECT_EQ(item.Group, result.NotGroupedNumber);
        else
            EXPECT_EQ(item.Group, 1u) << paths.Path(item.Id);
    }
    EXPECT_EQ(result.Tree.Nodes[result.NotGroupedNumber].Data, 5000u);
    EXPECT_EQ(result.Tree.Nodes[1].Data, 500u);
}

} // namespace
} // namespace sortiva
