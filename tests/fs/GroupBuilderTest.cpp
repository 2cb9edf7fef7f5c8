/*
 * Checks real builds on disk: each test makes source files, puts them in an item table with group
 * numbers, runs BuildGroups, and then compares the target tree with the returned report. The tests
 * cover placement, numbering of equal names, copy against move, refused items, failures and
 * cancelling. Two helpers extend this: a fixture that puts the source on a second file system, so
 * that a move cannot be a rename, and a progress object that stops a build after a set number of
 * calls. Both need the base fixture's folders, so its SetUp has to run before they are used.
 */
#include "AsOtherUser.h"
#include "BuildFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sortiva {
namespace {

namespace fs = std::filesystem;

using GroupBuilderTest = testing::BuildFixture;

TEST_F(GroupBuilderTest, FoldersPerGroupAndWhatGoesInThem)
{
    // The returned path is dropped because the item below is the folder src/dir, not this file;
    // the file shows that the contents come along.
    Src("dir/inner/deep.txt", "deep");
    const ItemTable items = {
        Item(Src("one.txt", "1"), 1),
        Item(Src("two.txt", "22"), 2),
        Item(Src("gone.txt"), 2, true), // removed: never built
        Item(Src("loose.txt"), 0),      // in no group
        Item(Src("big.iso"), 5),        // "Not grouped"
        Item(Src("only-removed.txt"), 4, true),
        Item((root_ / "src/dir").string(), 3),
    };
    // The first number is one more than the highest group, the second the group to leave out. With
    // 6 and 5, groups 1 to 4 remain, which gives the four folders expected below, group 4 among
    // them although its one item is removed.
    const BuildReport report = BuildGroups(items, Request(6, 5));
    EXPECT_TRUE(report.Problems.empty());
    EXPECT_EQ(Read(Out("Sortiva.1/one.txt")), "1");
    EXPECT_EQ(Read(Out("Sortiva.2/two.txt")), "22");
    EXPECT_FALSE(fs::exists(Out("Sortiva.2/gone.txt")));
    EXPECT_EQ(Read(Out("Sortiva.3/dir/inner/deep.txt")), "deep"); // a folder lands whole
    EXPECT_TRUE(fs::is_directory(Out("Sortiva.4")));              // empty, but made
    EXPECT_TRUE(fs::is_empty(Out("Sortiva.4")));
    EXPECT_FALSE(fs::exists(Out("Sortiva.5")));
    EXPECT_FALSE(fs::exists(Out("Sortiva.0")));
    EXPECT_EQ(report.Folders.size(), 4u);
    EXPECT_TRUE(fs::exists(root_ / "src/one.txt")); // copied, not moved
}

TEST_F(GroupBuilderTest, TrailingSeparatorAndMissingFolders)
{
    const ItemTable items = {Item(Src("a"), 1)};
    EXPECT_EQ(WithoutTrailingSeparator("/data/"), "/data");
    EXPECT_EQ(WithoutTrailingSeparator("/data"), "/data");
    // The root keeps its separator, since cutting it would leave an empty path.
    EXPECT_EQ(WithoutTrailingSeparator("/"), "/");
    EXPECT_EQ(GroupFolder("/data", 3), "/data/Sortiva.3");
    EXPECT_EQ(GroupFolder("/", 3), "/Sortiva.3");
    // The same target with a separator at its end must be reported without a doubled one, so the
    // folder is compared as a string.
    const BuildReport slash =
        BuildGroups(items, Request(2, 0, false, (root_ / "out").string() + "/"));
    EXPECT_TRUE(slash.Problems.empty());
    EXPECT_EQ(slash.Folders, std::vector<std::string>{Out("Sortiva.1").string()});
    EXPECT_TRUE(FolderExists(Out("Sortiva.1").string()));
    // A regular file is no folder, and neither is an empty path.
    EXPECT_FALSE(FolderExists(Src("a")));
    EXPECT_FALSE(FolderExists(""));
}

TEST_F(GroupBuilderTest, SameNameTwiceIsKeptAndEarlierBuildsAreReplaced)
{
    // The number goes before the extension, but a leading dot starts no extension, so the second
    // .profile gets its number at the end. Three readme.txt and two .profile keep one plain name
    // each, which leaves three renames.
    const ItemTable items = {Item(Src("x/readme.txt", "first"), 1),
                             Item(Src("y/readme.txt", "second"), 1),
                             Item(Src("z/readme.txt", "third"), 1), Item(Src("x/.profile", "p"), 1),
                             Item(Src("y/.profile", "q"), 1)};
    BuildReport report = BuildGroups(items, Request(2));
    EXPECT_EQ(Read(Out("Sortiva.1/readme.txt")), "first");
    EXPECT_EQ(Read(Out("Sortiva.1/readme (2).txt")), "second");
    EXPECT_EQ(Read(Out("Sortiva.1/readme (3).txt")), "third");
    EXPECT_EQ(Read(Out("Sortiva.1/.profile (2)")), "q");
    ASSERT_EQ(report.Renamed.size(), 3u);
    EXPECT_EQ(report.Renamed[0].second, "readme (2).txt");

    // A second build replaces what the first left, under the same names.
    std::ofstream(root_ / "src/x/readme.txt") << "changed";
    // Numbering starts afresh with each build and does not count what already lies in the folder;
    // otherwise the first readme.txt would become the fourth here.
    report = BuildGroups(items, Request(2));
    EXPECT_TRUE(report.Problems.empty());
    EXPECT_EQ(Read(Out("Sortiva.1/readme.txt")), "changed");
    EXPECT_FALSE(fs::exists(Out("Sortiva.1/readme (4).txt")));
}

TEST_F(GroupBuilderTest, MoveIsARenameAndKeepsLinksAsLinks)
{
    // Src returns the path of the track itself, so the inode compared below is the file's, not the
    // album's. It is read before the build because the move takes this path away.
    const std::string folder = Src("album/track.flac", "music");
    fs::create_symlink("track.flac", root_ / "src/album/latest");
    const ItemTable items = {Item((root_ / "src/album").string(), 1),
                             Item(Src("notes.txt", "n"), 2)};
    struct stat before;
    ASSERT_EQ(stat(folder.c_str(), &before), 0);
    const BuildReport report = BuildGroups(items, Request(3, 0, true));
    EXPECT_TRUE(report.Problems.empty());
    EXPECT_FALSE(fs::exists(root_ / "src/album"));
    EXPECT_FALSE(fs::exists(root_ / "src/notes.txt"));
    struct stat after;
    ASSERT_EQ(stat(Out("Sortiva.1/album/track.flac").c_str(), &after), 0);
    // A rename within one file system keeps the inode, while a copy made beside its source gets
    // another.
    EXPECT_EQ(after.st_ino, before.st_ino); // renamed, not copied
    EXPECT_TRUE(fs::is_symlink(Out("Sortiva.1/album/latest")));
    EXPECT_EQ(fs::read_symlink(Out("Sortiva.1/album/latest")), "track.flac");
}

TEST_F(GroupBuilderTest, NeverIntoItselfNorOntoItself)
{
    // The target folder lies inside a dropped folder.
    fs::create_directories(root_ / "src/project");
    Src("project/file", "f");
    const std::string target = (root_ / "src/project/groups").string();
    fs::create_directories(target);
    const ItemTable items = {Item((root_ / "src/project").string(), 1), Item(Src("other", "o"), 1)};
    // Copying comes first because it leaves src/other in place for the moving pass, which then
    // replaces the copy in Sortiva.1. In both passes only the project is refused, and the other
    // item of the same group is still built.
    for (bool move : {false, true}) {
        const BuildReport report = BuildGroups(items, Request(2, 0, move, target));
        ASSERT_EQ(report.Problems.size(), 1u) << move;
        EXPECT_EQ(report.Problems[0].Path, (root_ / "src/project").string());
        EXPECT_EQ(Read(root_ / "src/project/file"), "f"); // untouched
        EXPECT_EQ(Read(fs::path(target) / "Sortiva.1/other"), "o");
        if (move)
            break;
    }

    // An item that already is its own destination is not truncated.
    fs::create_directories(Out("Sortiva.1"));
    // Source and destination are one file here, so opening the destination for writing would empty
    // the source before it was read. The content is checked as well as the problem.
    std::ofstream(Out("Sortiva.1/here.txt")) << "keep me";
    const ItemTable here = {Item(Out("Sortiva.1/here.txt").string(), 1)};
    const BuildReport report = BuildGroups(here, Request(2));
    ASSERT_EQ(report.Problems.size(), 1u);
    EXPECT_EQ(Read(Out("Sortiva.1/here.txt")), "keep me");
}

TEST_F(GroupBuilderTest, FailuresAreReportedAndTheOtherGroupsBuilt)
{
    const ItemTable items = {Item((root_ / "src/vanished").string(), 1),
                             Item(Src("secret", "s"), 2), Item(Src("fine", "ok"), 3)};
    // Mode 0 does not stop root from reading, so the check has to run as an ordinary user to see
    // the failure.
    chmod(PathOf(items[1]).c_str(), 0);
    const auto check = [&] {
        const BuildReport report = BuildGroups(items, Request(4));
        // The count is tested first, so the two entries are read only if they exist. Problems are
        // expected in table order: the path never created, then the unreadable file.
        bool ok = report.Problems.size() == 2 && report.Problems[0].Group == 1 &&
                  report.Problems[1].Group == 2 && Read(Out("Sortiva.3/fine")) == "ok";
        return ok;
    };
    fs::permissions(root_, fs::perms::all); // the other user writes the group folders
    fs::permissions(root_ / "out", fs::perms::all);
    testing::ExpectAsOrdinaryUser(check);
}

// Another file system for the source: /dev/shm is memory, the target is not.
class CrossDevice : public GroupBuilderTest {
protected:
    void SetUp() override
    {
        GroupBuilderTest::SetUp();
        // The process id keeps test runs going on at the same time apart. The path is set before
        // the skip below because TearDown runs after a skip too; removing a path that does not
        // exist is no error.
        shm_ = fs::path("/dev/shm") / ("sortiva-" + std::to_string(getpid()));
        struct stat a, b;
        if (!fs::is_directory("/dev/shm") || stat("/dev/shm", &a) != 0 ||
            stat(root_.c_str(), &b) != 0 || a.st_dev == b.st_dev)
            GTEST_SKIP() << "no second file system here";
        fs::create_directories(shm_ / "folder/sub");
        std::ofstream(shm_ / "folder/sub/a.bin") << std::string(300000, 'a');
        std::ofstream(shm_ / "folder/b.txt") << "b";
    }
    void TearDown() override
    {
        fs::remove_all(shm_);
        GroupBuilderTest::TearDown();
    }
    fs::path shm_;
};

TEST_F(CrossDevice, MoveCopiesInFullThenRemovesTheSource)
{
    // A rename between file systems fails with EXDEV, so this move has to copy the tree and delete
    // the source afterwards.
    const ItemTable items = {Item((shm_ / "folder").string(), 1)};
    const BuildReport report = BuildGroups(items, Request(2, 0, true));
    EXPECT_TRUE(report.Problems.empty());
    EXPECT_FALSE(fs::exists(shm_ / "folder"));
    EXPECT_EQ(Read(Out("Sortiva.1/folder/sub/a.bin")), std::string(300000, 'a'));
    EXPECT_EQ(Read(Out("Sortiva.1/folder/b.txt")), "b");
}

TEST_F(CrossDevice, FailedMoveLeavesTheSourceWhole)
{
    // A socket: only its program can make one, no copy carries it.
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (shm_ / "folder/socket").string();
    // Strictly less leaves room for the terminating zero, which the zeroed address already holds.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Closing the descriptor does not remove the name bind made, so the socket is still in the
    // folder when the build meets it.
    close(sock);
    const ItemTable items = {Item((shm_ / "folder").string(), 1)};
    const BuildReport report = BuildGroups(items, Request(2, 0, true));
    EXPECT_FALSE(report.Problems.empty());
    EXPECT_TRUE(fs::exists(shm_ / "folder/sub/a.bin"));
    EXPECT_TRUE(fs::exists(shm_ / "folder/b.txt"));
    EXPECT_FALSE(fs::exists(Out("Sortiva.1/folder")));
    // A folder moves whole or not at all: one entry that cannot be copied also takes back the
    // files copied before it. The group folder itself stays.
    EXPECT_TRUE(fs::is_empty(Out("Sortiva.1"))); // no partial copy left behind
}

// Grants the first n calls and refuses later ones, whatever item or byte counts they carry. With n
// = 1 the first call sees 1 and continues, the second sees 0 and stops.
struct CancelAfter : BuildProgress {
    int left;
    explicit CancelAfter(int n) : left(n) {}
    bool Continue(ItemIndex, const std::string&, ByteCount, ByteCount) override
    {
        return left-- > 0;
    }
};

TEST_F(GroupBuilderTest, CancelStopsBetweenFilesAndSaysWhatWasNotBuilt)
{
    const ItemTable items = {Item(Src("a"), 1), Item(Src("b"), 2), Item(Src("c"), 3)};
    // The one granted call is enough to build a; the refusal after it leaves b and c, each
    // reported as a problem of its own.
    CancelAfter cancel(1);
    const BuildReport report = BuildGroups(items, Request(4), &cancel);
    EXPECT_TRUE(report.Cancelled);
    EXPECT_TRUE(fs::exists(Out("Sortiva.1/a")));
    EXPECT_FALSE(fs::exists(Out("Sortiva.2/b")));
    EXPECT_EQ(report.Problems.size(), 2u); // b and c
    // The folders made for groups it never reached are taken back.
    EXPECT_FALSE(fs::exists(Out("Sortiva.2")));
    EXPECT_FALSE(fs::exists(Out("Sortiva.3")));
}

TEST_F(GroupBuilderTest, CancelKeepsGroupFoldersItDidNotMakeOrThatHoldSomething)
{
    // Made before the build, so the cancel must not take it back. The three folders show the three
    // cases: 1 holds a and stays, 2 was made by this build and is empty, so it goes, and 3 is
    // empty but was there before.
    fs::create_directories(Out("Sortiva.3"));
    const ItemTable items = {Item(Src("a"), 1), Item(Src("b"), 2), Item(Src("c"), 3)};
    CancelAfter cancel(1);
    const BuildReport report = BuildGroups(items, Request(4), &cancel);
    EXPECT_TRUE(report.Cancelled);
    EXPECT_TRUE(fs::exists(Out("Sortiva.1/a")));
    EXPECT_FALSE(fs::exists(Out("Sortiva.2")));
    EXPECT_TRUE(fs::is_directory(Out("Sortiva.3"))); // the user's, though empty
}

} // namespace
} // namespace sortiva
