// Groups made for a medium, written by the real tools: every ISO image that
// xorriso makes from a group's graft list is at most the medium's size, and
// every group copies into a FAT32 image of that size with mtools. The same
// items grouped by plain byte totals overflow, so the checks cannot pass by
// accident. Needs xorriso and mtools (scripts/setup installs them).

#include "GroupingRun.h"
#include "GroupListWriter.h"
#include "ItemSize.h"
#include "MediumPresets.h"
#include "PathList.h"
#include "RunTool.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace sortiva {
namespace {

namespace fs = std::filesystem;
using testing::ExtractGraftList;
using testing::ReadAll;
using testing::RunTool;

constexpr ByteCount MiB = 1024 * 1024;

// A tree like a user's: folders of photos, documents and small notes at a
// few levels, loose files beside them; names of 1 to 40 characters, a few
// longer; many files smaller than one block. Fixed seed: the same tree on
// every run. About 60 MB in 2700 files.
class MediaProofTest : public ::testing::Test {
protected:
    testing::TempFolder folder_{"media"};
    const fs::path& root_ = folder_.Path();
    fs::path log_ = root_ / "tools.log";
    ItemTable items_;
    PathList paths_; // the items' paths

    // An entry for `path`, which paths_ keeps.
    FileItem Listed(const std::string& path, ByteCount size = 0, ItemIndex group = 0)
    {
        FileItem item;
        item.Id = paths_.Add(path);
        item.Size = size;
        item.Group = group;
        return item;
    }

    void SetUp() override
    {
        const std::vector<std::vector<std::string>> tools{
            {"xorriso", "-version"}, {"mformat", "--version"}, {"mcopy", "--version"}};
        for (const auto& tool : tools)
            ASSERT_EQ(RunTool(tool, log_), 0)
                << tool[0] << " is missing: scripts/setup installs xorriso and mtools";
    }

    std::string Name(std::mt19937& random, int shortest, int longest)
    {
        static constexpr char letters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_.";
        const int length = std::uniform_int_distribution<int>(shortest, longest)(random);
        std::string name;
        for (int i = 0; i < length; ++i)
            name += letters[std::uniform_int_distribution<int>(0, sizeof letters - 2)(random)];
        // Leading or trailing blanks and dots are not kept by every tool.
        name.front() = 'n';
        name.back() = 'e';
        return name;
    }

    std::size_t FileSize(std::mt19937& random)
    {
        const int kind = std::uniform_int_distribution<int>(0, 99)(random);
        if (kind < 70)
            return std::uniform_int_distribution<std::size_t>(0, 4000)(random);
        if (kind < 96)
            return std::uniform_int_distribution<std::size_t>(4000, 60000)(random);
        return std::uniform_int_distribution<std::size_t>(100000, 400000)(random);
    }

    void WriteFile(const fs::path& path, std::size_t bytes)
    {
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    }

    void MakeTree()
    {
        std::mt19937 random(20240611);
        const fs::path source = root_ / "source";
        for (int item = 0; item < 60; ++item) {
            const fs::path top =
                source / ("album " + std::to_string(item) + " " + Name(random, 1, 20));
            std::vector<fs::path> folders{top};
            fs::create_directories(top);
            const int subfolders = std::uniform_int_distribution<int>(0, 6)(random);
            for (int s = 0; s < subfolders; ++s) {
                const fs::path& parent = folders[std::uniform_int_distribution<std::size_t>(
                    0, folders.size() - 1)(random)];
                if (fs::relative(parent, source).string().size() > 70)
                    continue;
                folders.push_back(parent / Name(random, 1, 24));
                fs::create_directories(folders.back());
            }
            const int files = std::uniform_int_distribution<int>(10, 70)(random);
            for (int f = 0; f < files; ++f) {
                const fs::path& parent = folders[std::uniform_int_distribution<std::size_t>(
                    0, folders.size() - 1)(random)];
                const bool longName = std::uniform_int_distribution<int>(0, 19)(random) == 0;
                WriteFile(parent / Name(random, longName ? 60 : 1, longName ? 100 : 40),
                          FileSize(random));
            }
            items_.push_back(Listed(top.string()));
        }
        for (int loose = 0; loose < 250; ++loose) {
            const fs::path file = source / ("loose " + std::to_string(loose) + Name(random, 1, 30));
            WriteFile(file, std::uniform_int_distribution<std::size_t>(0, 100000)(random));
            items_.push_back(Listed(file.string()));
        }
    }

    // Measures the items for `medium` (or plainly) and groups them for a
    // medium of `capacity` bytes, with the window's default options.
    RunResult Group(ItemTable& items, const Medium* medium, ByteCount capacity)
    {
        items = items_;
        for (FileItem& item : items) {
            const std::string path(paths_.Path(item.Id));
            const ItemMeasure m = medium ? ItemSize(path, *medium) : ItemSize(path);
            EXPECT_TRUE(m.Complete) << path;
            item.Size = m.OnMedium;
        }
        RunOptions settings = ReadRunOptions(OptionValues()); // the window's defaults
        settings.GroupSize = medium ? UsableGroupSize(*medium, capacity) : capacity;
        RunFlags flags;
        flags.Running = true;
        std::int64_t now = 0;
        const RunResult result =
            GroupingRun(items, settings, flags, RunClock([&now] { return now; }));
        EXPECT_EQ(result.NotGroupedNumber, 0u) << "no item is larger than the medium";
        EXPECT_GE(result.Tree.GroupCount(), 2u);
        return result;
    }

    std::vector<std::string> WriteLists(const ItemTable& items, const RunResult& result,
                                        ListFormat format, const fs::path& folder)
    {
        fs::create_directories(folder);
        const ListReport report =
            WriteGroupLists(items, paths_, {folder.string(), format, result.Tree.Nodes.size(), 0});
        EXPECT_TRUE(report.Problems.empty());
        EXPECT_TRUE(report.Renamed.empty());
        return report.Written;
    }

    // The size of each group's image, in group order.
    std::vector<ByteCount> Images(const ItemTable& items, const RunResult& result,
                                  const std::string& tag)
    {
        std::vector<ByteCount> sizes;
        for (const std::string& list : WriteLists(items, result, ListFormat::Graft, root_ / tag)) {
            const fs::path image = list + ".iso";
            EXPECT_EQ(RunTool({"xorriso", "-as", "mkisofs", "-r", "-J", "-graft-points",
                               "-path-list", list, "-o", image.string()},
                              log_),
                      0)
                << ReadAll(log_);
            sizes.push_back(fs::file_size(image));
            fs::remove(image);
        }
        return sizes;
    }

    struct FatCopy {
        bool Copied = false;   // mcopy succeeded
        bool DiskFull = false; // mcopy ran out of room
        std::string Log;
    };

    // Copies each group into a fresh FAT32 image of `capacity` bytes with
    // 512-byte clusters.
    std::vector<FatCopy> FatCopies(const ItemTable& items, const RunResult& result,
                                   ByteCount capacity, const std::string& tag)
    {
        std::vector<FatCopy> copies;
        for (const std::string& list : WriteLists(items, result, ListFormat::Nul, root_ / tag)) {
            const fs::path image = list + ".img";
            const fs::path log = list + ".log";
            std::ofstream(image).close();
            fs::resize_file(image, capacity);
            EXPECT_EQ(RunTool({"mformat", "-i", image.string(), "-F", "-c", "1", "::"}, log), 0)
                << ReadAll(log);
            std::vector<std::string> args{"mcopy", "-s", "-i", image.string()};
            std::stringstream paths(ReadAll(list));
            for (std::string path; std::getline(paths, path, '\0');)
                args.push_back(path);
            args.push_back("::/");
            FatCopy copy;
            copy.Copied = RunTool(args, log) == 0;
            (void)RunTool({"minfo", "-i", image.string(), "::"}, log);
            copy.Log = ReadAll(log);
            copy.DiskFull = copy.Log.find("Disk full") != std::string::npos;
            const auto free = copy.Log.find("free clusters=");
            const ByteCount left =
                free == std::string::npos ? 0 : std::stoull(copy.Log.substr(free + 14)) * 512;
            std::cout << tag << ", group " << copies.size() + 1 << ": "
                      << (copy.Copied ? "copied" : "not copied") << ", " << left << " bytes left\n";
            copies.push_back(std::move(copy));
            fs::remove(image);
        }
        return copies;
    }
};

TEST_F(MediaProofTest, DiscImagesOfEachGroupFitTheMedium)
{
    // A CD of 20 MiB: the CD figures, another capacity.
    const MediumPreset& cd = *FindMediumPreset("cd700");
    const ByteCount capacity = 20 * MiB;
    MakeTree();

    ItemTable items;
    const RunResult result = Group(items, &cd.Figures, capacity);
    const std::vector<ByteCount> images = Images(items, result, "cd");
    ASSERT_EQ(images.size(), result.Tree.GroupCount());
    for (std::size_t g = 0; g < images.size(); ++g) {
        EXPECT_LE(images[g], capacity) << "group " << g + 1;
        // Not wasteful either: the groups before the last are well filled.
        if (g + 1 < images.size()) {
            EXPECT_GE(images[g], capacity / 100 * 90) << "group " << g + 1;
        }
        std::cout << "group " << g + 1 << ": image of " << images[g] << " bytes\n";
    }

    // Grouped by plain byte totals, a group's image is too large.
    ItemTable plain;
    const RunResult plainResult = Group(plain, nullptr, capacity);
    const std::vector<ByteCount> plainImages = Images(plain, plainResult, "cd-plain");
    for (std::size_t g = 0; g < plainImages.size(); ++g)
        std::cout << "grouped by plain lengths, group " << g + 1 << ": image of " << plainImages[g]
                  << " bytes\n";
    EXPECT_TRUE(std::any_of(plainImages.begin(), plainImages.end(),
                            [&](ByteCount size) { return size > capacity; }));
}

// Where names take all the room: empty files with names of 20 to 100
// characters, in folders of their own. Only the entries' and folders'
// figures keep these groups on the medium; without them all 48 items would
// make one group and one image of about 2 MB.
TEST_F(MediaProofTest, DiscImagesFitWhereNamesTakeTheRoom)
{
    std::mt19937 random(7);
    for (int item = 0; item < 48; ++item) {
        const fs::path top = root_ / "names" / ("folder " + std::to_string(item));
        for (int sub = 0; sub < 2; ++sub)
            fs::create_directories(top / Name(random, 5, 30));
        for (int f = 0; f < 80; ++f)
            WriteFile(top / (std::to_string(f) + Name(random, 20, 100)), 0);
        items_.push_back(Listed(top.string()));
    }
    const MediumPreset& cd = *FindMediumPreset("cd700");
    const ByteCount capacity = 1 * MiB;

    ItemTable items;
    const RunResult result = Group(items, &cd.Figures, capacity);
    for (const ByteCount image : Images(items, result, "names")) {
        EXPECT_LE(image, capacity);
        std::cout << "image of " << image << " bytes\n";
    }
}

TEST_F(MediaProofTest, EachGroupCopiesIntoAFat32ImageOfTheMedium)
{
    // FAT32 figures with 512-byte clusters, the smallest that makes a FAT32
    // of a size quick to test (FAT32 needs 65525 clusters); an image has no
    // partition table, so the reserve is the file system's alone.
    Medium fat = FindMediumPreset("fat32-4k")->Figures;
    fat.AllocationUnit = 512;
    fat.Reserve = 32 * 512 + 2 * 512 + 16;
    const ByteCount capacity = 40 * MiB;
    MakeTree();

    ItemTable items;
    const RunResult result = Group(items, &fat, capacity);
    const std::vector<FatCopy> copies = FatCopies(items, result, capacity, "fat");
    ASSERT_EQ(copies.size(), result.Tree.GroupCount());
    for (std::size_t g = 0; g < copies.size(); ++g)
        EXPECT_TRUE(copies[g].Copied && !copies[g].DiskFull) << "group " << g + 1 << ":\n"
                                                             << copies[g].Log;

    ItemTable plain;
    const RunResult plainResult = Group(plain, nullptr, capacity);
    const std::vector<FatCopy> plainCopies = FatCopies(plain, plainResult, capacity, "fat-plain");
    EXPECT_TRUE(std::any_of(plainCopies.begin(), plainCopies.end(),
                            [](const FatCopy& copy) { return !copy.Copied && copy.DiskFull; }));
}

// Names with "=" and "\" land at the image's root as they are, folders with
// their contents, and a name given twice in a group is numbered.
TEST_F(MediaProofTest, GraftListsPutEachItemAtTheRootUnderItsOwnName)
{
    const fs::path odd = root_ / "odd";
    fs::create_directories(odd / "a=b\\c" / "in=side");
    WriteFile(odd / "a=b\\c" / "in=side" / "x", 10);
    WriteFile(odd / "back\\slash=", 20);
    fs::create_directories(odd / "other");
    WriteFile(odd / "other" / "back\\slash=", 30);
    const ItemTable items{Listed((odd / "a=b\\c").string(), 10, 1),
                          Listed((odd / "back\\slash=").string(), 20, 1),
                          Listed((odd / "other" / "back\\slash=").string(), 30, 1)};
    fs::create_directories(root_ / "lists");
    const ListReport report =
        WriteGroupLists(items, paths_, {(root_ / "lists").string(), ListFormat::Graft, 2, 0});
    ASSERT_TRUE(report.Problems.empty());
    ASSERT_EQ(report.Written.size(), 1u);

    const fs::path image = root_ / "odd.iso";
    const fs::path out = root_ / "out";
    ASSERT_EQ(ExtractGraftList(report.Written[0], image, out, log_), 0) << ReadAll(log_);

    std::vector<std::pair<std::string, ByteCount>> found;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file())
            found.emplace_back(fs::relative(entry.path(), out).string(), entry.file_size());
    std::sort(found.begin(), found.end());
    const std::vector<std::pair<std::string, ByteCount>> expected{
        {"a=b\\c/in=side/x", 10}, {"back\\slash=", 20}, {"back\\slash= (2)", 30}};
    EXPECT_EQ(found, expected);
}

} // namespace
} // namespace sortiva
