#include "ItemSize.h"
#include "AsOtherUser.h"
#include "MediumPresets.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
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

} // namespace
} // namespace sortiva
