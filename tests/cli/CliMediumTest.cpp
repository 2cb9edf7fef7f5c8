// The headless front with a medium and with lists for the writing tools.

#include "CliRun.h"
#include "TempFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace sortiva {
namespace {

using testing::Cli;
using testing::CliRun;
namespace fs = std::filesystem;

TEST(CliMedium, BadMediumOptionsAreOneLineAndExitStatus2)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--medium", "cd800"}, "--medium: unknown medium 'cd800' (--medium list shows them)"},
        {{"--medium", "CD700"}, "--medium: unknown medium 'CD700' (--medium list shows them)"},
        {{"--medium", "cd700", "--medium", "dvd"}, "--medium can be given only once"},
        {{"--medium", "none"}, "--group-size is required"},
        {{"--block-size", "2048"}, "--group-size is required"},
        {{"--medium", "cd700", "--block-size", "2k"},
         "--block-size: '2k' is not a whole number of bytes"},
        {{"--medium", "cd700", "--block-size", "-1"},
         "--block-size: '-1' is not a whole number of bytes"},
        {{"--medium", "cd700", "--entry-overhead", "1.5"},
         "--entry-overhead: '1.5' is not a whole number of bytes"},
        {{"--medium", "cd700", "--reserve", ""}, "--reserve: '' is not a whole number of bytes"},
        {{"--medium", "cd700", "--reserve", "99999999999999999999"},
         "--reserve: '99999999999999999999' is not a whole number of bytes"},
        {{"--medium", "cd700", "--block-size", "0"},
         "medium: the allocation unit must be at least 1 byte"},
        // The disc's 442368 bytes of its own leave nothing of 100 Kb.
        {{"--medium", "cd700", "--group-size", "100", "--unit", "Kb"},
         "medium: the medium keeps 442368 bytes for itself, which leaves no room in 102400 bytes"},
        {{"--group-size", "1", "--unit", "Kb", "--reserve", "1024"},
         "medium: the medium keeps 1024 bytes for itself, which leaves no room in 1024 bytes"},
        {{"--medium", "cd700", "--list-format", "graft"}, "--list-format needs --lists"},
        {{"--medium", "cd700", "--lists", "/", "--list-format", "iso"},
         "--list-format: unknown format 'iso' (plain, nul or graft)"},
        {{"--medium", "cd700", "--lists", "/", "--lists", "/tmp"},
         "--lists can be given only once"},
        {{"--medium", "cd700", "--lists", "/", "--build-path", "/tmp", "--build-mode", "move"},
         "--lists cannot be combined with --build-mode move"},
        {{"--medium", "cd700", "--lists", "/no/such/folder"},
         "--lists: cannot make '/no/such/folder': No such file or directory (the folder it goes "
         "in must exist)"},
    };
    for (const auto& [args, message] : cases) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--items", "-"});
        const CliRun run = Cli(all, "10 a\n");
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_EQ(run.out, "") << message;
        // Misused options are followed by a hint at --help.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), "sortiva-cli: " + message + "\n");
    }
}

TEST(CliMedium, ListShowsEveryPresetWithItsFigures)
{
    const CliRun run = Cli({"--medium", "list"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"diskette", "cd650", "cd700", "dvd", "dvd-dl", "bd25", "bd50",
                             "fat32-4k", "fat32-32k", "exfat-256k"})
        EXPECT_NE(("\n" + run.out).find(std::string("\n") + name + "\t"), std::string::npos)
            << name;
    EXPECT_EQ(run.out.rfind("diskette\t", 0), 0u);
    EXPECT_NE(run.out.find("cd700\tCD-R 700 MB (80 min)\n    capacity 736970752 bytes (702.8 Mb), "
                           "block 2048 bytes"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("group size 736528384 bytes"), std::string::npos);
}

// The group size each way of naming a medium gives, and the capacity it keeps.
TEST(CliMedium, GroupSizeIsTheCapacityLessTheReserve)
{
    const struct {
        std::vector<std::string> args;
        std::uint64_t capacity, groupSize;
    } cases[] = {
        {{"--medium", "cd700"}, 736970752, 736970752 - 442368},
        // Another size of the same kind: the disc keeps its 442368 bytes.
        {{"--medium", "cd700", "--group-size", "20", "--unit", "Mb"}, 20971520, 20971520 - 442368},
        {{"--medium", "cd700", "--reserve", "0"}, 736970752, 736970752},
        // FAT32's tables grow with the capacity: 64 bits per 32 KiB cluster
        // of 1 GiB are 256 KiB; the fixed part and two clusters besides.
        {{"--medium", "fat32-32k", "--group-size", "1", "--unit", "Gb"},
         1073741824,
         1073741824 - 262144 - (32 * 512 + 2 * 512 + 16 + 4194304) - 2 * 32768},
        {{"--medium", "fat32-32k", "--group-size", "1", "--unit", "Gb", "--reserve", "0"},
         1073741824,
         1073741824 - 262144 - 2 * 32768},
        // Figures of one's own start from no overhead.
        {{"--group-size", "1000", "--unit", "bytes", "--reserve", "100"}, 1000, 900},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const CliRun run = Cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto json = nlohmann::json::parse(run.out);
        EXPECT_EQ(json["group_size"], c.groupSize) << c.args.back();
        EXPECT_EQ(json["medium"]["capacity"], c.capacity) << c.args.back();
    }
    // --medium none is no medium: the JSON is what it always was.
    const CliRun none = Cli({"--medium", "none", "--group-size", "20", "--json"});
    const CliRun plain = Cli({"--group-size", "20", "--json"});
    EXPECT_EQ(none.out, plain.out);
    EXPECT_EQ(plain.out.find("medium"), std::string::npos);
}

// A listed line is rounded as one file named by its last component; its
// plain length stays beside it.
TEST(CliMedium, ListedLinesAreRoundedAsOneFile)
{
    const struct {
        std::vector<std::string> medium;
        std::string line;
        std::uint64_t size;
    } cases[] = {
        // Disc: 2048-byte blocks, 190 bytes an entry and 7 per 2 bytes of name.
        {{"--medium", "cd700"}, "1 /x/a", 2048 + 190 + 7},
        {{"--medium", "cd700"}, "2048 /x/a", 2048 + 190 + 7},
        {{"--medium", "cd700"}, "2049 /x/abc", 4096 + 190 + 14},
        {{"--medium", "cd700"}, "0 /x/empty.txt", 190 + 5 * 7},
        // FAT: 32 bytes and 32 per 13 bytes of name.
        {{"--medium", "fat32-4k"}, "4097 /x/" + std::string(14, 'n'), 8192 + 32 + 64},
        {{"--block-size", "4096"}, "1 a", 4096},
        {{"--block-size", "4096", "--entry-overhead", "100"}, "4097 a", 8192 + 100},
        {{"--medium", "cd700", "--block-size", "1", "--entry-overhead", "0"}, "10 /x/ab", 10 + 7},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.medium;
        args.insert(args.end(), {"--group-size", "1", "--unit", "Gb", "--items", "-", "--json"});
        const CliRun run = Cli(args, c.line + "\n");
        ASSERT_EQ(run.status, 0) << run.err;
        const auto item = nlohmann::json::parse(run.out)["items"][0];
        EXPECT_EQ(item["size"], c.size) << c.line;
        EXPECT_EQ(item["length"], std::stoull(c.line)) << c.line;
    }
}

// With --keep-paths-from a listed item stands in the group's root under the
// first folder of its kept path: a diskette's 224 root entries are filled
// by those folders, each once per group, not by the items' own names.
TEST(CliMedium, KeptPathsFillTheRootByTheirFirstFolders)
{
    const auto lines = [](const char* format, int count) {
        std::string text;
        for (int i = 1; i <= count; ++i) {
            char path[80];
            std::snprintf(path, sizeof path, format, i);
            text += "100 " + std::string(path) + "\n";
        }
        return text;
    };
    const struct {
        const char* what;
        std::string lines;
        bool keep;
        std::size_t groups;
    } cases[] = {
        // 4 entries a folder: 100 folders need two roots, though their
        // files' names ("A") take 1 entry each.
        {"long folders", lines("/in/a-long-folder-name-number-%03d/A", 100), true, 2},
        {"long folders, whole items", lines("/in/a-long-folder-name-number-%03d/A", 100), false, 1},
        // 300 files of one folder take its 2 entries.
        {"one folder", lines("/in/Videos/F%03d.TXT", 300), true, 1},
        {"one folder, whole items", lines("/in/Videos/F%03d.TXT", 300), false, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--medium", "diskette", "--items", "-", "--json"};
        if (c.keep)
            args.insert(args.end(), {"--keep-paths-from", "/in"});
        const CliRun run = Cli(args, c.lines);
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
        const auto json = nlohmann::json::parse(run.out);
        EXPECT_EQ(json["groups"].size(), c.groups) << c.what;
        EXPECT_TRUE(json["not_grouped"].is_null()) << c.what;
    }
}

// Kept paths put folders in the group: names clash, or cannot be stored,
// folder by folder, not by the items' last names.
TEST(CliMedium, KeptPathsAreCheckedFolderByFolder)
{
    const struct {
        const char* what;
        const char* lines;
        std::vector<std::pair<std::string, std::string>> problems; // path, start of what
    } cases[] = {
        {"folders that differ in case",
         "10 /in/A/x\n10 /in/a/y\n",
         {{"/in/a/y", "differs only in case from 'A' in the same group"}}},
        {"names in different folders", "10 /in/Music/README\n10 /in/Videos/readme\n", {}},
        {"names in one kept folder",
         "10 /in/Videos/x\n10 /in/Videos/X\n",
         {{"/in/Videos/X", "differs only in case from 'Videos/x' in the same group"}}},
        {"a folder FAT cannot name, said once",
         "10 /in/a:b/z\n10 /in/a:b/w\n",
         {{"/in/a:b", "the name holds ':'"}}},
    };
    for (const auto& c : cases) {
        const CliRun run =
            Cli({"--medium", "fat32-4k", "--items", "-", "--json", "--keep-paths-from", "/in"},
                c.lines);
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
        const auto problems = nlohmann::json::parse(run.out)["medium_problems"];
        ASSERT_EQ(problems.size(), c.problems.size()) << c.what << ": " << problems;
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_EQ(problems[i]["path"], c.problems[i].first) << c.what;
            EXPECT_EQ(problems[i]["what"].get<std::string>().rfind(c.problems[i].second, 0), 0u)
                << c.what << ": " << problems[i];
        }
    }
}

class CliMediumFiles : public ::testing::Test {
protected:
    testing::TempFolder folder_{"cli-medium"};
    const fs::path& root_ = folder_.Path();
    std::string P(const std::string& name) const { return (root_ / name).string(); }
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(CliMediumFiles, PathsAreMeasuredOnTheMedium)
{
    fs::create_directories(root_ / "d");
    std::ofstream(root_ / "d/x") << "1";
    std::ofstream(root_ / "d/y") << "22";
    std::ofstream(root_ / "f") << std::string(1001, 'f');
    const CliRun run = Cli({"--group-size", "1", "--unit", "Mb", "--block-size", "1000",
                            "--entry-overhead", "10", "--json", P("d"), P("f")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto items = nlohmann::json::parse(run.out)["items"];
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items) {
        if (item["path"] == P("d")) {
            // Two files of one block and an entry each, the folder's entry.
            EXPECT_EQ(item["size"], 2 * 1010 + 10);
            EXPECT_EQ(item["length"], 3);
        } else {
            EXPECT_EQ(item["size"], 2000 + 10);
            EXPECT_EQ(item["length"], 1001);
        }
    }
}

TEST_F(CliMediumFiles, FilesTooLargeForTheMediumAreNotGrouped)
{
    const std::string lines = "4294967295 /x/fits\n4294967296 /x/too-large\n";
    const CliRun fat = Cli({"--medium", "fat32-32k", "--items", "-"}, lines);
    EXPECT_EQ(fat.status, kLeftOutStatus);
    EXPECT_EQ(fat.err, "sortiva-cli: warning: /x/too-large: a file of 4 GiB or more, which the "
                       "medium cannot hold: not grouped\n");
    // Though smaller than the group, it is in no group; the file beside it is.
    const auto json =
        nlohmann::json::parse(Cli({"--medium", "fat32-32k", "--items", "-", "--json"}, lines).out);
    const int notGrouped = json["not_grouped"]["number"];
    for (const auto& item : json["items"])
        EXPECT_EQ(item["group"] == notGrouped, item["path"] == "/x/too-large") << item;
    ASSERT_EQ(json["medium_problems"].size(), 1u);
    EXPECT_EQ(json["medium_problems"][0]["path"], "/x/too-large");
    // The same list from a file, whose paths are read back after the run.
    std::ofstream(root_ / "list") << lines;
    const CliRun file = Cli({"--medium", "diskette", "--items", P("list")});
    // Then both are named as not grouped: no diskette holds them.
    EXPECT_EQ(file.err.substr(0, fat.err.size()), fat.err);
    const CliRun exfat = Cli({"--medium", "exfat-32k", "--items", "-"}, lines);
    EXPECT_EQ(exfat.err, "");
}

TEST_F(CliMediumFiles, ListsInEachFormat)
{
    // 600 and 300 fill one group of 1 Kb, 900 the other; a name holding '='
    // and '\' is escaped in a graft list.
    const std::string lines = "600 /d/x=y\n300 /d/p\\q\n900 /e/big\n2000 /e/huge\n";
    const struct {
        const char* format;
        std::string first, second;
    } cases[] = {
        {"plain", "/e/big\n", "/d/x=y\n/d/p\\q\n"},
        {"nul", std::string("/e/big\0", 7), std::string("/d/x=y\0/d/p\\q\0", 14)},
        {"graft", "/big=/e/big\n", "/x\\=y=/d/x\\=y\n/p\\\\q=/d/p\\\\q\n"},
    };
    for (const auto& c : cases) {
        const fs::path lists = root_ / c.format;
        fs::create_directories(lists);
        const CliRun run =
            Cli({"--group-size", "1", "--unit", "Kb", "--merge", "none", "--tolerance", "none",
                 "--items", "-", "--lists", lists.string(), "--list-format", c.format, "--json"},
                lines);
        ASSERT_EQ(run.status, kLeftOutStatus) << run.err; // huge is not grouped
        EXPECT_EQ(Read(lists / "Sortiva.1.list"), c.first) << c.format;
        EXPECT_EQ(Read(lists / "Sortiva.2.list"), c.second) << c.format;
        // No list for what is not grouped.
        EXPECT_FALSE(fs::exists(lists / "Sortiva.3.list")) << c.format;
        const auto json = nlohmann::json::parse(run.out);
        EXPECT_EQ(json["lists"]["written"].size(), 2u) << c.format;
        EXPECT_EQ(json["lists"]["problems"], nlohmann::json::array());
    }
    // Plain is the default.
    fs::create_directories(root_ / "default");
    ASSERT_EQ(Cli({"--group-size", "1", "--unit", "Kb", "--merge", "none", "--tolerance", "none",
                   "--items", "-", "--lists", P("default")},
                  lines)
                  .status,
              kLeftOutStatus);
    EXPECT_EQ(Read(root_ / "default/Sortiva.1.list"), "/e/big\n");
}

TEST_F(CliMediumFiles, AListProblemIsExitStatus1AndWritesNothing)
{
    // A graft line longer than xorriso reads would name another file.
    const std::string longPath = "/" + std::string(5000, 'l');
    const CliRun run = Cli({"--group-size", "1", "--unit", "Mb", "--items", "-", "--lists", P(""),
                            "--list-format", "graft"},
                           "10 /a/short\n10 " + longPath + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("sortiva-cli: list of group 1: " + longPath + ": ", 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(root_ / "Sortiva.1.list"));
    // The listing is still printed.
    EXPECT_NE(run.out.find("/a/short"), std::string::npos);
}

// Listed items are known by their paths only: their names are checked as
// text, and the diskette's root limits how many a group takes.
TEST_F(CliMediumFiles, ListedItemsKeepFatRules)
{
    std::string lines;
    for (int i = 1; i <= 225; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "100 /x/F%03d.TXT\n", i);
        lines += line;
    }
    const auto disk =
        nlohmann::json::parse(Cli({"--medium", "diskette", "--items", "-", "--json"}, lines).out);
    ASSERT_EQ(disk["groups"].size(), 2u);
    std::map<int, int> members;
    for (const auto& item : disk["items"])
        ++members[item["group"].get<int>()];
    for (const auto& [group, count] : members)
        EXPECT_LE(count, 224) << "group " << group;
    EXPECT_TRUE(disk["medium_problems"].empty());

    const CliRun names = Cli({"--medium", "fat32-4k", "--items", "-", "--json"},
                             "10 /x/a:b\n10 /x/ok\n10 /y/OK\n10 /y/ok\n");
    ASSERT_EQ(names.status, 0) << names.err;
    const auto problems = nlohmann::json::parse(names.out)["medium_problems"];
    ASSERT_EQ(problems.size(), 2u) << problems;
    EXPECT_EQ(problems[0]["path"], "/x/a:b");
    EXPECT_EQ(problems[0]["what"], "the name holds ':', which FAT and exFAT cannot store");
    EXPECT_EQ(problems[1]["path"], "/y/OK");
    EXPECT_NE(names.err.find("group 1: /y/OK: differs only in case from 'ok'"), std::string::npos)
        << names.err;
}

} // namespace
} // namespace sortiva
