#include "BuildFixture.h"
#include "GroupListWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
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
        item.Kept = static_cast<std::uint32_t>(kept.size());
        return item;
    }
};

TEST_F(BuildPiecesTest, PiecesKeepTheirPathAndTheFoldersTheirAttributes)
{
    Src("Videos/holiday-1.mkv", "one");
    Src("Videos/holiday-2.mkv", "two");
    Src("Videos/trip/a.mkv", "a");
    ASSERT_EQ(chmod((root_ / "src/Videos/trip").c_str(), 0750), 0);
    const struct timespec old[2] = {{1000000000, 5}, {1000000000, 5}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ / "src/Videos/trip").c_str(), old, 0), 0);
    const ItemTable items = {Piece("Videos/holiday-1.mkv", 1), Piece("Videos/holiday-2.mkv", 2),
                             Piece("Videos/trip/a.mkv", 2)};
    const BuildReport report = BuildGroups(items, Request(3));
    EXPECT_TRUE(report.Problems.empty());
    EXPECT_EQ(At(Out("Sortiva.1/Videos/holiday-1.mkv")), "one");
    EXPECT_EQ(At(Out("Sortiva.1/holiday-1.mkv")), "<none>");
    EXPECT_EQ(At(Out("Sortiva.2/Videos/holiday-2.mkv")), "two");
    EXPECT_EQ(At(Out("Sortiva.2/Videos/trip/a.mkv")), "a");
    struct stat made;
    ASSERT_EQ(stat(Out("Sortiva.2/Videos/trip").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0750u);
    EXPECT_EQ(made.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(made.st_mtim.tv_nsec, 5);
    EXPECT_TRUE(Temporaries(Out("")).empty());
}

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
    fs::create_directory_symlink(root_ / "elsewhere", Out("Sortiva.1/Videos"));
    const BuildReport report = BuildGroups({Piece("Videos/a.mkv", 1)}, Request(2));
    ASSERT_FALSE(report.Problems.empty());
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
    EXPECT_EQ(At(Out("Sortiva.1/Videos")), "-> " + (root_ / "elsewhere").string());
}

TEST_F(BuildPiecesTest, AUsersFolderOnTheWayKeepsItsOwnAttributes)
{
    Src("Videos/a.mkv", "piece");
    fs::create_directories(Out("Sortiva.1/Videos"));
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
    EXPECT_EQ(At(root_ / "src/Videos/trip"), "<folder>");
}

struct PieceListCase {
    ListFormat Format;
    std::string Expected; // src/ stands for the source folder's path
};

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
    for (const PieceListCase& c : cases) {
        SCOPED_TRACE(std::string(ListFormatName(c.Format)));
        ListRequest request;
        request.Folder = Out("").string();
        request.Format = c.Format;
        request.NodeCount = 2;
        const ListReport report = WriteGroupLists(items, request);
        EXPECT_TRUE(report.Problems.empty());
        std::string expected = c.Expected;
        for (auto at = expected.find("src/"); at != std::string::npos;
             at = expected.find("src/", at + src.size()))
            expected.replace(at, 4, src);
        EXPECT_EQ(Read(Out("Sortiva.1.list")), expected);
    }
}

} // namespace
} // namespace sortiva
