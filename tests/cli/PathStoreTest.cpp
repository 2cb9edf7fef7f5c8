#include "PathStore.h"
#include "IndexTable.h"
#include "OutputBuffer.h"
#include "PathEnds.h"
#include "RunReport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace sortiva {
namespace {

// Ends are kept in 32 bits; past 4 GiB of paths the high part must come back
// from where it stepped up, also when one path crosses two boundaries.
TEST(PathEnds, GiveBackEndsPast4GiB)
{
    constexpr std::uint64_t kGiB4 = std::uint64_t{1} << 32;
    const std::uint64_t ends[] = {0,
                                  0,
                                  10,
                                  kGiB4 - 1,
                                  kGiB4,
                                  kGiB4,
                                  kGiB4 + 5,
                                  kGiB4 * 3,
                                  kGiB4 * 3 + 7,
                                  kGiB4 * 3 + 7,
                                  kGiB4 * 4 + 1};
    PathEnds table;
    for (const std::uint64_t end : ends)
        table.PushBack(end);
    ASSERT_EQ(table.Size(), std::size(ends));
    for (std::size_t i = 0; i < std::size(ends); ++i)
        EXPECT_EQ(table[i], ends[i]) << "index " << i;
    EXPECT_THROW(table.PushBack(kGiB4 * 4), std::logic_error);
}

// Paths copied across the store's blocks of 1 MiB come back whole, each
// where the others end.
TEST(PathStore, CopiesAcrossBlocksComeBackWhole)
{
    PathStore store;
    std::vector<std::string> paths;
    for (int i = 0; paths.size() < 400; ++i)
        paths.push_back(std::string(static_cast<std::size_t>(i * 7919 % 65536), 'a' + i % 26) +
                        std::to_string(i));
    paths.emplace_back("");
    paths.emplace_back("last");
    for (const std::string& path : paths)
        store.AddCopy(path);
    store.Load();
    ASSERT_EQ(store.Count(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        ASSERT_EQ(store.Path(i), paths[i]) << "path " << i;
}

// The listing reads the table grouped: groups in number order, each one's
// files in table order, "Not grouped" at its place, and the items a stopped
// run left in no group (0, or a number of no node) last.
TEST(Listing, EachGroupsFilesInTableOrderThenTheLooseOnes)
{
    RunResult result;
    result.Tree.Nodes.push_back({"Groups", 0, ImageRoot});
    result.Tree.AddChild("1.  30", 0);
    result.Tree.AddChild("2.  12", 0);
    result.Tree.AddChild("Not grouped", 0);
    result.Tree.Nodes[3].Data = 90;
    result.NotGroupedNumber = 3;
    const struct {
        const char* path;
        ByteCount size;
        ItemIndex group;
    } table[] = {{"p", 90, 3}, {"a", 20, 1}, {"x", 9, 0}, {"b", 10, 2},
                 {"c", 10, 1}, {"y", 8, 7},  {"d", 2, 2}, {"z", 1, 0}};
    PathStore store;
    ItemTable items;
    // The table's order is not the store's: paths are stored in reverse.
    for (std::size_t i = std::size(table); i-- > 0;)
        store.AddCopy(table[i].path);
    for (std::size_t i = 0; i < std::size(table); ++i) {
        FileItem item;
        item.Id = static_cast<ItemId>(std::size(table) - 1 - i);
        item.Size = table[i].size;
        item.Group = table[i].group;
        items.push_back(item);
    }
    store.Load();
    const std::vector<ResultItem> listed =
        ReadIndexTable(items, items.size(), ResultOrder::ByGroup, result.Tree.Nodes.size());
    std::ostringstream text;
    OutputBuffer out(text);
    WriteListing(out, result, listed, store, nullptr);
    ASSERT_TRUE(out.Flush());
    const std::string listing = text.str();
    const std::string expected = "\n1.  30\n    20\ta\n    10\tc\n"
                                 "\n2.  12\n    10\tb\n    2\td\n"
                                 "\nNot grouped  90 (larger than the group size)\n    90\tp\n"
                                 "\nIn no group\n    9\tx\n    8\ty\n    1\tz\n";
    ASSERT_GE(listing.size(), expected.size());
    EXPECT_EQ(listing.substr(listing.size() - expected.size()), expected) << listing;
}

} // namespace
} // namespace sortiva
