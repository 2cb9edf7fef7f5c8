// Proof through the real program and the real writing tool: the groups that
// sortiva-cli makes for a CD-like medium of 20 Mb, written as graft lists,
// each make an ISO image of at most 20 Mb with xorriso. The same tree grouped
// by plain byte totals makes some image larger, so the check cannot pass by
// accident. Needs xorriso (scripts/setup installs it).

#include "RunTool.h"
#include "TempFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using sortiva::testing::ReadAll;
using sortiva::testing::RunTool;

constexpr std::uint64_t Capacity = 20 * 1024 * 1024;

class CliMediaProof : public ::testing::Test {
protected:
    sortiva::testing::TempFolder folder_{"cli-media"};
    const fs::path& root_ = folder_.Path();
    fs::path log_ = root_ / "tools.log";
    std::vector<std::string> items_; // top-level paths, as given to the program
    std::size_t files_ = 0;

    void SetUp() override
    {
        ASSERT_EQ(RunTool({"xorriso", "-version"}, root_ / "version", log_), 0)
            << "xorriso is missing: scripts/setup installs it";
        MakeTree();
    }

    void WriteFile(const fs::path& path, std::size_t bytes)
    {
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        ++files_;
    }

    // 90 folders of 10 to 60 files, mostly smaller than one block, with
    // names of 1 to 50 characters, and 60 loose files of up to 300 KB.
    // Fixed seed: the same tree on every run. About 45 MB in 3000 files.
    void MakeTree()
    {
        std::mt19937 random(20240612);
        const auto pick = [&](std::size_t low, std::size_t high) {
            return std::uniform_int_distribution<std::size_t>(low, high)(random);
        };
        const auto name = [&](std::size_t length) {
            std::string text;
            for (std::size_t i = 0; i < length; ++i)
                text += static_cast<char>('a' + pick(0, 25));
            return text;
        };
        const fs::path source = root_ / "source";
        for (int f = 0; f < 90; ++f) {
            const fs::path top = source / ("album" + std::to_string(f) + "-" + name(pick(1, 20)));
            fs::create_directories(top / "notes");
            const std::size_t count = pick(10, 60);
            for (std::size_t i = 0; i < count; ++i) {
                const bool small = pick(0, 99) < 75;
                const fs::path where = i % 4 == 0 ? top / "notes" : top;
                WriteFile(where / (std::to_string(i) + name(pick(1, 50))),
                          small ? pick(0, 3000) : pick(3000, 40000));
            }
            items_.push_back(top.string());
        }
        for (int f = 0; f < 60; ++f) {
            const fs::path loose = source / ("loose" + std::to_string(f) + name(pick(1, 30)));
            WriteFile(loose, pick(1000, 300000));
            items_.push_back(loose.string());
        }
    }

    struct Images {
        std::vector<std::uint64_t> Sizes; // bytes of each group's image
        std::uint64_t GroupSize = 0;
        std::size_t Listed = 0;
    };

    // Groups the tree with the program for `medium`, then makes an image of
    // each group's graft list.
    Images Group(const std::string& medium)
    {
        const fs::path lists = root_ / ("lists-" + medium);
        fs::create_directories(lists);
        std::vector<std::string> args{
            SORTIVA_CLI, "--medium",     medium,          "--group-size", "20",     "--unit", "Mb",
            "--lists",   lists.string(), "--list-format", "graft",        "--json", "--"};
        args.insert(args.end(), items_.begin(), items_.end());
        const fs::path json = root_ / ("run-" + medium + ".json");
        Images images;
        const int status = RunTool(args, json, log_);
        EXPECT_EQ(status, 0) << ReadAll(log_);
        if (status != 0)
            return images;
        const auto run = nlohmann::json::parse(ReadAll(json));
        images.GroupSize = run["group_size"];
        EXPECT_TRUE(run["not_grouped"].is_null()) << medium;
        for (const auto& group : run["groups"]) {
            const std::string number = std::to_string(group["number"].get<int>());
            const fs::path list = lists / ("Sortiva." + number + ".list");
            const std::string text = ReadAll(list);
            images.Listed += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
            const fs::path image = lists / ("group" + number + ".iso");
            EXPECT_EQ(RunTool({"xorriso", "-as", "mkisofs", "-r", "-J", "-graft-points",
                               "-path-list", list.string(), "-o", image.string()},
                              root_ / "xorriso.out", log_),
                      0)
                << ReadAll(log_);
            images.Sizes.push_back(fs::exists(image) ? fs::file_size(image) : 0);
            fs::remove(image);
        }
        return images;
    }
};

TEST_F(CliMediaProof, EveryImageFitsOnlyWithTheMedium)
{
    const Images disc = Group("cd700");
    ASSERT_GE(disc.Sizes.size(), 2u);
    EXPECT_EQ(disc.Listed, items_.size());
    EXPECT_EQ(disc.GroupSize, Capacity - 442368);
    std::uint64_t fullest = 0;
    for (const std::uint64_t size : disc.Sizes) {
        EXPECT_LE(size, Capacity);
        fullest = std::max(fullest, size);
    }
    // Groups are filled, not merely small.
    EXPECT_GE(fullest, Capacity / 100 * 95);

    // The same tree by plain byte totals: some image does not fit.
    const Images plain = Group("none");
    ASSERT_GE(plain.Sizes.size(), 2u);
    EXPECT_EQ(plain.GroupSize, Capacity);
    EXPECT_GT(*std::max_element(plain.Sizes.begin(), plain.Sizes.end()), Capacity);

    std::string figures =
        "files " + std::to_string(files_) + ", capacity " + std::to_string(Capacity);
    for (const std::uint64_t size : disc.Sizes)
        figures += ", cd700 " + std::to_string(size);
    for (const std::uint64_t size : plain.Sizes)
        figures += ", none " + std::to_string(size);
    RecordProperty("images", figures);
    std::cout << figures << "\n";
}

} // namespace
