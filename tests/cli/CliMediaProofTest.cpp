// Proof through the real program and the real writing tool: the groups that
// sortiva-cli makes for a CD-like medium of 20 Mb, written as graft lists,
// each make an ISO image of at most 20 Mb with xorriso; the group folders it
// builds for a tar archive of 20 Mb each make an archive of at most that with
// GNU tar, and for a mail attachment base64 text of at most that. The same
// tree grouped by plain byte totals makes some image or archive larger, so
// the checks cannot pass by accident. For FAT, a diskette's groups copy into
// its root with mtools, and what FAT cannot hold is named before anything is
// built. Needs xorriso, mtools and tar (scripts/setup installs them).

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

    // Groups the tree with the program for `medium` (none: plain totals),
    // builds the group folders, and makes a tar archive of each as the
    // README tells: tar -cf Sortiva.N.tar -C <build folder> Sortiva.N. The
    // archives' sizes, and with `mail` those of their base64 text in lines
    // of 76 characters and CR LF.
    std::vector<std::uint64_t> Archives(const std::string& medium, bool mail)
    {
        const fs::path built = root_ / ("built-" + medium);
        fs::create_directories(built);
        std::vector<std::string> args{SORTIVA_CLI, "--group-size", "20",  "--unit",
                                      "Mb",        "--build-path", built, "--json"};
        if (medium != "none")
            args.insert(args.end(), {"--medium", medium});
        args.emplace_back("--");
        args.insert(args.end(), items_.begin(), items_.end());
        const fs::path json = root_ / ("run-" + medium + ".json");
        std::vector<std::uint64_t> sizes;
        const int status = RunTool(args, json, log_);
        EXPECT_EQ(status, 0) << ReadAll(log_);
        if (status != 0)
            return sizes;
        const auto run = nlohmann::json::parse(ReadAll(json));
        EXPECT_TRUE(run["not_grouped"].is_null()) << medium;
        for (const auto& group : run["groups"]) {
            const std::string folder = "Sortiva." + std::to_string(group["number"].get<int>());
            const fs::path archive = root_ / (folder + ".tar");
            EXPECT_EQ(RunTool({"tar", "-cf", archive.string(), "-C", built.string(), folder}, log_),
                      0)
                << ReadAll(log_);
            if (!mail) {
                sizes.push_back(fs::exists(archive) ? fs::file_size(archive) : 0);
            } else {
                const fs::path text = root_ / (folder + ".b64");
                EXPECT_EQ(RunTool({"sh", "-c", "base64 -w 76 \"$0\" | sed 's/$/\r/' > \"$1\"",
                                   archive.string(), text.string()},
                                  log_),
                          0)
                    << ReadAll(log_);
                sizes.push_back(fs::exists(text) ? fs::file_size(text) : 0);
                fs::remove(text);
            }
            fs::remove(archive);
        }
        fs::remove_all(built);
        return sizes;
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

TEST_F(CliMediaProof, EveryTarArchiveFitsOnlyWithTheMedium)
{
    const std::vector<std::uint64_t> archives = Archives("archive", false);
    ASSERT_GE(archives.size(), 2u);
    for (const std::uint64_t size : archives)
        EXPECT_LE(size, Capacity);
    // Filled, not merely small; each of the tree's 3000 small files is
    // counted with a long-name record it may not need, so not to the brim.
    EXPECT_GE(*std::max_element(archives.begin(), archives.end()), Capacity / 100 * 85);

    const std::vector<std::uint64_t> plain = Archives("none", false);
    ASSERT_GE(plain.size(), 2u);
    EXPECT_GT(*std::max_element(plain.begin(), plain.end()), Capacity);

    std::string figures = "capacity " + std::to_string(Capacity);
    for (const std::uint64_t size : archives)
        figures += ", archive " + std::to_string(size);
    for (const std::uint64_t size : plain)
        figures += ", none " + std::to_string(size);
    RecordProperty("archives", figures);
    std::cout << figures << "\n";
}

TEST_F(CliMediaProof, EveryMailAttachmentFitsOnlyWithTheMedium)
{
    const std::vector<std::uint64_t> texts = Archives("archive-mail", true);
    ASSERT_GE(texts.size(), 3u);
    for (const std::uint64_t size : texts)
        EXPECT_LE(size, Capacity);
    EXPECT_GE(*std::max_element(texts.begin(), texts.end()), Capacity / 100 * 85);

    // Archives that fit as they are do not fit as text.
    const std::vector<std::uint64_t> archives = Archives("archive", true);
    ASSERT_GE(archives.size(), 2u);
    EXPECT_GT(*std::max_element(archives.begin(), archives.end()), Capacity);

    std::string figures = "capacity " + std::to_string(Capacity);
    for (const std::uint64_t size : texts)
        figures += ", archive-mail " + std::to_string(size);
    RecordProperty("mail", figures);
    std::cout << figures << "\n";
}

// A diskette's root holds 224 entries: 300 small files with short names
// fill more than one root even though their bytes fit one diskette. Every
// group the program builds copies into the root of a real diskette image.
TEST(CliDisketteProof, EveryGroupFitsTheRootDirectory)
{
    sortiva::testing::TempFolder folder("cli-diskette");
    const fs::path& root = folder.Path();
    const fs::path log = root / "tools.log";
    ASSERT_EQ(RunTool({"mformat", "--version"}, root / "version", log), 0)
        << "mtools is missing: scripts/setup installs it";
    const fs::path source = root / "source";
    fs::create_directories(source);
    std::vector<std::string> args{SORTIVA_CLI,   "--medium", "diskette", "--build-path",
                                  root.string(), "--json",   "--"};
    for (int i = 1; i <= 300; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "F%03d.TXT", i);
        std::ofstream(source / name) << std::string(100, 'x');
        args.push_back((source / name).string());
    }
    const fs::path json = root / "run.json";
    ASSERT_EQ(RunTool(args, json, log), 0) << ReadAll(log);
    const auto run = nlohmann::json::parse(ReadAll(json));
    ASSERT_EQ(run["groups"].size(), 2u);
    EXPECT_TRUE(run["not_grouped"].is_null());
    for (const auto& group : run["groups"]) {
        const std::string folderName = "Sortiva." + std::to_string(group["number"].get<int>());
        const fs::path image = root / (folderName + ".img");
        ASSERT_EQ(RunTool({"mformat", "-C", "-i", image.string(), "-f", "1440", "::"}, log), 0)
            << ReadAll(log);
        std::vector<std::string> copy{"mcopy", "-i", image.string()};
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(root / folderName)) {
            copy.push_back(entry.path().string());
            ++files;
        }
        EXPECT_LE(files, 224u);
        copy.emplace_back("::");
        EXPECT_EQ(RunTool(copy, log), 0) << folderName << ": " << ReadAll(log);
    }
    // All 300 in one root: the diskette refuses some.
    const fs::path image = root / "all.img";
    ASSERT_EQ(RunTool({"mformat", "-C", "-i", image.string(), "-f", "1440", "::"}, log), 0);
    std::vector<std::string> copy{"mcopy", "-i", image.string()};
    for (const auto& entry : fs::directory_iterator(source))
        copy.push_back(entry.path().string());
    copy.emplace_back("::");
    EXPECT_NE(RunTool(copy, log), 0);
}

// On a FAT stick: an item holding a file of 4 GiB is "Not grouped" with the
// reason, and names FAT cannot store, names differing only in case in one
// group, and links are named on standard error and in the JSON, before
// anything is built. Without a medium, nothing of it is said.
TEST(CliFatProof, WhatFatCannotHoldIsNamedBeforeTheBuild)
{
    sortiva::testing::TempFolder folder("cli-fat");
    const fs::path& root = folder.Path();
    const fs::path log = root / "tools.log";
    const fs::path tree = root / "tree";
    fs::create_directories(tree / "Photos" / "trip");
    fs::create_directories(tree / "videos");
    std::ofstream(tree / "Photos" / "trip" / "day 1: beach.jpg") << "jpeg";
    std::ofstream(tree / "Photos" / "cover.jpg") << "jpeg";
    std::ofstream(tree / "Photos" / "Cover.JPG") << "JPEG";
    std::ofstream(tree / "notes.txt") << "notes";
    std::ofstream(tree / "NOTES.TXT") << "NOTES";
    std::ofstream(tree / "draft.") << "draft";
    fs::create_symlink("notes.txt", tree / "latest");
    std::ofstream(tree / "videos" / "film.mkv").close();
    fs::resize_file(tree / "videos" / "film.mkv", std::uint64_t{4} << 30); // sparse
    std::ofstream(tree / "videos" / "clip.mkv") << "clip";

    std::vector<std::string> paths;
    for (const char* name : {"Photos", "notes.txt", "NOTES.TXT", "draft.", "latest", "videos"})
        paths.push_back((tree / name).string());
    const auto run = [&](const std::vector<std::string>& medium, const fs::path& err, int status) {
        std::vector<std::string> args{SORTIVA_CLI, "--build-path", (root / "out").string(),
                                      "--json"};
        args.insert(args.end(), medium.begin(), medium.end());
        args.emplace_back("--");
        args.insert(args.end(), paths.begin(), paths.end());
        const fs::path json = root / "run.json";
        EXPECT_EQ(RunTool(args, json, err), status) << ReadAll(err);
        return nlohmann::json::parse(ReadAll(json));
    };
    fs::create_directories(root / "out");

    const fs::path err = root / "fat.err";
    // The folder with the large file is left out: exit status 3.
    const auto fat = run({"--medium", "fat32-4k"}, err, 3);
    const std::string said = ReadAll(err);
    // Of two names differing in case, either may be the one named.
    struct Expected {
        std::vector<std::string> Paths;
        std::string What; // part of the problem's text
    } const expected[] = {
        {{tree / "videos" / "film.mkv"}, "4 GiB or more"},
        {{tree / "Photos" / "trip" / "day 1: beach.jpg"}, "holds ':'"},
        {{tree / "Photos" / "cover.jpg", tree / "Photos" / "Cover.JPG"}, "differs only in case"},
        {{tree / "notes.txt", tree / "NOTES.TXT"}, "differs only in case"},
        {{tree / "draft."}, "ends in a dot"},
        {{tree / "latest"}, "symbolic link"},
    };
    ASSERT_EQ(fat["medium_problems"].size(), std::size(expected)) << fat["medium_problems"];
    for (const Expected& e : expected) {
        bool found = false;
        for (const auto& problem : fat["medium_problems"]) {
            const std::string path = problem["path"];
            if (std::find(e.Paths.begin(), e.Paths.end(), path) != e.Paths.end() &&
                problem["what"].get<std::string>().find(e.What) != std::string::npos) {
                found = true;
                EXPECT_NE(said.find(path + ": "), std::string::npos) << said;
            }
        }
        EXPECT_TRUE(found) << e.Paths.front() << " " << e.What << "\n" << fat["medium_problems"];
    }
    // The folder holding the large file is not grouped; the rest is.
    const int notGrouped = fat["not_grouped"]["number"];
    for (const auto& item : fat["items"])
        EXPECT_EQ(item["group"] == notGrouped, item["path"] == (tree / "videos").string()) << item;
    EXPECT_TRUE(fs::exists(root / "out" / "Sortiva.1" / "Photos" / "cover.jpg"));
    EXPECT_FALSE(fs::exists(root / "out" / "Sortiva.1" / "videos"));

    fs::remove_all(root / "out");
    fs::create_directories(root / "out");
    const fs::path plainErr = root / "plain.err";
    const auto plain = run({"--group-size", "8", "--unit", "Gb"}, plainErr, 0);
    EXPECT_FALSE(plain.contains("medium_problems"));
    EXPECT_TRUE(plain["not_grouped"].is_null());
    EXPECT_EQ(ReadAll(plainErr), "sortiva-cli: built 1 group folder in " + (root / "out").string() +
                                     " (items copied)\n");
}

} // namespace
