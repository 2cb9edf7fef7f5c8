// Everyday jobs end to end, with the program as a user types it, on trees
// made by the test (sparse files, so that gigabytes cost no disk):
//   photos into mail attachments: every archive's base64 text fits the limit;
//   projects onto FAT32 sticks: one disk image of 4 GiB, which FAT32 cannot
//   store, is all that -S leaves out; the rest keeps its layout.
// The third job, a home folder onto DVDs, is in CliSplitFoldersTest.

#include "CliApp.h"
#include "RunTool.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using sortiva::testing::ReadAll;
using sortiva::testing::RunTool;

class CliJobs : public ::testing::Test {
protected:
    sortiva::testing::TempFolder folder_{"cli-jobs"};
    const fs::path& root_ = folder_.Path();
    fs::path log_ = root_ / "tools.log";

    static void Sparse(const fs::path& path, std::uint64_t length)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << "";
        fs::resize_file(path, length);
    }

    // Files beneath folder by their path from base on, with their lengths.
    static std::map<std::string, std::uint64_t> Files(const fs::path& folder, const fs::path& base)
    {
        std::map<std::string, std::uint64_t> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), base).string()] = entry.file_size();
        return files;
    }

    // What the shell makes of folder/*: the entries not beginning with a dot, sorted.
    static std::vector<std::string> Glob(const fs::path& folder)
    {
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().front() != '.')
                entries.push_back(entry.path().string());
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    int Run(std::vector<std::string> args, const fs::path& out)
    {
        args.insert(args.begin(), SORTIVA_CLI);
        return RunTool(args, out, log_);
    }
};

// A camera's folder (JPEGs of 40 to 160 KB, sidecars, two short videos) into
// attachments of at most 1 MiB of mail text, as the README's recipe does it:
// one tar archive of each group folder.
TEST_F(CliJobs, PhotosIntoMailAttachments)
{
    const fs::path photos = root_ / "Photos";
    std::uint64_t seed = 7;
    const auto next = [&seed] { return seed = seed * 6364136223846793005u + 1442695040888963407u; };
    for (int i = 1; i <= 120; ++i) {
        Sparse(photos / ("IMG_" + std::to_string(1000 + i) + ".JPG"), 40000 + next() % 120000);
        if (i % 30 == 0)
            Sparse(photos / ("IMG_" + std::to_string(1000 + i) + ".xmp"), 2000 + next() % 3000);
    }
    Sparse(photos / "VID_1.MP4", 400000);
    Sparse(photos / "VID_2.MP4", 650000);
    const fs::path out = root_ / "mail-parts";
    std::vector<std::string> args = {"--medium",     "archive-mail", "--group-size", "1M",
                                     "--build-path", out.string(),   "--json",       "--"};
    const std::vector<std::string> items = Glob(photos);
    args.insert(args.end(), items.begin(), items.end());
    ASSERT_EQ(Run(args, root_ / "run.json"), 0) << ReadAll(log_);
    const auto run = nlohmann::json::parse(ReadAll(root_ / "run.json"));
    EXPECT_TRUE(run["not_grouped"].is_null());
    // The folder the recipe names is made, and said.
    EXPECT_NE(ReadAll(log_).find("sortiva-cli: note: made the folder '" + out.string() + "'"),
              std::string::npos)
        << ReadAll(log_);

    // Every photo once, and every archive's mail text within 1 MiB.
    std::map<std::string, std::uint64_t> built;
    std::uint64_t fullest = 0;
    const auto groups = run["groups"].size();
    ASSERT_GE(groups, 8u); // about 12 MB of photos
    for (const auto& group : run["groups"]) {
        const std::string name = "Sortiva." + std::to_string(group["number"].get<int>());
        for (const auto& [path, length] : Files(out / name, out / name))
            EXPECT_TRUE(built.emplace(path, length).second) << path << " built twice";
        const fs::path archive = root_ / (name + ".tar");
        ASSERT_EQ(RunTool({"tar", "-cf", archive.string(), "-C", out.string(), name}, log_), 0)
            << ReadAll(log_);
        // base64 in lines of 76 characters, each ended by CR LF.
        const std::uint64_t bytes = fs::file_size(archive);
        const std::uint64_t text = (bytes + 2) / 3 * 4;
        const std::uint64_t mail = text + 2 * ((text + 75) / 76);
        EXPECT_LE(mail, 1u << 20) << name;
        fullest = std::max(fullest, mail);
        fs::remove(archive);
    }
    EXPECT_EQ(built, Files(photos, photos));
    EXPECT_GE(fullest, (1u << 20) / 100 * 90) << "groups are filled, not merely small";
}

// Six projects of about a gigabyte onto 2 GiB FAT32 sticks; one of them
// holds a 4.5 GiB disk image. With -S only the image is left out (exit
// status 3, named on standard error) and everything else is built once,
// under its path from the project's name on; without -S that whole project
// is left out.
TEST_F(CliJobs, ProjectsOntoFat32SticksLeaveOutOnlyTheFileTooLarge)
{
    const fs::path projects = root_ / "projects";
    for (int p = 1; p <= 6; ++p) {
        const fs::path project = projects / ("proj-" + std::to_string(p));
        fs::create_directories(project / "src");
        for (int f = 1; f <= 8; ++f)
            std::ofstream(project / "src" / ("file-" + std::to_string(f) + ".c"))
                << std::string(static_cast<std::size_t>(100 * f), 'c');
        for (int d = 1; d <= 3; ++d)
            Sparse(project / "data" / ("set-" + std::to_string(d) + ".bin"),
                   static_cast<std::uint64_t>(100 + 90 * d + 30 * p) << 20);
    }
    const fs::path image = projects / "proj-4/vm/disk.img";
    Sparse(image, std::uint64_t{9} << 29); // 4.5 GiB
    std::ofstream(projects / "proj-4/vm/notes.txt") << "how to start it";
    const std::vector<std::string> items = Glob(projects);

    const fs::path out = root_ / "sticks";
    std::vector<std::string> args = {"-S", "-m",         "fat32-32k", "-s", "2G",
                                     "-o", out.string(), "--json",    "--"};
    args.insert(args.end(), items.begin(), items.end());
    ASSERT_EQ(Run(args, root_ / "run.json"), sortiva::kLeftOutStatus) << ReadAll(log_);
    const auto run = nlohmann::json::parse(ReadAll(root_ / "run.json"));
    const std::string said = ReadAll(log_);
    EXPECT_NE(said.find(image.string() + ": a file of 4 GiB or more"), std::string::npos) << said;
    const int notGrouped = run["not_grouped"]["number"];
    for (const auto& item : run["items"])
        EXPECT_EQ(item["group"] == notGrouped, item["path"] == image.string()) << item;
    // Each group fits the stick as the medium counts it.
    const std::uint64_t groupSize = run["group_size"];
    for (const auto& group : run["groups"])
        EXPECT_LE(group["total"].get<std::uint64_t>(), groupSize) << group;

    // Every other file once, under its path from the project's name on.
    std::map<std::string, std::uint64_t> expected = Files(projects, projects);
    expected.erase("proj-4/vm/disk.img");
    std::map<std::string, std::uint64_t> built;
    for (const auto& group : fs::directory_iterator(out))
        for (const auto& [path, length] : Files(group.path(), group.path()))
            EXPECT_TRUE(built.emplace(path, length).second) << path << " built twice";
    EXPECT_EQ(built, expected);

    // Without -S the project holding the image is left out whole.
    std::vector<std::string> whole = {"-m", "fat32-32k", "-s", "2G", "--json", "--"};
    whole.insert(whole.end(), items.begin(), items.end());
    ASSERT_EQ(Run(whole, root_ / "whole.json"), sortiva::kLeftOutStatus) << ReadAll(log_);
    const auto plain = nlohmann::json::parse(ReadAll(root_ / "whole.json"));
    const int left = plain["not_grouped"]["number"];
    for (const auto& item : plain["items"])
        EXPECT_EQ(item["group"] == left, item["path"] == (projects / "proj-4").string()) << item;
}

} // namespace
