#include "FolderSplit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sortiva {
namespace {

namespace fs = std::filesystem;

// V holds a 2000-byte file larger than most group sizes below, two loose
// files, a folder of two small files and an empty folder:
//   V/a 600  V/b 600  V/huge 2000  V/sub/c 300  V/sub/d 300  V/empty/
class FolderSplitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [name, size] :
             std::vector<std::pair<const char*, std::size_t>>{{"V/a", 600},
                                                              {"V/b", 600},
                                                              {"V/huge", 2000},
                                                              {"V/sub/c", 300},
                                                              {"V/sub/d", 300}}) {
            fs::create_directories((root_ / name).parent_path());
            std::ofstream(root_ / name) << std::string(size, 'x');
        }
        fs::create_directories(root_ / "V/empty");
    }

    // The pieces' kept paths, after checking that each is the end of its path.
    static std::vector<std::string> Kept(const std::vector<ItemPiece>& pieces)
    {
        std::vector<std::string> kept;
        for (const ItemPiece& piece : pieces) {
            EXPECT_LE(piece.Kept, piece.Path.size());
            kept.push_back(piece.Kept == 0 ? "<whole>"
                                           : piece.Path.substr(piece.Path.size() - piece.Kept));
        }
        return kept;
    }

    testing::TempFolder folder_{"split"};
    const fs::path& root_ = folder_.Path();
};

struct SplitCase {
    const char* Name;
    const char* Dropped; // below the temporary folder
    bool Split;
    ByteCount GroupSize;
    bool Blocks; // sized on a medium of 1024-byte blocks
    std::vector<std::string> Kept;
};

TEST_F(FolderSplitTest, AFolderThatDoesNotFitStandsForItsContentsLevelByLevel)
{
    const std::vector<std::string> oneLevel = {"V/a", "V/b", "V/empty", "V/huge", "V/sub"};
    const std::vector<std::string> twoLevels = {"V/a",    "V/b",     "V/empty",
                                                "V/huge", "V/sub/c", "V/sub/d"};
    const std::vector<SplitCase> cases = {
        {"without the option the folder stays whole", "V", false, 1000, false, {"<whole>"}},
        {"a folder that fits stays whole", "V", true, 3800, false, {"<whole>"}},
        {"one byte too large: split", "V", true, 3799, false, oneLevel},
        // the 2000-byte file stays one piece, the run sets it aside
        {"a file larger than the size stays", "V", true, 1000, false, oneLevel},
        {"nested folders split as far as needed", "V", true, 500, false, twoLevels},
        {"a trailing separator names the same folder", "V/", true, 500, false, twoLevels},
        // sub is 600 bytes but 2048 on 1024-byte blocks
        {"on a medium its room decides", "V", true, 1500, true, twoLevels},
        {"plain bytes at the same size", "V", true, 1500, false, oneLevel},
        {"a file is never split", "V/huge", true, 100, false, {"<whole>"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Medium medium;
        if (c.Blocks)
            medium.AllocationUnit = 1024;
        const std::vector<ItemPiece> pieces =
            SplitItem((root_ / c.Dropped).string(), c.Split, c.GroupSize, medium);
        EXPECT_EQ(Kept(pieces), c.Kept);
        for (const ItemPiece& piece : pieces) {
            if (piece.Kept != 0) {
                EXPECT_EQ(piece.Path,
                          (root_ / piece.Path.substr(piece.Path.size() - piece.Kept)).string());
            }
        }
        ByteCount total = 0;
        for (const ItemPiece& piece : pieces)
            total += piece.Measure.Size;
        EXPECT_EQ(total, std::string(c.Dropped) == "V/huge" ? 2000u : 3800u) << "every byte once";
    }
}

TEST_F(FolderSplitTest, APieceCountsTheFoldersItIsBuiltIn)
{
    Medium medium;
    medium.EntryOverhead = 10;
    medium.FolderOverhead = 100;
    const std::vector<ItemPiece> pieces = SplitItem((root_ / "V").string(), true, 500, medium);
    const ByteCount folderV = FolderOnMedium(medium, 1);
    const ByteCount folderSub = FolderOnMedium(medium, 3);
    ASSERT_GT(folderV, 0u);
    ASSERT_EQ(Kept(pieces).at(4), "V/sub/c");
    EXPECT_EQ(pieces.at(4).Measure.OnMedium, FileOnMedium(medium, 300, 1) + folderV + folderSub);
    ASSERT_EQ(Kept(pieces).at(0), "V/a");
    EXPECT_EQ(pieces.at(0).Measure.OnMedium, FileOnMedium(medium, 600, 1) + folderV);
}

TEST_F(FolderSplitTest, ALinkIsAPieceNeverFollowed)
{
    fs::create_directories(root_ / "elsewhere");
    std::ofstream(root_ / "elsewhere/big") << std::string(5000, 'x');
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "V/link");
    const std::vector<ItemPiece> pieces = SplitItem((root_ / "V").string(), true, 1000, Medium{});
    const std::vector<std::string> kept = Kept(pieces);
    EXPECT_NE(std::find(kept.begin(), kept.end(), "V/link"), kept.end());
    for (const std::string& k : kept)
        EXPECT_EQ(k.find("V/link/"), std::string::npos) << k;
}

// A project of a few megabytes holding one disk image of 4 GiB, which FAT32
// cannot store, far below the group size: with the medium's file limit the
// folders on the image's way stand for their contents, so only the image is
// left out and everything else keeps its layout. The image is sparse.
TEST_F(FolderSplitTest, AFolderHoldingAFileTheMediumCannotStoreStandsForItsContents)
{
    fs::create_directories(root_ / "P/vm");
    std::ofstream(root_ / "P/vm/disk.img") << "";
    fs::resize_file(root_ / "P/vm/disk.img", LargeFileLength);
    std::ofstream(root_ / "P/vm/notes.txt") << "n";
    fs::create_directories(root_ / "P/src");
    std::ofstream(root_ / "P/src/main.c") << "int main;";
    std::ofstream(root_ / "P/README") << "r";

    Medium fat;
    fat.AllocationUnit = 32768;
    fat.MaxFileLength = LargeFileLength - 1;
    Medium noLimit = fat;
    noLimit.MaxFileLength = 0;
    const ByteCount groupSize = ByteCount{30} << 30; // far more than P
    const struct {
        const char* Name;
        const char* Dropped;
        bool Split;
        const Medium& On;
        std::vector<std::string> Kept;
    } cases[] = {
        {"split: only the image is left",
         "P",
         true,
         fat,
         {"P/README", "P/src", "P/vm/disk.img", "P/vm/notes.txt"}},
        {"without the option the project stays whole", "P", false, fat, {"<whole>"}},
        {"a medium without the limit keeps it whole", "P", true, noLimit, {"<whole>"}},
        {"the image's own folder dropped", "P/vm", true, fat, {"vm/disk.img", "vm/notes.txt"}},
        {"the image itself stays one piece", "P/vm/disk.img", true, fat, {"<whole>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<ItemPiece> pieces =
            SplitItem((root_ / c.Dropped).string(), c.Split, groupSize, c.On);
        EXPECT_EQ(Kept(pieces), c.Kept);
        for (const ItemPiece& piece : pieces) {
            const bool image = piece.Path.ends_with("disk.img");
            EXPECT_EQ(piece.Measure.LargeFiles.empty(), !image && c.Kept.size() > 1) << piece.Path;
        }
    }
}

} // namespace
} // namespace sortiva
