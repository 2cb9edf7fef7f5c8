/*
 * Runs WriteGroupLists against a real temporary folder and compares the bytes of each list, the
 * names left in the folder and the returned report. Item stores a path in the one shared PathList
 * and keeps the Id it gets back, so the tables hold Ids, not text. WriteGroupListsOf hands over
 * that same PathList, which is what makes those Ids resolve. The fixture supplies the folder, the
 * request and the means to read results back. Refusals, renames and stale lists are checked
 * through the report as well as on the disk.
 */
#include "GroupListWriter.h"
#include "AsOtherUser.h"
#include "PathList.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sortiva {
namespace {

namespace fs = std::filesystem;

// The paths of every item Item makes, tables at namespace scope included.
PathList& Paths()
{
    // Built on the first call, not at program start, so Table below can call Item while
    // namespace-scope objects are still being initialised. The list only grows: paths from every
    // test stay in it.
    static PathList paths;
    return paths;
}

FileItem Item(std::string path, ItemIndex group, bool removed = false)
{
    FileItem item;
    item.Id = Paths().Add(std::move(path));
    item.Group = group;
    item.Removed = removed;
    return item;
}

ListReport WriteGroupListsOf(const ItemTable& items, const ListRequest& request)
{
    return WriteGroupLists(items, Paths(), request);
}

class GroupListWriterTest : public ::testing::Test {
protected:
    testing::TempFolder folder_{"lists"};
    // Members are initialised in the order they are declared, so folder_ has to stay above root_.
    const fs::path& root_ = folder_.Path();

    // `nodes` is one more than the highest group number, because number 0 stands for no group:
    // groups 1 to 3 need 4. `notGrouped` names the group that gets no list; the tests without such
    // a group leave it at 0.
    ListRequest Request(ListFormat format, std::size_t nodes, ItemIndex notGrouped = 0) const
    {
        return {root_.string(), format, nodes, notGrouped};
    }
    std::string Read(const std::string& name) const
    {
        // Binary mode keeps NUL and line-break bytes as written. A file that can't be opened reads
        // as an empty string, so a missing list fails the comparison with its expected text.
        std::ifstream in(root_ / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Names in the folder, so that a test sees every file left behind.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Groups 1 and 2, "Not grouped" as 3; a removed item, one in no group.
const ItemTable Table{
    Item("/data/a b.txt", 1),
    Item("/data/photos", 2),
    Item("/data/gone", 1, true),
    Item("/data/free", 0),
    Item("/data/huge.iso", 3),
    Item("rel/x=y\\z", 1),
    Item(std::string("/data/caf\xe9", 10), 2),
};

TEST_F(GroupListWriterTest, EachFormatNamesTheGroupsItems)
{
    // The NUL texts need an explicit length, or the string would end at the first NUL: "/data/a
    // b.txt" and "rel/x=y\z" are 13 and 9 bytes, and a NUL after each makes 24. In a graft line
    // the "=" without a backslash parts the name in the image from the source path.
    const struct {
        ListFormat Format;
        std::string One;
        std::string Two;
    } cases[] = {
        {ListFormat::Plain, "/data/a b.txt\nrel/x=y\\z\n", "/data/photos\n/data/caf\xe9\n"},
        {ListFormat::Nul, std::string("/data/a b.txt\0rel/x=y\\z\0", 24),
         std::string("/data/photos\0/data/caf\xe9\0", 24)},
        {ListFormat::Graft, "/a b.txt=/data/a b.txt\n/x\\=y\\\\z=rel/x\\=y\\\\z\n",
         "/photos=/data/photos\n/caf\xe9=/data/caf\xe9\n"},
    };
    // All formats write to the same folder, so the second and third rounds also replace existing
    // lists.
    for (const auto& c : cases) {
        const ListReport report = WriteGroupListsOf(Table, Request(c.Format, 4, 3));
        EXPECT_TRUE(report.Problems.empty()) << ListFormatName(c.Format);
        EXPECT_EQ(Read("Sortiva.1.list"), c.One) << ListFormatName(c.Format);
        EXPECT_EQ(Read("Sortiva.2.list"), c.Two) << ListFormatName(c.Format);
        // No list for "Not grouped", nothing else left in the folder.
        EXPECT_EQ(Names(), (std::vector<std::string>{"Sortiva.1.list", "Sortiva.2.list"}));
        EXPECT_EQ(report.Written, (std::vector<std::string>{(root_ / "Sortiva.1.list").string(),
                                                            (root_ / "Sortiva.2.list").string()}));
    }
}

TEST_F(GroupListWriterTest, SameNameTwiceInAGroupIsNumberedInGraftLists)
{
    const ItemTable items{Item("/a/readme.txt", 1), Item("/b/readme.txt", 1),
                          Item("/c/readme.txt", 1), Item("/d/readme.txt", 2)};
    // Numbers count per group: /d/readme.txt is alone in group 2 and keeps its name. Renamed holds
    // the second and third item of group 1, not the first.
    const ListReport report = WriteGroupListsOf(items, Request(ListFormat::Graft, 3));
    EXPECT_EQ(Read("Sortiva.1.list"), "/readme.txt=/a/readme.txt\n"
                                      "/readme (2).txt=/b/readme.txt\n"
                                      "/readme (3).txt=/c/readme.txt\n");
    EXPECT_EQ(Read("Sortiva.2.list"), "/readme.txt=/d/readme.txt\n");
    EXPECT_EQ(report.Renamed.size(), 2u);
}

// A path a format cannot carry: nothing at all is written, every such item
// is named, and other formats still take it where they can.
TEST_F(GroupListWriterTest, PathsAFormatCannotCarryWriteNothing)
{
    const std::string newline = "/data/two\nlines";
    // 4093 bytes with a last component of one byte, so the length of the path is what counts here,
    // not that of its name.
    const std::string longPath = "/" + std::string(4090, 'd') + "/f";
    // 254 bytes: numbered beside the first, it would be longer than an
    // image keeps a name.
    const std::string longName = std::string(250, 'n') + ".txt";
    const struct {
        ListFormat Format;
        ItemTable Items;
        std::vector<std::string> Refused;
    } cases[] = {
        {ListFormat::Plain,
         {Item("/ok", 1), Item(newline, 2), Item("/x\ny", 2)},
         {newline, "/x\ny"}},
        {ListFormat::Graft, {Item("/ok", 1), Item(newline, 1)}, {newline}},
        {ListFormat::Graft, {Item("/ok", 1), Item("/data/cr\r", 2)}, {"/data/cr\r"}},
        {ListFormat::Graft, {Item("/ok", 1), Item(longPath, 2)}, {longPath}},
        {ListFormat::Graft, {Item("/", 1)}, {"/"}},
        {ListFormat::Graft,
         {Item("/a/" + longName, 1), Item("/b/" + longName, 1), Item("/c/" + longName, 2)},
         {"/b/" + longName}},
        {ListFormat::Nul,
         {Item("/ok", 1), Item(std::string("/n\0ul", 5), 1)},
         {std::string("/n\0ul", 5)}},
    };
    // The cases share one folder, which works only while each of them leaves it empty. Refused
    // paths are compared in item order, and "/ok" must get no list even where its own group has no
    // bad path.
    for (const auto& c : cases) {
        const ListReport report = WriteGroupListsOf(c.Items, Request(c.Format, 3));
        std::vector<std::string> refused;
        for (const ListProblem& p : report.Problems)
            refused.push_back(p.Path);
        EXPECT_EQ(refused, c.Refused) << ListFormatName(c.Format);
        EXPECT_TRUE(report.Written.empty());
        EXPECT_TRUE(Names().empty()) << ListFormatName(c.Format);
    }
    // The same line break travels in a NUL-separated list.
    const ListReport report =
        WriteGroupListsOf({Item(newline, 1), Item("/data/cr\r", 1)}, Request(ListFormat::Nul, 2));
    EXPECT_TRUE(report.Problems.empty());
    EXPECT_EQ(Read("Sortiva.1.list"), newline + '\0' + "/data/cr\r" + '\0');
}

// Whatever stands at a list's name is replaced, never written through: a
// link to someone's file leaves that file alone; a folder there is reported
// while the other lists are still written; no temporary file stays behind;
// lists of an earlier, larger run are reported, not removed.
TEST_F(GroupListWriterTest, NeverWritesThroughWhatStandsAtTheListsName)
{
    // Kept outside root_, so that the linked file doesn't appear in Names().
    testing::TempFolder elsewhere{"victim"};
    const fs::path victim = elsewhere.Path() / "precious";
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, root_ / "Sortiva.1.list");
    fs::create_directory(root_ / "Sortiva.2.list");
    std::ofstream(root_ / "Sortiva.3.list") << "from an earlier run";
    std::ofstream(root_ / "Sortiva.9.list") << "from an earlier run";

    const ItemTable items{Item("/one", 1), Item("/two", 2), Item("/three", 3)};
    // With 4 nodes this run covers groups 1 to 3: the old list 3 is replaced, while list 9 lies
    // beyond the range and is stale.
    const ListReport report = WriteGroupListsOf(items, Request(ListFormat::Plain, 4));

    EXPECT_EQ(Read("Sortiva.1.list"), "/one\n");
    // Read follows links, so the text alone would also match if the list had been written into the
    // linked file.
    EXPECT_FALSE(fs::is_symlink(root_ / "Sortiva.1.list"));
    std::ifstream in(victim);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");

    ASSERT_EQ(report.Problems.size(), 1u);
    EXPECT_EQ(report.Problems[0].Group, 2u);
    EXPECT_EQ(report.Problems[0].Path, (root_ / "Sortiva.2.list").string());
    EXPECT_TRUE(fs::is_directory(root_ / "Sortiva.2.list"));
    EXPECT_EQ(Read("Sortiva.3.list"), "/three\n");
    EXPECT_EQ(report.Stale, std::vector<std::string>{(root_ / "Sortiva.9.list").string()});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Sortiva.1.list", "Sortiva.2.list",
                                                 "Sortiva.3.list", "Sortiva.9.list"}));
}

TEST_F(GroupListWriterTest, FolderThatCannotTakeListsIsReported)
{
    const ItemTable items{Item("/one", 1), Item("/two", 2)};
    ListRequest missing = Request(ListFormat::Plain, 3);
    missing.Folder = (root_ / "missing").string();
    const ListReport report = WriteGroupListsOf(items, missing);
    // One problem for the whole folder, although two groups had lists to write; the locked folder
    // below gives one per list.
    ASSERT_EQ(report.Problems.size(), 1u);
    EXPECT_EQ(report.Problems[0].Path, missing.Folder);

    fs::create_directory(root_ / "locked");
    // Read and search without write: lists can't be created, yet is_empty can still look inside.
    // The bits for others serve a user who doesn't own the folder.
    fs::permissions(root_ / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    ListRequest locked = Request(ListFormat::Plain, 3);
    locked.Folder = (root_ / "locked").string();
    // Permission bits don't hold back root, so the check has to run as an ordinary user to mean
    // anything.
    testing::ExpectAsOrdinaryUser([&] {
        const ListReport r = WriteGroupListsOf(items, locked);
        return r.Problems.size() == 2 && r.Written.empty() && fs::is_empty(locked.Folder);
    });
}

TEST(ListFormatTest, Names)
{
    for (const ListFormat format : {ListFormat::Plain, ListFormat::Nul, ListFormat::Graft})
        EXPECT_EQ(ListFormatFromName(ListFormatName(format)), format);
    // An unknown name gives no value rather than a default format, and a capital letter is enough
    // to make it unknown.
    EXPECT_EQ(ListFormatFromName("Plain"), std::nullopt);
    EXPECT_EQ(ListFormatFromName("lines"), std::nullopt);
    EXPECT_EQ(GroupListName(12), "Sortiva.12.list");
}

} // namespace
} // namespace sortiva
