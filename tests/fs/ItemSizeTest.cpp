#include "ItemSize.h"
#include "AsOtherUser.h"
#include "MeasureCrew.h"
#include "MediumPresets.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sortiva {
namespace {

namespace fs = std::filesystem;

// A small tree built by the test in its own temporary folder.
class ItemSizeTest : public ::testing::Test {
protected:
    testing::TempFolder folder_{"size"};
    const fs::path& root_ = folder_.Path();

    std::string Write(const fs::path& relative, std::size_t bytes)
    {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        return path.string();
    }
    std::string Path(const fs::path& relative) const { return (root_ / relative).string(); }
};

TEST_F(ItemSizeTest, FilesFoldersAndHiddenFiles)
{
    Write("folder/ten.txt", 10);
    Write("folder/sub/.hidden", 20);
    fs::create_directories(root_ / "empty");
    Write("one.bin", 1000);

    const std::pair<std::string, ByteCount> cases[] = {
        {"folder", 30}, {"folder/sub", 20}, {"empty", 0}, {"one.bin", 1000}, {"missing", 0},
    };
    for (const auto& [name, size] : cases) {
        const ItemMeasure m = ItemSize(Path(name));
        EXPECT_EQ(m.Size, size) << name;
        EXPECT_TRUE(m.Complete) << name;
    }
    EXPECT_EQ(ItemSize(Path("folder")).Files, 2u);
}

TEST_F(ItemSizeTest, NamesThatAreNotUtf8AreMeasured)
{
    const std::string odd = "caf\xe9";
    Write(fs::path("latin") / odd, 7);
    Write(odd + ".bin", 5);
    EXPECT_EQ(ItemSize(Path("latin")).Size, 7u);
    EXPECT_EQ(ItemSize(Path(odd + ".bin")).Size, 5u);
}

TEST_F(ItemSizeTest, LinksCountThemselvesAndNeverLoop)
{
    Write("data/big", 5000);
    fs::create_directories(root_ / "tree");
    fs::create_symlink(root_ / "data", root_ / "tree/to-data");    // a link to a folder
    fs::create_symlink(root_ / "tree", root_ / "tree/loop");       // a cycle
    fs::create_symlink("big", root_ / "data/alias");               // target text of 3 bytes
    fs::create_hard_link(root_ / "data/big", root_ / "data/twin"); // a second name

    const auto linkSize = [](const fs::path& p) { return fs::read_symlink(p).string().size(); };
    EXPECT_EQ(ItemSize(Path("tree")).Size,
              linkSize(root_ / "tree/to-data") + linkSize(root_ / "tree/loop"));
    EXPECT_EQ(ItemSize(Path("data")).Size, 5000u + 3u + 5000u);
    // A dropped link is the link, not its target.
    EXPECT_EQ(ItemSize(Path("tree/to-data")).Size, linkSize(root_ / "tree/to-data"));
}

TEST_F(ItemSizeTest, UnreadableFolderIsReportedIncomplete)
{
    Write("locked/inside", 50);
    Write("open", 8);
    fs::permissions(root_ / "locked", fs::perms::none);
    const auto check = [&] {
        const ItemMeasure m = ItemSize(root_.string());
        return m.Size == 8 && !m.Complete && m.Problem.find("locked") != std::string::npos;
    };
    testing::ExpectAsOrdinaryUser(check);
}

// Every kind of entry on a medium of 2048-byte blocks, 100 bytes per entry
// and 10 per name byte, two blocks more per folder, measured in the same
// walk as the plain length.
TEST_F(ItemSizeTest, SizeOnMediumBesideThePlainLength)
{
    Write("item/empty", 0);
    Write("item/one", 1);
    Write("item/block", 2048);
    Write("item/over", 2049);
    Write("item/sub/deep", 5000);
    fs::create_symlink("one", root_ / "item/link"); // 3 bytes of target text
    ASSERT_EQ(mkfifo(Path("item/fifo").c_str(), 0600), 0);

    Medium disc;
    disc.AllocationUnit = 2048;
    disc.EntryOverhead = 100;
    disc.NameOverhead = 10;
    disc.NameChunk = 1;
    disc.FolderUnits = 2;
    const auto entry = [](const char* name) { return 100 + 10 * std::strlen(name); };
    const ByteCount sub = entry("sub") + 4096 + 6144 + entry("deep");
    const struct {
        const char* Name;
        ByteCount Size;
        ByteCount OnMedium;
    } cases[] = {
        {"item", 0 + 1 + 2048 + 2049 + 5000 + 3,
         entry("item") + 4096 + entry("empty") + 2048 + entry("one") + 2048 + entry("block") +
             4096 + entry("over") + sub + 2048 + entry("link") + entry("fifo")},
        {"item/sub", 5000, sub},
        {"item/sub/", 5000, sub}, // named for its last component
        {"item/over", 2049, 4096 + entry("over")},
        {"item/empty", 0, entry("empty")},
        {"item/link", 3, 2048 + entry("link")},
        {"item/fifo", 0, entry("fifo")},
        {"missing", 0, 0},
    };
    for (const auto& c : cases) {
        const ItemMeasure m = ItemSize(Path(c.Name), disc);
        EXPECT_EQ(m.Size, c.Size) << c.Name;
        EXPECT_EQ(m.OnMedium, c.OnMedium) << c.Name;
        EXPECT_TRUE(m.Complete) << c.Name;
        // Without a medium both figures are the plain length, as before.
        const ItemMeasure plain = ItemSize(Path(c.Name));
        EXPECT_EQ(plain.Size, c.Size) << c.Name;
        EXPECT_EQ(plain.OnMedium, c.Size) << c.Name;
    }
    // ".." tells nothing of the folder's name: counted as the longest name.
    EXPECT_EQ(ItemSize(Path("item/sub/.."), disc).OnMedium,
              ItemSize(Path("item"), disc).OnMedium - entry("item") + 100 + 10 * LongestName);
}

// A line of an item list is rounded as one file named by its path's last
// component; nothing on the disk is asked.
TEST(ListedItemTest, RoundedAsOneFile)
{
    Medium disc;
    disc.AllocationUnit = 2048;
    disc.EntryOverhead = 100;
    disc.NameOverhead = 10;
    disc.NameChunk = 1;
    const struct {
        const char* Path;
        ByteCount Length;
        ByteCount OnMedium;
    } cases[] = {
        {"/nowhere/videos", 5000, 6144 + 100 + 60},
        {"/nowhere/videos/", 0, 100 + 60},
        {"relative", 2048, 2048 + 100 + 80},
        {"/nowhere/..", 1, 2048 + 100 + 10 * LongestName},
        {"/nowhere/huge", ByteCountMax - 5, ByteCountMax},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListedItemOnMedium(disc, c.Path, c.Length), c.OnMedium) << c.Path;
    EXPECT_EQ(ListedItemOnMedium(Medium{}, "/nowhere/videos", 5000), 5000u);
}

// On discs a long name spills into its folder's continuation area, which
// ends in a partly used block: once per folder, whatever the number of long
// names in it.
TEST_F(ItemSizeTest, LongNamesCostTheirFolderOneMoreUnit)
{
    const std::string longName(20, 'n');
    Write("top/" + longName, 0);
    Write("top/" + longName + "2", 0);
    Write("top/short", 0);
    Write("top/" + longName + "3/inner", 0);
    Write("top/plain/short", 0);

    const std::pair<std::size_t, ByteCount> cases[] = {
        {10, 1}, // top, not its subfolders
        {4, 3},  // and both subfolders, for "inner" and "short"
        {0, 0},
    };
    for (const auto& [longName, units] : cases) {
        Medium disc;
        disc.AllocationUnit = 2048;
        disc.LongName = longName;
        EXPECT_EQ(ItemSize(Path("top"), disc).OnMedium, units * 2048) << longName;
    }
}

// Sparse files: 4 GiB - 1 still fits FAT32, 4 GiB does not.
TEST_F(ItemSizeTest, FilesOfFourGiBAreFound)
{
    Write("videos/fits", 0);
    Write("videos/deep/big", 0);
    fs::resize_file(root_ / "videos/fits", LargeFileLength - 1);
    fs::resize_file(root_ / "videos/deep/big", LargeFileLength);

    const ItemMeasure folder = ItemSize(Path("videos"), FindMediumPreset("fat32-32k")->Figures);
    EXPECT_EQ(folder.Size, 2 * LargeFileLength - 1);
    EXPECT_EQ(folder.LargeFiles, std::vector<std::string>{Path("videos/deep/big")});
    EXPECT_EQ(ItemSize(Path("videos/deep/big")).LargeFiles,
              std::vector<std::string>{Path("videos/deep/big")});
    EXPECT_TRUE(ItemSize(Path("videos/fits")).LargeFiles.empty());
}

struct StopAfter : MeasureProgress {
    int calls = 0;
    bool Continue(const ItemMeasure&, const std::string&) override { return ++calls < 2; }
};

TEST_F(ItemSizeTest, StoppedMeasurementIsIncomplete)
{
    for (int i = 0; i < 3000; ++i)
        Write("many/f" + std::to_string(i), 1);
    StopAfter stop;
    const ItemMeasure m = ItemSize(Path("many"), &stop);
    EXPECT_FALSE(m.Complete);
    EXPECT_LT(m.Size, 3000u);
    EXPECT_EQ(ItemSize(Path("many")).Size, 3000u);
}

// The process may open only `limit` files while it lives.
class FileLimit {
public:
    explicit FileLimit(rlim_t limit)
    {
        EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &before_), 0);
        rlimit lower = before_;
        lower.rlim_cur = limit;
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lower), 0);
    }
    ~FileLimit() { setrlimit(RLIMIT_NOFILE, &before_); }
    FileLimit(const FileLimit&) = delete;
    FileLimit& operator=(const FileLimit&) = delete;

private:
    rlimit before_{};
};

// Files `name` of `bytes` bytes in the folder `dir`.
void WriteAt(int dir, const std::string& name, std::size_t bytes)
{
    const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    const std::string data(bytes, 'x');
    ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fd);
}

// Removes what `dir` holds at any depth, through handles: paths of deep
// trees are too long for the system to take whole.
void EmptyFolder(int dir)
{
    DIR* listing = fdopendir(dup(dir));
    ASSERT_NE(listing, nullptr);
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* entry = readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.emplace_back(entry->d_name, entry->d_type == DT_DIR);
    closedir(listing);
    for (const auto& [name, folder] : entries) {
        if (folder) {
            const int inner = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(inner, 0) << name;
            EmptyFolder(inner);
            close(inner);
        }
        EXPECT_EQ(unlinkat(dir, name.c_str(), folder ? AT_REMOVEDIR : 0), 0) << name;
    }
}

// A tree deeper than the process may open files: at every level a file of
// as many bytes as the level's number, a leaf folder with a file of 1000
// bytes, and the folder of the next level. Reading it with one handle open
// per level runs out of handles halfway; the deepest paths are longer than
// the system takes whole when the names are long.
TEST_F(ItemSizeTest, TreesDeeperThanTheOpenFileLimitMeasureInFull)
{
    const struct {
        const char* What;
        int Depth;
        std::size_t NameLength;
        unsigned Threads;
    } cases[] = {
        {"short names, one thread", 300, 1, 1},
        {"short names, two threads", 300, 1, 2},
        {"paths past PATH_MAX, four threads", 60, 200, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string top = Path(c.What);
        ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
        const std::string next(c.NameLength, 'n');
        const std::string leaf(c.NameLength, 'l');
        ByteCount size = 0;
        {
            int dir = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (int level = 1; level <= c.Depth; ++level) {
                WriteAt(dir, "file", static_cast<std::size_t>(level));
                ASSERT_EQ(mkdirat(dir, leaf.c_str(), 0755), 0);
                const int inner = openat(dir, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                WriteAt(inner, "file", 1000);
                close(inner);
                size += static_cast<ByteCount>(level) + 1000;
                ASSERT_EQ(mkdirat(dir, next.c_str(), 0755), 0);
                const int deeper = openat(dir, next.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                close(dir);
                dir = deeper;
            }
            close(dir);
        }
        ASSERT_GT(static_cast<std::size_t>(c.Depth) * (c.NameLength + 1),
                  c.NameLength > 1 ? PATH_MAX : 0u);
        ItemMeasure m;
        {
            const FileLimit limit(64);
            MeasureCrew crew(c.Threads);
            m = ItemSize(top, Medium{}, nullptr, &crew);
        }
        EXPECT_TRUE(m.Complete) << m.Problem;
        EXPECT_EQ(m.Size, size);
        EXPECT_EQ(m.Files, 2u * static_cast<std::uint64_t>(c.Depth));
        const int dir = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EmptyFolder(dir);
        close(dir);
    }
}

// The problems and the files too large for FAT32 are named in the order of
// a depth-first walk of the listings, whichever thread found them first: the
// result is the same with one thread as with four, run after run.
TEST_F(ItemSizeTest, TheResultDoesNotDependOnTheThreads)
{
    for (int folder = 0; folder < 40; ++folder)
        for (int file = 0; file < 30; ++file)
            Write("tree/f" + std::to_string(folder) + "/sub/x" + std::to_string(file), 3);
    for (const char* big : {"tree/f3/sub/big", "tree/f17/big", "tree/f31/sub/big", "tree/f8/big"}) {
        Write(big, 0);
        fs::resize_file(root_ / big, LargeFileLength);
    }
    for (const char* locked : {"tree/f5/sub", "tree/f22", "tree/f36/sub"})
        fs::permissions(root_ / locked, fs::perms::none);
    const auto same = [&] {
        MeasureCrew alone(1);
        const ItemMeasure one = ItemSize(Path("tree"), Medium{}, nullptr, &alone);
        bool ok = !one.Complete && one.LargeFiles.size() == 4;
        for (int round = 0; round < 10; ++round) {
            MeasureCrew crew(4);
            const ItemMeasure four = ItemSize(Path("tree"), Medium{}, nullptr, &crew);
            ok = ok && four.Size == one.Size && four.OnMedium == one.OnMedium &&
                 four.Files == one.Files && four.Complete == one.Complete &&
                 four.Problem == one.Problem && four.LargeFiles == one.LargeFiles;
        }
        return ok;
    };
    testing::ExpectAsOrdinaryUser(same);
}

// A stop while several threads read leaves the result incomplete and no
// handle open, the handles of folders still waiting included.
TEST_F(ItemSizeTest, AStopClosesEveryHandle)
{
    for (int folder = 0; folder < 200; ++folder)
        for (int file = 0; file < 20; ++file)
            Write("wide/f" + std::to_string(folder) + "/x" + std::to_string(file), 1);
    const auto open = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto before = open();
    struct StopSoon : MeasureProgress {
        bool Continue(const ItemMeasure&, const std::string&) override { return false; }
    } stop;
    MeasureCrew crew(2);
    const ItemMeasure m = ItemSize(Path("wide"), Medium{}, &stop, &crew);
    EXPECT_FALSE(m.Complete);
    EXPECT_NE(m.Problem.find(std::strerror(ECANCELED)), std::string::npos) << m.Problem;
    EXPECT_LT(m.Files, 4000u);
    EXPECT_EQ(open(), before);
}

// A folder waiting to be read by its path (too many handles were open) is
// read only if the path still leads to the folder that was listed: one put
// in its place meanwhile is not measured.
TEST_F(ItemSizeTest, AFolderReplacedWhileWaitingIsNotMeasured)
{
    for (int folder = 0; folder < 60; ++folder)
        for (int file = 0; file < 600; ++file)
            Write("wide/f" + std::to_string(folder) + "/x" + std::to_string(file), 1);
    struct Swap : MeasureProgress {
        fs::path Wide;
        bool Swapped = false;
        bool Continue(const ItemMeasure&, const std::string&) override
        {
            if (!std::exchange(Swapped, true)) {
                fs::rename(Wide / "f59", Wide / "away");
                fs::create_directories(Wide / "f59");
                std::ofstream(Wide / "f59/planted") << std::string(100000, 'p');
            }
            return true;
        }
    } swap;
    swap.Wide = root_ / "wide";
    ItemMeasure m;
    {
        const FileLimit limit(64); // 16 folders wait with a handle, the rest by path
        MeasureCrew crew(1);
        m = ItemSize(Path("wide"), Medium{}, &swap, &crew);
    }
    ASSERT_TRUE(swap.Swapped);
    EXPECT_FALSE(m.Complete);
    EXPECT_NE(m.Problem.find("f59: moved while it was measured"), std::string::npos) << m.Problem;
    EXPECT_EQ(m.Size, 59u * 600u);
}

} // namespace
} // namespace sortiva
