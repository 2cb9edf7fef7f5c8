/*
 * Checks how items that keep a tail of their source path are built into group folders and written
 * into group lists. A test lays out source files, turns them into items with Item and Keep, and
 * passes the table to BuildGroups, BuildAs or WriteGroupLists. It then reads back contents, modes,
 * times and leftovers below the output folder. The order of the table matters: where two items
 * clash, the earlier one is expected under its plain name and the later one under a numbered name.
 * Folder times are set only once the folder's files are written, because adding an entry changes
 * them.
 */
#include "BuildFixture.h"
#include "FaultyFileCalls.h"
#include "GroupListWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace sortiva {
namespace {

namespace fs = std::filesystem;

// Pieces of a split folder are built, and listed, under their path from the
// folder's name on, with folders made on the way.
class BuildPiecesTest : public testing::BuildFixture {
protected:
    // An item for the piece at src/kept, keeping kept.
    FileItem Piece(const std::string& kept, ItemIndex group)
    {
        FileItem item = Item((root_ / "src" / kept).string(), group);
        // Keep takes the length of the path's tail in bytes. The path ends in kept itself, so its
        // size marks off exactly that part: 12 for "Videos/a.mkv", which leaves the root and "src"
        // out.
        Keep(item, static_cast<std::uint32_t>(kept.size()));
        return item;
    }
};

TEST_F(BuildPiecesTest, PiecesKeepTheirPathAndTheFoldersTheirAttributes)
{
    Src("Videos/holiday-1.mkv", "one");
    Src("Videos/holiday-2.mkv", "two");
    Src("Videos/trip/a.mkv", "a");
    ASSERT_EQ(chmod((root_ / "src/Videos/trip").c_str(), 0750), 0);
    // Both times must be set after a.mkv is written, since creating it would move the folder's
    // modification time to now. The odd 5 nanoseconds show up a copy that keeps whole seconds
    // only.
    const struct timespec old[2] = {{1000000000, 5}, {1000000000, 5}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ / "src/Videos/trip").c_str(), old, 0), 0);
    const ItemTable items = {Piece("Videos/holiday-1.mkv", 1), Piece("Videos/holiday-2.mkv", 2),
                             Piece("Videos/trip/a.mkv", 2)};
    const BuildReport report = BuildGroups(items, Request(3));
    EXPECT_TRUE(report.Problems.empty());
    EXPECT_EQ(At(Out("Sortiva.1/Videos/holiday-1.mkv")), "one");
    // The piece must not be flattened to its last component.
    EXPECT_EQ(At(Out("Sortiva.1/holiday-1.mkv")), "<none>");
    EXPECT_EQ(At(Out("Sortiva.2/Videos/holiday-2.mkv")), "two");
    EXPECT_EQ(At(Out("Sortiva.2/Videos/trip/a.mkv")), "a");
    struct stat made;
    ASSERT_EQ(stat(Out("Sortiva.2/Videos/trip").c_str(), &made), 0);
    // The mask drops the file type bits of st_mode and leaves the permission, set-id and sticky
    // bits.
    EXPECT_EQ(made.st_mode & 07777, 0750u);
    EXPECT_EQ(made.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(made.st_mtim.tv_nsec, 5);
    EXPECT_TRUE(Temporaries(Out("")).empty());
}

// The folder "Videos" made for the piece counts as taken, so the whole folder that comes second is
// numbered at its own name. The two a.mkv differ in content, which tells a merge or a replacement
// from the right result.
TEST_F(BuildPiecesTest, AWholeItemOfTheSameNameDoesNotMergeIntoThePieces)
{
    Src("Videos/a.mkv", "piece");
    Src("other/Videos/a.mkv", "whole");
    const ItemTable items = {Piece("Videos/a.mkv", 1),
                             Item((root_ / "src/other/Videos").string(), 1)};
    const BuildReport report = BuildGroups(items, Request(2));
    EXPECT_TRUE(report.Problems.empty());
    EXPECT_EQ(At(Out("Sortiva.1/Videos/a.mkv")), "piece");
    EXPECT_EQ(At(Out("Sortiva.1/Videos (2)/a.mkv")), "whole");
}

TEST_F(BuildPiecesTest, NothingIsBuiltThroughALinkOnThePiecesWay)
{
    Src("Videos/a.mkv", "piece");
    fs::create_directories(root_ / "elsewhere");
    fs::create_directories(Out("Sortiva.1"));
    // The link stands exactly where the folder "Videos" would be made, so a build that followed it
    // would write a.mkv into elsewhere.
    fs::create_directory_symlink(root_ / "elsewhere", Out("Sortiva.1/Videos"));
    const BuildReport report = BuildGroups({Piece("Videos/a.mkv", 1)}, Request(2));
    ASSERT_FALSE(report.Problems.empty());
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
    // The link itself must survive too, neither removed nor replaced by a real folder.
    EXPECT_EQ(At(Out("Sortiva.1/Videos")), "-> " + (root_ / "elsewhere").string());
}

TEST_F(BuildPiecesTest, AUsersFolderOnTheWayKeepsItsOwnAttributes)
{
    Src("Videos/a.mkv", "piece");
    fs::create_directories(Out("Sortiva.1/Videos"));
    // Set by chmod because the mode of a newly created folder depends on the umask. It differs
    // from the source folder's 0755 below, so attributes copied over the existing folder would be
    // noticed.
    ASSERT_EQ(chmod(Out("Sortiva.1/Videos").c_str(), 0700), 0);
    ASSERT_EQ(chmod((root_ / "src/Videos").c_str(), 0755), 0);
    const BuildReport report = BuildGroups({Piece("Videos/a.mkv", 1)}, Request(2));
    EXPECT_TRUE(report.Problems.empty());
    EXPECT_EQ(At(Out("Sortiva.1/Videos/a.mkv")), "piece");
    struct stat st;
    ASSERT_EQ(stat(Out("Sortiva.1/Videos").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(BuildPiecesTest, MovedPiecesLeaveTheFoldersTheyCameFrom)
{
    Src("Videos/trip/a.mkv", "a");
    const BuildReport report = BuildGroups({Piece("Videos/trip/a.mkv", 1)}, Request(2, 0, true));
    EXPECT_TRUE(report.Problems.empty());
    EXPECT_EQ(At(Out("Sortiva.1/Videos/trip/a.mkv")), "a");
    EXPECT_EQ(At(root_ / "src/Videos/trip/a.mkv"), "<none>");
    // Moving the only file out leaves trip empty, and it is still expected to stand: the item was
    // the file, not its folder.
    EXPECT_EQ(At(root_ / "src/Videos/trip"), "<folder>");
}

// ---------------------------------------------------------------------------
// Pieces of folders of one name, split at different depths, whose kept paths
// meet: a whole "Videos/sub" and a piece "Videos/sub/x" of another "Videos".
// Nothing replaces anything: each file is built once, and the piece that
// would land in or on another goes under "Videos (2)".

using testing::FaultyFileCalls;
using testing::Mode;
using testing::ModeName;

// Contents are distinct within a case, as the test tells by content which file ended up where.
struct MeetingCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files; // under the sources: content
    // In table order, which decides who gets the plain name. The leading folder must be one
    // letter, because the test cuts off two bytes.
    std::vector<std::string> Pieces; // under the sources: "a/" then the kept path
    std::vector<std::pair<std::string, std::string>> Expect; // under Sortiva.1: At()
};
void PrintTo(const MeetingCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Where a piece would land in or on another's folder or file, the number goes to the first kept
// component, as in "Videos (2)/sub/x". Where two files merely share a name in a folder both may
// use, the number goes to the file, as in "Videos/x (2)".
const MeetingCase MeetingCases[] = {
    {"WholeFolderThenAPieceInsideIt",
     {{"a/Videos/sub/x", "a's x"}, {"a/Videos/sub/y", "a's y"}, {"b/Videos/sub/x", "b's x"}},
     {"a/Videos/sub", "b/Videos/sub/x"},
     {{"Videos/sub/x", "a's x"}, {"Videos/sub/y", "a's y"}, {"Videos (2)/sub/x", "b's x"}}},
    {"APieceThenTheWholeFolderItLiesIn",
     {{"a/Videos/sub/x", "a's x"}, {"b/Videos/sub/x", "b's x"}},
     {"b/Videos/sub/x", "a/Videos/sub"},
     {{"Videos/sub/x", "b's x"}, {"Videos (2)/sub/x", "a's x"}}},
    {"AFileWhereAFolderGoes",
     {{"a/Videos/sub", "a's file"}, {"b/Videos/sub/x", "b's x"}},
     {"a/Videos/sub", "b/Videos/sub/x"},
     {{"Videos/sub", "a's file"}, {"Videos (2)/sub/x", "b's x"}}},
    {"PiecesThatDoNotMeetShareTheFolder",
     {{"a/Videos/p.mkv", "p"}, {"b/Videos/q.mkv", "q"}, {"b/Videos/sub/r", "r"}},
     {"a/Videos/p.mkv", "b/Videos/q.mkv", "b/Videos/sub"},
     {{"Videos/p.mkv", "p"}, {"Videos/q.mkv", "q"}, {"Videos/sub/r", "r"}}},
    {"SameNameInOneFolder",
     {{"a/Videos/x", "a's x"}, {"b/Videos/x", "b's x"}},
     {"a/Videos/x", "b/Videos/x"},
     {{"Videos/x", "a's x"}, {"Videos/x (2)", "b's x"}}},
};

class MeetingPieces : public testing::BuildFixture,
                      public ::testing::WithParamInterface<std::tuple<MeetingCase, Mode>> {};

TEST_P(MeetingPieces, NothingReplacesAnything)
{
    const auto& [c, mode] = GetParam();
    const fs::path sources = Sources(mode);
    if (sources.empty())
        GTEST_SKIP() << "/dev/shm is no file system of its own here";
    for (const auto& [path, content] : c.Files)
        Write(sources / path, content);
    ItemTable items;
    for (const std::string& piece : c.Pieces) {
        FileItem item = Item((sources / piece).string(), 1);
        // For "b/Videos/sub/x", 14 bytes long, this keeps the last 12, "Videos/sub/x".
        Keep(item, static_cast<std::uint32_t>(piece.size() - 2)); // all but "a/"
        items.push_back(item);
    }
    const BuildReport report = BuildAs(mode, items, sources);

    EXPECT_TRUE(report.Problems.empty()) << Problems(report);
    for (const auto& [path, what] : c.Expect)
        EXPECT_EQ(At(Out("Sortiva.1") / path), what) << path;
    // Each source file once, and nothing else.
    std::multiset<std::string> built, expected;
    // Multisets ignore the order of the walk but count repeats: a file built twice appears as an
    // extra entry, and one that was overwritten is missing.
    for (const auto& entry : fs::recursive_directory_iterator(Out("Sortiva.1")))
        if (entry.is_regular_file())
            built.insert(Read(entry.path()));
    for (const auto& [path, content] : c.Files)
        expected.insert(content);
    EXPECT_EQ(built, expected);
    // Copying leaves the items in place; in the three moving modes they must be gone, whole
    // folders included.
    for (const FileItem& item : items)
        EXPECT_EQ(fs::exists(PathOf(item)), mode == Mode::Copy) << PathOf(item);
    EXPECT_TRUE(Temporaries(Out("")).empty());
}

// Five cases in four modes give twenty tests. The names are joined by an underscore, since
// googletest takes only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(, MeetingPieces,
                         ::testing::Combine(::testing::ValuesIn(MeetingCases),
                                            ::testing::Values(Mode::Copy, Mode::Move,
                                                              Mode::MoveAcross, Mode::MoveFromShm)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    ModeName(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------
// The folders made on a piece's way take their times from the folders they
// stand for as those were before anything moved out of them, as mv keeps a
// folder's time, and as cp -a does.

class PieceFolderTimes : public testing::BuildFixture,
                         public ::testing::WithParamInterface<Mode> {};

// Moving a.mkv out changes the time of trip before b.mkv's turn comes, so a time read from the
// source at that point would be wrong. Adding files to the new folders changes their times as
// well, so the right ones have to be set after the last piece is in.
TEST_P(PieceFolderTimes, AsTheSourceFolderHadThem)
{
    const Mode mode = GetParam();
    const fs::path sources = Sources(mode);
    if (sources.empty())
        GTEST_SKIP() << "/dev/shm is no file system of its own here";
    Write(sources / "Videos/trip/a.mkv", "a");
    Write(sources / "Videos/trip/b.mkv", "b");
    Write(sources / "Videos/c.mkv", "c");
    // The first entry is the access time, the second the modification time. All four values
    // differ, so mixing up the two times or the two folders fails the checks below.
    const struct timespec trip[2] = {{1100000000, 7}, {1000000000, 5}};
    const struct timespec videos[2] = {{1100000000, 9}, {1000000100, 3}};
    ASSERT_EQ(utimensat(AT_FDCWD, (sources / "Videos/trip").c_str(), trip, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, (sources / "Videos").c_str(), videos, 0), 0);
    ItemTable items;
    for (const std::string kept : {"Videos/trip/a.mkv", "Videos/trip/b.mkv", "Videos/c.mkv"}) {
        FileItem item = Item((sources / kept).string(), 1);
        Keep(item, static_cast<std::uint32_t>(kept.size()));
        items.push_back(item);
    }
    const BuildReport report = BuildAs(mode, items, sources);

    EXPECT_TRUE(report.Problems.empty()) << Problems(report);
    EXPECT_EQ(At(Out("Sortiva.1/Videos/trip/b.mkv")), "b");
    struct stat st;
    ASSERT_EQ(stat(Out("Sortiva.1/Videos/trip").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 5);
    ASSERT_EQ(stat(Out("Sortiva.1/Videos").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000100);
    EXPECT_EQ(st.st_mtim.tv_nsec, 3);
}

INSTANTIATE_TEST_SUITE_P(, PieceFolderTimes,
                         ::testing::Values(Mode::Copy, Mode::Move, Mode::MoveAcross,
                                           Mode::MoveFromShm),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

struct PieceListCase {
    ListFormat Format;
    std::string Expected; // src/ stands for the source folder's path
};

// Nothing is built here, so the "(2)" has to come from the items alone: the file "Videos" clashes
// with the folder the piece needs. The graft format shows the numbered place, while the plain one
// holds source paths only and so no number.
TEST_F(BuildPiecesTest, ListsNamePiecesByTheirPathBelowTheRoot)
{
    Src("Videos/trip/a.mkv", "a");
    Src("other/Videos", "whole");
    const std::string src = (root_ / "src").string() + "/";
    const ItemTable items = {Piece("Videos/trip/a.mkv", 1),
                             Item((root_ / "src/other/Videos").string(), 1)};
    const std::vector<PieceListCase> cases = {
        {ListFormat::Graft, "/Videos/trip/a.mkv=src/Videos/trip/a.mkv\n"
                            "/Videos (2)=src/other/Videos\n"},
        {ListFormat::Plain, "src/Videos/trip/a.mkv\nsrc/other/Videos\n"},
    };
    // Both passes write to the same folder, so the second must replace the Sortiva.1.list left by
    // the first.
    for (const PieceListCase& c : cases) {
        SCOPED_TRACE(std::string(ListFormatName(c.Format)));
        ListRequest request;
        request.Folder = Out("").string();
        request.Format = c.Format;
        request.NodeCount = 2;
        const ListReport report = WriteGroupLists(items, request);
        EXPECT_TRUE(report.Problems.empty());
        std::string expected = c.Expected;
        // The search resumes behind the inserted path. That path ends in "src/" itself, so
        // starting again at the same position would find it once more and never finish.
        for (auto at = expected.find("src/"); at != std::string::npos;
             at = expected.find("src/", at + src.size()))
            expected.replace(at, 4, src);
        EXPECT_EQ(Read(Out("Sortiva.1.list")), expected);
    }
}

} // namespace
} // namespace sortiva
