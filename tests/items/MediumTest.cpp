#include "Medium.h"
#include "MediumPresets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sortiva {
namespace {

Medium Disc()
{
    Medium m;
    m.AllocationUnit = 2048;
    m.EntryOverhead = 100;
    m.FolderUnits = 2; // two directory trees
    m.FolderOverhead = 10;
    return m;
}

TEST(MediumTest, FileRoundedToWholeUnitsPlusItsEntry)
{
    const Medium none;
    const Medium disc = Disc();
    Medium oddUnit;
    oddUnit.AllocationUnit = 3;
    struct Case {
        const Medium& M;
        ByteCount Length;
        ByteCount Expected;
    } const cases[] = {
        {none, 0, 0},
        {none, 1, 1},
        {none, 4294967296, 4294967296},
        {none, ByteCountMax, ByteCountMax},
        {disc, 0, 100}, // an empty file takes no block, only its entry
        {disc, 1, 2048 + 100},
        {disc, 2048, 2048 + 100},
        {disc, 2049, 4096 + 100},
        {oddUnit, 7, 9},
        // Rounding or the entry would pass 2^64: it stays at the top.
        {disc, ByteCountMax - 10, ByteCountMax},
        {oddUnit, ByteCountMax - 1, ByteCountMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileOnMedium(c.M, c.Length, 8), c.Expected)
            << "unit " << c.M.AllocationUnit << ", length " << c.Length;
    EXPECT_EQ(FolderOnMedium(none, 8), 0u);
    EXPECT_EQ(FolderOnMedium(disc, 8), 100u + 4096 + 10);
}

// FAT's long names: one 32-byte entry per 13 characters begun, beside the
// 8.3 entry.
TEST(MediumTest, LongerNamesTakeMoreEntries)
{
    Medium fat;
    fat.AllocationUnit = 4096;
    fat.EntryOverhead = 32;
    fat.NameOverhead = 32;
    fat.NameChunk = 13;
    fat.FolderUnits = 1;
    fat.FolderOverhead = 64;
    const std::pair<std::size_t, ByteCount> cases[] = {
        {0, 32}, {1, 64}, {13, 64}, {14, 96}, {26, 96}, {27, 128}, {255, 32 + 20 * 32},
    };
    for (const auto& [name, entry] : cases) {
        EXPECT_EQ(EntryOnMedium(fat, name), entry) << name;
        EXPECT_EQ(FileOnMedium(fat, 1, name), 4096 + entry) << name;
        EXPECT_EQ(FolderOnMedium(fat, name), 4096 + 64 + entry) << name;
    }
    // Without a chunk, names cost nothing more.
    fat.NameChunk = 0;
    EXPECT_EQ(EntryOnMedium(fat, 255), 32u);
}

TEST(MediumTest, ReserveGrowsWithTheTablesOfTheCapacity)
{
    Medium fat;
    fat.AllocationUnit = 4096;
    fat.Reserve = 20000;
    fat.TableBitsPerUnit = 64;
    Medium exfat = fat;
    exfat.TableBitsPerUnit = 33;
    Medium huge = fat;
    huge.Reserve = ByteCountMax - 100;
    Medium rootAndTail = fat;
    rootAndTail.ReserveUnits = 2;
    struct Case {
        const Medium& M;
        ByteCount Capacity;
        ByteCount Reserve;
    } const cases[] = {
        {Medium{}, 1000, 0},
        {fat, 4096 * 1000, 20000 + 8000},
        {fat, 4096 * 1000 + 1, 20000 + 8008}, // a part unit still has its entry
        {rootAndTail, 4096 * 1000, 20000 + 8192 + 8000},
        {exfat, 4096 * 8, 20000 + 33},
        {exfat, 4096 * 9, 20000 + 38},                     // 297 bits: 38 bytes
        {fat, ByteCountMax, (ByteCount{1} << 55) + 20000}, // 2^52 units of 8 bytes
        {huge, 4096 * 1000, ByteCountMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediumReserve(c.M, c.Capacity), c.Reserve) << c.Capacity;
}

TEST(MediumTest, GroupSizeIsWhatTheReserveLeaves)
{
    Medium m;
    m.Reserve = 1000;
    EXPECT_EQ(UsableGroupSize(Medium{}, 1474560), 1474560u);
    EXPECT_EQ(UsableGroupSize(m, 1001), 1u);
    EXPECT_THROW((void)UsableGroupSize(m, 1000), MediumError);
    EXPECT_THROW((void)UsableGroupSize(m, 0), MediumError);
    Medium noUnit;
    noUnit.AllocationUnit = 0;
    EXPECT_THROW((void)UsableGroupSize(noUnit, 1000000), MediumError);
}

// Base64 in 76-character lines with CR LF: 57 bytes a full line of 78
// characters; a last line 4 characters per 3 bytes begun, and CR LF.
TEST(MediumTest, Base64TextFitsItsCapacity)
{
    const auto text = [](ByteCount bytes) {
        const ByteCount characters = (bytes + 2) / 3 * 4;
        return characters + (characters + 75) / 76 * 2;
    };
    struct Case {
        ByteCount Capacity;
        ByteCount Bytes;
    } const cases[] = {
        {0, 0},   {5, 0},   {6, 3},   {9, 3},     {10, 6},
        {77, 54}, {78, 57}, {84, 60}, {156, 114}, {25000000, 18269229},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Base64Decoded(c.Capacity, 76), c.Bytes) << c.Capacity;
        EXPECT_LE(text(c.Bytes), c.Capacity) << c.Capacity;
        EXPECT_GT(text(c.Bytes + 1), c.Capacity) << c.Capacity;
    }
    Medium mail;
    mail.Base64Line = 76;
    mail.Reserve = 1000;
    EXPECT_EQ(UsableGroupSize(mail, 2000), 25 * 57 + 36 - 1000);
}

TEST(MediumTest, FileLimit)
{
    Medium fat32;
    fat32.MaxFileLength = 4294967295;
    EXPECT_FALSE(FileTooLarge(fat32, 4294967295));
    EXPECT_TRUE(FileTooLarge(fat32, 4294967296));
    EXPECT_FALSE(FileTooLarge(Medium{}, ByteCountMax));
}

// The fronts name presets by these words; each must leave room for files.
TEST(MediumTest, PresetsAreNamedAndUsable)
{
    std::set<std::string_view> names;
    for (const MediumPreset& preset : MediumPresets()) {
        EXPECT_TRUE(names.insert(preset.Name).second) << preset.Name << " twice";
        for (const char c : preset.Name)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
                << preset.Name;
        EXPECT_FALSE(preset.DisplayName.empty());
        EXPECT_NO_THROW(CheckMedium(preset.Figures));
        // Base64 text takes a third more by its nature: the reserve is
        // weighed against the bytes it can carry.
        const std::uint32_t line = preset.Figures.Base64Line;
        const ByteCount stored = line == 0 ? preset.Capacity : Base64Decoded(preset.Capacity, line);
        EXPECT_GT(UsableGroupSize(preset.Figures, preset.Capacity), stored / 100 * 98)
            << preset.Name << ": the reserve takes more than 2 %";
        EXPECT_FALSE(preset.Figures.IsNone()) << preset.Name;
        EXPECT_EQ(FindMediumPreset(preset.Name), &preset);
    }
    for (const char* name : {"cd650", "cd700", "dvd", "dvd-dl", "bd25", "bd50", "fat32-32k"})
        EXPECT_NE(FindMediumPreset(name), nullptr) << name;
    EXPECT_EQ(FindMediumPreset("CD700"), nullptr);
    EXPECT_EQ(FindMediumPreset(""), nullptr);

    // Only FAT holds files up to 4 GiB - 1.
    EXPECT_TRUE(FileTooLarge(FindMediumPreset("fat32-32k")->Figures, LargeFileLength));
    EXPECT_FALSE(FileTooLarge(FindMediumPreset("exfat-128k")->Figures, LargeFileLength));
    EXPECT_FALSE(FileTooLarge(FindMediumPreset("bd25")->Figures, LargeFileLength));
}

} // namespace
} // namespace sortiva
