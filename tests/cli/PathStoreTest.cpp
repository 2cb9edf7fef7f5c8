#include "PathStore.h"
#include "IndexTable.h"
#include "ItemListReader.h"
#include "JsonText.h"
#include "OutputBuffer.h"
#include "PathBlocks.h"
#include "RunReport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>

namespace sortiva {
namespace {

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
    std::string scratch;
    for (std::size_t i = 0; i < paths.size(); ++i)
        ASSERT_EQ(store.Path(i, scratch), paths[i]) << "path " << i;
}

// Where blocks of paths begin is kept in 32 bits; past 4 GiB the high part
// must come back, for a block beginning past a boundary, for a path that
// crosses one inside its block, for a jump over two, and for a block's last
// path, which ends where the next block begins.
TEST(PathBlocks, GiveBackPlacesPast4GiB)
{
    constexpr std::uint64_t kGiB4 = std::uint64_t{1} << 32;
    std::vector<std::uint64_t> ends;
    for (std::uint64_t i = 0; i < 15; ++i)
        ends.push_back(10 * i);
    ends.push_back(kGiB4 + 7); // block 1 begins past 4 GiB
    for (std::uint64_t i = 0; i < 15; ++i)
        ends.push_back(kGiB4 + 7 + i * i);
    ends.push_back(3 * kGiB4 - 50); // over two boundaries: block 2 begins below 12 GiB
    ends.push_back(3 * kGiB4 - 10);
    ends.push_back(3 * kGiB4 + 50); // crosses 12 GiB inside its block
    ends.push_back(3 * kGiB4 + 50);
    ends.push_back(4 * kGiB4 - 51); // the largest a block holds
    for (std::uint64_t i = 0; i < 14; ++i)
        ends.push_back(4 * kGiB4 - 51);
    ends.push_back(4 * kGiB4 + 1); // block 3's beginning, a block's last end
    ends.push_back(4 * kGiB4 + 2);
    PathBlocks places;
    places.Reset(ends.size() + 1);
    for (const std::uint64_t end : ends)
        places.PushBack(end);
    ASSERT_EQ(places.Size(), ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::size_t head = i - i % PathBlocks::kPaths;
        const PathBlocks::Place place = places[i];
        EXPECT_EQ(place.Block, head == 0 ? 0 : ends[head - 1]) << "index " << i;
        EXPECT_EQ(place.Begin, i == 0 ? 0 : ends[i - 1]) << "index " << i;
        EXPECT_EQ(place.End, ends[i]) << "index " << i;
    }
    EXPECT_THROW(places.PushBack(4 * kGiB4 + 1), std::logic_error); // going down
    places.PushBack(4 * kGiB4 + 3);
    EXPECT_THROW(places.PushBack(4 * kGiB4 + 3), std::logic_error); // no room left
    PathBlocks big;
    big.Reset(2);
    big.PushBack(5);
    EXPECT_THROW(big.PushBack(kGiB4 + 5), std::logic_error); // a block of 4 GiB
}

// How the store got its paths: as copies (a pipe, the command line), from
// a list file read back, or from a list file with copies after its paths
// (paths given beside --items), which then share a block with them.
enum class Feed { Copies, File, FileThenCopies };

const char* FeedName(Feed feed)
{
    return feed == Feed::Copies ? "copies" : feed == Feed::File ? "file" : "file then copies";
}

// A loaded store of `paths` fed as `feed`; the list file goes in `folder`.
void Fill(PathStore& store, const std::vector<std::string>& paths, Feed feed,
          const std::filesystem::path& folder)
{
    std::size_t fromFile = 0;
    if (feed == Feed::File)
        fromFile = paths.size();
    else if (feed == Feed::FileThenCopies)
        fromFile = paths.size() * 5 / 8;
    if (fromFile > 0) {
        const std::string file = (folder / "list").string();
        {
            std::ofstream list(file, std::ios::binary);
            for (std::size_t i = 0; i < fromFile; ++i)
                list << "7\t" << paths[i] << "\n";
        }
        std::vector<ByteCount> sizes;
        ReadItemList(::open(file.c_str(), O_RDONLY | O_CLOEXEC), sizes, store);
        ASSERT_EQ(store.Count(), fromFile);
    }
    for (std::size_t i = fromFile; i < paths.size(); ++i)
        store.AddCopy(paths[i]);
    store.Load();
}

bool Continues(char byte)
{
    const auto c = static_cast<unsigned char>(byte);
    return c >= 0x80 && c <= 0xbf;
}

std::string JsonText(std::string_view first, std::string_view second, bool& valid)
{
    std::string text(JsonStringRoom(first.size() + second.size()), '\0');
    char* end = WriteJsonText(text.data(), first, valid);
    end = WriteJsonText(end, second, valid);
    text.resize(static_cast<std::size_t>(end - text.data()));
    return text;
}

// Every path comes back byte for byte, alone and beside the one before it
// (two scratches), with its length; its two pieces make it up, split where
// no UTF-8 sequence goes on, so that JSON written piece by piece is the
// JSON of the whole path.
void ExpectPaths(const PathStore& store, const std::vector<std::string>& paths)
{
    ASSERT_EQ(store.Count(), paths.size());
    std::string scratch;
    std::string other;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ASSERT_EQ(store.Path(i, scratch), paths[i]) << "path " << i;
        EXPECT_EQ(store.Size(i), paths[i].size()) << "path " << i;
        if (i > 0) {
            const std::string_view before = store.Path(i - 1, scratch);
            const std::string_view path = store.Path(i, other);
            EXPECT_EQ(before, paths[i - 1]) << "path " << i - 1 << " beside " << i;
            EXPECT_EQ(path, paths[i]) << "path " << i << " beside " << i - 1;
        }
        const PathPieces pieces = store.Pieces(i);
        EXPECT_EQ(std::string(pieces.Head) + std::string(pieces.Rest), paths[i]) << "path " << i;
        if (!pieces.Head.empty() && !pieces.Rest.empty()) {
            EXPECT_FALSE(Continues(pieces.Rest[0]))
                << "path " << i << " split at " << pieces.Head.size();
        }
        bool validPieces = true;
        bool validWhole = true;
        EXPECT_EQ(JsonText(pieces.Head, pieces.Rest, validPieces),
                  JsonText(paths[i], {}, validWhole))
            << "path " << i;
        EXPECT_EQ(validPieces, validWhole) << "path " << i;
    }
}

struct PathShape {
    const char* name;
    std::vector<std::string> paths;
    bool listed = true; // a list file can hold them (no empty path, at most 65,534 bytes)
};

// Each path is kept after what it shares with the first of its block of 16:
// shapes where that part is all of it, none of it, longer than the path,
// across a block's end, as long as a path can be, counted in 1, 2 or 3
// bytes, or cut inside a UTF-8 sequence or a run of bytes that are no UTF-8.
std::vector<PathShape> PathShapes()
{
    using namespace std::string_literals;
    std::vector<PathShape> shapes;
    shapes.push_back({"shorter than what they share with the head",
                      {"/srv/music/album/track-01.flac", "/srv/music/album", "/srv/mus", "/",
                       "/srv/music/album/track-01.fla", "/srv/music/album/track-01.flac.bak"}});
    shapes.push_back({"equal to the head",
                      {"/data/x.bin", "/data/x.bin", "/data/y.bin", "/data/x.bin", "/data/x.bin"}});
    shapes.push_back({"longer than the head",
                      {"/a", "/a/b/c/d.txt", "/a" + std::string(300, 'z'), "/ab", "/a/"}});
    shapes.push_back(
        {"sharing nothing", {"/home/a", "relative/b", "x", "./c", "\xff", "/home/a", " /home/a"}});
    for (const std::size_t count : {16, 17, 32, 33}) {
        PathShape shape{count == 16   ? "one block of 16"
                        : count == 17 ? "17: a block of one after"
                        : count == 32 ? "32: two blocks"
                                      : "33: two blocks and one",
                        {}};
        // The second block's head is unlike the first block: its paths
        // share with it, not with the first head.
        for (std::size_t i = 0; i < count; ++i)
            shape.paths.push_back(i == 16 ? "/other/place/file"
                                          : "/one/common/folder/IMG_" + std::to_string(1000 + i) +
                                                ".jpg");
        shapes.push_back(shape);
    }
    const std::string longest(65535, 'a');
    std::string longestOther = longest;
    longestOther.back() = 'b';
    shapes.push_back({"65,535 bytes",
                      {longest, longestOther, longest, std::string(65535, 'b'),
                       longest.substr(0, 65534) + "\xc3", "x" + longest.substr(1), "/a"},
                      false});
    shapes.push_back({"65,534 bytes, as a list holds them",
                      {longest.substr(1), longestOther.substr(1), "a", longest.substr(1)}});
    const std::string head(20000, 'p');
    PathShape counts{"shared lengths where their count grows a byte", {head}};
    for (const std::size_t shared : {0, 1, 127, 128, 129, 16383, 16384, 16385, 19999, 20000})
        counts.paths.push_back(head.substr(0, shared) + "/x");
    shapes.push_back(counts);
    shapes.push_back({"cut inside UTF-8",
                      {"/caf\xc3\xa9/\xe2\x82\xac.txt", "/caf\xc3\xaa", "/caf\xc3\xa9/\xe2\x82\xad",
                       "/caf\xc3", "/caf\xc3\xa9/\xe2", "/caf\xc3\xa9/\xe2\x82\xac\xff\xfe",
                       "/caf\xc3\xa9/\xf0\x9f\x98\x80", "/caf\xc3\xa9/\xe2\x82"}});
    shapes.push_back(
        {"bytes 0x80 to 0xFF",
         {"\x80\x80\x80\x80\x80/a", "\x80\x80\x80\x80\x80/b", "\x80\x80\x80\x81",
          "\x80\x80\x80\x80\x80\x80", "\xbf\xbf", "\xff\xfe\xfd", "\x80",
          "\x80\x80\x80\x80\x80/a\xed\xa0\x80", "\x80\x80\x80\x80\x80/a\xed\xa0\x81"}});
    shapes.push_back({"empty paths", {"", "", "/a", "", "/a", ""}, false});
    return shapes;
}

TEST(PathStore, ShapesThatAttackTheCodingComeBackWhole)
{
    testing::TempFolder folder("path-shapes");
    for (const PathShape& shape : PathShapes())
        for (const Feed feed : {Feed::Copies, Feed::File, Feed::FileThenCopies}) {
            if (feed != Feed::Copies && !shape.listed)
                continue;
            SCOPED_TRACE(std::string(shape.name) + ", " + FeedName(feed));
            PathStore store;
            Fill(store, shape.paths, feed, folder.Path());
            ExpectPaths(store, shape.paths);
        }
}

// Random paths, each made from the one before as lists are (a folder in
// common, then names of their own), with bytes that are no UTF-8 and now
// and then a long one: the store gives back what a plain vector holds.
TEST(PathStore, RandomPathsComeBackAsAVectorHoldsThem)
{
    testing::TempFolder folder("path-random");
    std::mt19937 random(20261218);
    const std::vector<std::string> pieces = {"/",
                                             "a",
                                             "b",
                                             "photos",
                                             "2026",
                                             "IMG_",
                                             "0",
                                             "7",
                                             ".jpg",
                                             " ",
                                             "\t",
                                             "\xc3\xa9",
                                             "\xe2\x82\xac",
                                             "\xf0\x9f\x8e\xb5",
                                             "\x80",
                                             "\xbf",
                                             "\xc3",
                                             "\xff",
                                             "\r",
                                             "-"};
    for (const Feed feed : {Feed::Copies, Feed::File, Feed::FileThenCopies}) {
        SCOPED_TRACE(FeedName(feed));
        std::vector<std::string> paths;
        std::string last = "/";
        const std::size_t count = 3000 + random() % 100;
        while (paths.size() < count) {
            std::string path = last.substr(0, random() % (last.size() + 1));
            const std::size_t least = random() % 50 == 0 ? 3000 : 1;
            for (std::size_t k = random() % 8; k > 0; --k)
                path += pieces[random() % pieces.size()];
            while (path.size() < least)
                path += pieces[random() % pieces.size()];
            path.resize(std::min<std::size_t>(path.size(), 60000));
            if (path.back() == '\r') // a list's line end
                path.back() = 'z';
            paths.push_back(path);
            last = path;
        }
        PathStore store;
        Fill(store, paths, feed, folder.Path());
        ExpectPaths(store, paths);
    }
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
