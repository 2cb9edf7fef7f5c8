#include "Intake.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sortiva {
namespace {

namespace fs = std::filesystem;

// Two dropped paths: a folder that splits into its entries and a file.
//   V/a 600  V/sub/c 300  V/sub/d 300  loose 50
class IntakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [name, size] : std::vector<std::pair<const char*, std::size_t>>{
                 {"V/a", 600}, {"V/sub/c", 300}, {"V/sub/d", 300}, {"loose", 50}}) {
            fs::create_directories((root_ / name).parent_path());
            std::ofstream(root_ / name) << std::string(size, 'x');
        }
    }
    [[nodiscard]] std::vector<std::string> Dropped() const
    {
        return {(root_ / "V").string(), (root_ / "loose").string()};
    }

    testing::TempFolder folder_{"intake"};
    const fs::path& root_ = folder_.Path();
};

// Each path begins with the bytes and files of those before it counted.
TEST_F(IntakeTest, EachPathTakenInOrderWithItsProgress)
{
    struct Record : IntakeProgress {
        std::vector<std::tuple<std::size_t, std::size_t, std::string, ByteCount, std::uint64_t>>
            Started;
        void Starting(std::size_t number, std::size_t count, const std::string& path,
                      ByteCount measured, std::uint64_t files) override
        {
            Started.emplace_back(number, count, path, measured, files);
        }
        bool Continue(const ItemMeasure&, const std::string&) override { return true; }
    } progress;
    std::vector<std::vector<std::string>> taken;
    Intake(&progress).TakeIn(Dropped(), {true, 700, {}}, [&](std::vector<ItemPiece> pieces) {
        std::vector<std::string> paths;
        for (const ItemPiece& piece : pieces)
            paths.push_back(piece.Path.substr(root_.string().size() + 1));
        taken.push_back(paths);
    });
    EXPECT_EQ(taken, (std::vector<std::vector<std::string>>{{"V/a", "V/sub"}, {"loose"}}));
    ASSERT_EQ(progress.Started.size(), 2u);
    EXPECT_EQ(progress.Started[0], std::make_tuple(1u, 2u, Dropped()[0], ByteCount{0}, 0u));
    EXPECT_EQ(progress.Started[1], std::make_tuple(2u, 2u, Dropped()[1], ByteCount{1200}, 3u));
}

// A listed piece measured again for a medium takes the room the intake
// gives a piece taken in for that medium, its kept folders included, and
// the same files too large for it.
TEST_F(IntakeTest, RemeasuredPiecesTakeWhatTheIntakeGivesOnTheMedium)
{
    Medium disc;
    disc.AllocationUnit = 512;
    disc.EntryOverhead = 40;
    disc.FolderUnits = 1;
    // 1 byte: every folder splits down to its files, with a medium or without.
    const auto take = [&](const Medium& medium) {
        std::vector<ItemPiece> all;
        Intake().TakeIn(Dropped(), {true, 1, medium}, [&](std::vector<ItemPiece> pieces) {
            all.insert(all.end(), pieces.begin(), pieces.end());
        });
        return all;
    };
    const std::vector<ItemPiece> plain = take({});
    const std::vector<ItemPiece> onDisc = take(disc);
    ASSERT_EQ(plain.size(), 4u);
    ASSERT_EQ(onDisc.size(), plain.size());
    std::vector<ListedPiece> listed;
    for (const ItemPiece& piece : plain)
        listed.push_back({piece.Path, piece.Kept});
    const std::vector<ItemMeasure> again = Intake().Remeasure(listed, disc);
    ASSERT_EQ(again.size(), plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k) {
        EXPECT_EQ(onDisc[k].Path, plain[k].Path);
        EXPECT_EQ(again[k].OnMedium, onDisc[k].Measure.OnMedium) << plain[k].Path;
        EXPECT_EQ(again[k].Size, plain[k].Measure.Size) << plain[k].Path;
        EXPECT_GT(again[k].OnMedium, again[k].Size) << plain[k].Path;
    }
    // V/sub/c is built in the folders V and sub: an entry and a block each.
    EXPECT_EQ(again[1].OnMedium, 512u + 40u + 2 * (40u + 512u));
}

} // namespace
} // namespace sortiva
