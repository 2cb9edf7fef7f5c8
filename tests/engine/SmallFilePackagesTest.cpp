#include "SmallFilePackages.h"
#include "ItemPreparation.h"
#include "RunFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace sortiva {
namespace {

using testing::MakeTable;
using testing::Paths;

struct Packages {
    ItemTable items;
    RunFlags flags;
    RunState state{items, flags};

    Packages(const std::vector<ByteCount>& sizes, ByteCount mergeLimit)
    {
        items = MakeTable(sizes);
        state.ItemCount = static_cast<ItemIndex>(items.size());
        state.MergeLimit = mergeLimit;
        SortBySize(state);
        MergeSmallFiles(state);
    }
    std::vector<std::pair<ByteCount, ItemIndex>> Entries() const
    {
        std::vector<std::pair<ByteCount, ItemIndex>> out;
        for (const FileItem& item : items)
            out.emplace_back(item.Size, item.Package);
        return out;
    }
};

TEST(MergeSmallFiles, FillsPackagesByNextFit)
{
    // 60 | 50 30 20 | 20 5: packages of 60, 100 and 25 bytes, sorted 2, 1, 3.
    Packages p({60, 50, 30, 20, 20, 5, 500}, 100);
    EXPECT_EQ(p.Entries(),
              (std::vector<std::pair<ByteCount, ItemIndex>>{{500, 0}, {100, 2}, {60, 1}, {25, 3}}));
    // A package's id is its own, apart from every item's.
    EXPECT_EQ(p.items[1].Id, PackageId(2));
    EXPECT_EQ(p.items[3].Id, PackageId(3));
    EXPECT_TRUE(IsPackageId(p.items[1].Id));
    EXPECT_FALSE(IsPackageId(p.items[0].Id));
    std::vector<ItemIndex> numbers;
    for (const FileItem& file : p.state.PackagedFiles)
        numbers.push_back(file.Package);
    EXPECT_EQ(numbers, (std::vector<ItemIndex>{1, 2, 2, 2, 3, 3}));
}

TEST(MergeSmallFiles, EdgeCases)
{
    // A file of exactly the limit is small and fills a package alone, but for zeros.
    Packages exact({100, 0, 0, 50}, 100);
    EXPECT_EQ(exact.Entries(), (std::vector<std::pair<ByteCount, ItemIndex>>{{100, 1}, {50, 2}}));

    // Only zeros: one package of 0 bytes.
    Packages zeros({0, 0, 0}, 10);
    EXPECT_EQ(zeros.Entries(), (std::vector<std::pair<ByteCount, ItemIndex>>{{0, 1}}));

    // No small file: nothing changes.
    Packages large({300, 200}, 100);
    EXPECT_EQ(large.Entries(), (std::vector<std::pair<ByteCount, ItemIndex>>{{300, 0}, {200, 0}}));
    EXPECT_TRUE(large.state.PackagedFiles.empty());
}

TEST(SplitPackages, GivesEachFileItsPackagesGroup)
{
    Packages p({60, 50, 30, 20, 20, 5, 500}, 100);
    // Groups as a search might give them: package 2 in group 1, package 1 in
    // group 2, package 3 in none; the 500 came back "Not grouped" (3) last.
    for (FileItem& item : p.items)
        item.Group = item.Package == 2 ? 1 : item.Package == 1 ? 2 : 0;
    FileItem big = p.items[0];
    big.Group = 3;
    p.items.erase(p.items.begin());
    p.items.push_back(big);
    p.state.ItemCount = static_cast<ItemIndex>(p.items.size());

    SplitPackages(p.state);
    // The exchange sort put e (20) before d (20) when the 500 moved to the front.
    EXPECT_EQ(Paths(p.items), (std::vector<std::string>{"a", "b", "c", "e", "d", "f", "g"}));
    EXPECT_EQ(testing::Groups(p.items), (std::vector<ItemIndex>{2, 1, 1, 1, 0, 0, 3}));
    for (const FileItem& item : p.items)
        EXPECT_EQ(item.Package, 0u);
    EXPECT_TRUE(p.state.PackagedFiles.empty());
    EXPECT_EQ(p.state.ItemCount, 7u);
}

// The merge sorts only the packages after the large entries: the result must
// be what the exchange sort makes of the whole merged table.
TEST(MergeSmallFiles, OrderIsTheExchangeSortsOnRandomTables)
{
    std::mt19937_64 rng(99);
    for (int round = 0; round < 2000; ++round) {
        std::vector<ByteCount> sizes(rng() % 40);
        for (ByteCount& size : sizes)
            size = rng() % (round % 2 ? 12 : 200);
        const ByteCount limit = 1 + rng() % 60;
        Packages p(sizes, limit);

        // The merged table before its sort: large entries, then packages by number.
        ItemTable unsorted;
        for (const FileItem& item : p.items)
            if (item.Package == 0)
                unsorted.push_back(item);
        std::vector<FileItem> packages;
        for (const FileItem& item : p.items)
            if (item.Package != 0)
                packages.push_back(item);
        std::sort(packages.begin(), packages.end(),
                  [](const FileItem& a, const FileItem& b) { return a.Package < b.Package; });
        unsorted.insert(unsorted.end(), packages.begin(), packages.end());
        reference::LiteralSortBySize(unsorted);
        ASSERT_EQ(p.items, unsorted) << "round " << round;
    }
}

// The merge and the split reuse the table's memory in two ways, depending on
// whether the large entries or the small files are more: in every mix the
// split must give the first entries, every file in merge order with its
// package's group, then the other entries, as they stood.
TEST(SplitPackages, EveryMixOfLargeAndSmallComesBackWhole)
{
    struct Mix {
        std::size_t large, small;
    };
    const Mix mixes[] = {{0, 9}, {1, 12}, {5, 5}, {6, 5}, {12, 3}, {30, 1}, {7, 0}, {40, 40}};
    std::mt19937_64 rng(7);
    for (const Mix mix : mixes) {
        for (int round = 0; round < 20; ++round) {
            std::vector<ByteCount> sizes;
            for (std::size_t i = 0; i < mix.large; ++i)
                sizes.push_back(101 + rng() % 400);
            for (std::size_t i = 0; i < mix.small; ++i)
                sizes.push_back(rng() % 101);
            std::shuffle(sizes.begin(), sizes.end(), rng);
            Packages p(sizes, 100);
            ASSERT_EQ(p.items.size() + p.state.PackagedFiles.size(),
                      sizes.size() + std::count_if(p.items.begin(), p.items.end(),
                                                   [](const FileItem& e) { return e.Package; }));

            // A search's reordering and groups, with some entries set aside.
            std::shuffle(p.items.begin(), p.items.end(), rng);
            for (FileItem& entry : p.items)
                entry.Group = static_cast<ItemIndex>(rng() % 4);
            p.state.ItemCount = static_cast<ItemIndex>(p.items.size());

            ItemTable expected;
            std::size_t k = 0;
            while (k < p.items.size() && p.items[k].Package == 0)
                expected.push_back(p.items[k++]);
            for (FileItem file : p.state.PackagedFiles) {
                const auto package =
                    std::find_if(p.items.begin(), p.items.end(),
                                 [&](const FileItem& e) { return e.Package == file.Package; });
                ASSERT_NE(package, p.items.end());
                file.Group = package->Group;
                file.Package = 0;
                expected.push_back(file);
            }
            for (std::size_t e = k; e < p.items.size(); ++e)
                if (p.items[e].Package == 0)
                    expected.push_back(p.items[e]);

            SplitPackages(p.state);
            ASSERT_EQ(p.items, expected) << mix.large << " large, " << mix.small << " small";
            EXPECT_EQ(p.state.ItemCount, sizes.size());
            EXPECT_TRUE(p.state.PackagedFiles.empty());
        }
    }
}

} // namespace
} // namespace sortiva
