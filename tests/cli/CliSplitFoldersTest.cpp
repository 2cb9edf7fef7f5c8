// A home folder with 14 GB of videos onto DVDs in one command: with -S the
// folders that do not fit are taken apart, every file is built once under
// its path from the home folder's name on, and each group's graft list makes
// an image that fits a DVD (xorriso -print-size, which reads no data). The
// large files are sparse, so the tree costs no disk.

#include "RunTool.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using sortiva::testing::ReadAll;
using sortiva::testing::RunTool;

constexpr std::uint64_t DvdSectors = 4700372992 / 2048;
constexpr std::uint64_t GB = 1000 * 1000 * 1000;

class CliSplitFolders : public ::testing::Test {
protected:
    sortiva::testing::TempFolder folder_{"cli-split"};
    const fs::path& root_ = folder_.Path();
    fs::path home_ = root_ / "home";
    fs::path log_ = root_ / "tools.log";

    void Sparse(const fs::path& path, std::uint64_t length)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << "";
        fs::resize_file(path, length);
    }
    void Small(const fs::path& path, std::size_t length)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(length, 'h');
    }

    void SetUp() override
    {
        ASSERT_EQ(RunTool({"xorriso", "-version"}, root_ / "version", log_), 0)
            << "xorriso is missing: scripts/setup installs it";
        for (int i = 1; i <= 7; ++i)
            Sparse(home_ / "Videos" / ("holiday-" + std::to_string(i) + ".mkv"), 2 * GB);
        for (int i = 1; i <= 5; ++i)
            Sparse(home_ / "Videos/2025" / ("clip-" + std::to_string(i) + ".mp4"), GB / 10 * 3);
        Sparse(home_ / "Videos/raw-capture.dv", 5 * GB); // larger than a DVD
        for (int a = 1; a <= 3; ++a)
            for (int t = 1; t <= 10; ++t)
                Sparse(home_ / "Music" / ("album-" + std::to_string(a)) /
                           ("track-" + std::to_string(t) + ".flac"),
                       30 * 1000 * 1000);
        for (int i = 0; i < 40; ++i)
            Small(home_ / "Documents" / ("letter-" + std::to_string(i) + ".txt"), 100 + 37 * i);
        Small(home_ / ".config/app/settings.ini", 64);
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

    int Run(std::vector<std::string> args, const fs::path& out)
    {
        args.insert(args.begin(), SORTIVA_CLI);
        return RunTool(args, out, log_);
    }
};

TEST_F(CliSplitFolders, AHomeFolderOntoDvdsEveryFileOnce)
{
    const fs::path out = root_ / "out";
    const fs::path lists = root_ / "lists";
    fs::create_directories(out);
    ASSERT_EQ(Run({"-S", "-m", "dvd", "-o", out.string(), "-l", lists.string(), "--list-format",
                   "graft", "--", home_.string()},
                  root_ / "listing"),
              3) // the capture is left out
        << ReadAll(log_);
    EXPECT_NE(ReadAll(log_).find("not grouped: " + (home_ / "Videos/raw-capture.dv").string()),
              std::string::npos)
        << ReadAll(log_);

    // Every file once, under its path from "home" on, in one group folder.
    std::map<std::string, std::uint64_t> expected = Files(home_, root_);
    expected.erase("home/Videos/raw-capture.dv");
    std::map<std::string, std::uint64_t> built;
    std::size_t groups = 0;
    for (const auto& group : fs::directory_iterator(out)) {
        ++groups;
        for (const auto& [path, length] : Files(group.path(), group.path()))
            EXPECT_TRUE(built.emplace(path, length).second) << path << " built twice";
    }
    EXPECT_EQ(built, expected);
    EXPECT_TRUE(fs::exists(out / "Sortiva.1/home/Videos"));
    // 14 GB of holidays, 1.5 GB of clips, 0.9 GB of music: 4 DVDs at least.
    EXPECT_GE(groups, 4u);
    EXPECT_LE(groups, 5u);

    // Each list makes an image that fits a DVD, with the pieces where the
    // build put them.
    std::size_t listed = 0;
    for (std::size_t n = 1; n <= groups; ++n) {
        const fs::path list = lists / ("Sortiva." + std::to_string(n) + ".list");
        const std::string text = ReadAll(list);
        listed += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        EXPECT_NE(text.find("/home/"), std::string::npos) << text;
        const fs::path sectors = root_ / "sectors";
        ASSERT_EQ(RunTool({"xorriso", "-as", "mkisofs", "-r", "-J", "-graft-points", "-path-list",
                           list.string(), "-print-size"},
                          sectors, log_),
                  0)
            << ReadAll(log_);
        EXPECT_LE(std::stoull(ReadAll(sectors)), DvdSectors) << list;
    }
    EXPECT_GT(listed, 0u);
}

// The README's lead form, -S -- ~/*: each folder of home is an item, the
// Videos folder larger than a DVD is taken apart, and every file lands under
// its path from that folder's name on (Videos/..., Music/...); hidden
// entries, which the shell's * leaves out, are not grouped.
TEST_F(CliSplitFolders, TheFolderFormKeepsEachFolderOfHome)
{
    const fs::path out = root_ / "dvd";
    std::vector<std::string> args = {"-S", "-m", "dvd", "-o", out.string(), "--"};
    std::vector<std::string> glob;
    for (const auto& entry : fs::directory_iterator(home_))
        if (entry.path().filename().string().front() != '.')
            glob.push_back(entry.path().string());
    std::sort(glob.begin(), glob.end());
    args.insert(args.end(), glob.begin(), glob.end());
    ASSERT_EQ(Run(args, root_ / "listing"), 3) << ReadAll(log_); // the capture is left out
    EXPECT_NE(ReadAll(log_).find("note: made the folder '" + out.string() + "'"), std::string::npos)
        << ReadAll(log_);

    std::map<std::string, std::uint64_t> expected = Files(home_, home_);
    expected.erase("Videos/raw-capture.dv");
    expected.erase(".config/app/settings.ini");
    std::map<std::string, std::uint64_t> built;
    std::size_t groups = 0;
    for (const auto& group : fs::directory_iterator(out)) {
        ++groups;
        for (const auto& [path, length] : Files(group.path(), group.path()))
            EXPECT_TRUE(built.emplace(path, length).second) << path << " built twice";
    }
    EXPECT_EQ(built, expected);
    EXPECT_GE(groups, 4u);
    EXPECT_LE(groups, 5u);
    EXPECT_NE(ReadAll(log_).find("built " + std::to_string(groups) + " group folders in " +
                                 out.string() + " (items copied)"),
              std::string::npos)
        << ReadAll(log_);
}

TEST_F(CliSplitFolders, WithoutTheOptionTheHomeFolderIsOneItemThatFitsNowhere)
{
    const fs::path lists = root_ / "lists";
    ASSERT_EQ(Run({"-m", "dvd", "-l", lists.string(), "--", home_.string()}, root_ / "listing"), 3)
        << ReadAll(log_);
    EXPECT_NE(ReadAll(log_).find("not grouped: " + home_.string() + ":"), std::string::npos)
        << ReadAll(log_);
    EXPECT_FALSE(fs::exists(lists / "Sortiva.1.list"));
}

} // namespace
