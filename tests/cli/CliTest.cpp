#include "CliApp.h"
#include "CliRun.h"
#include "TempFolder.h"
#include "Version.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace sortiva {
namespace {

using testing::Cli;
using testing::CliRun;

TEST(SortivaCli, JsonDescribesTheWholeRun)
{
    const CliRun run =
        Cli({"--items", "-", "--group-size", "100", "--unit", "bytes", "--tolerance", "fixed",
             "--tolerance-size", "20", "--tolerance-unit", "bytes", "--merge", "none", "--json"},
            "50\ta\n45 b\n40\tc d\n35\t e\n2\tf\n1\tg\n150\th\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["group_size"], 100);
    EXPECT_EQ(json["lower_bound"], 80);
    EXPECT_EQ(json["merge_limit"], 0);
    EXPECT_EQ(json["groups"], nlohmann::json::parse(R"([
        {"number": 1, "total": 98, "caption": "1.  98"},
        {"number": 2, "total": 75, "caption": "2.  75"}])"));
    EXPECT_EQ(json["not_grouped"], nlohmann::json::parse(R"({"number": 3, "total": 150})"));
    // The path is everything after the one separator, spaces included.
    EXPECT_EQ(json["items"], nlohmann::json::parse(R"([
        {"path": "a", "size": 50, "group": 1}, {"path": "b", "size": 45, "group": 1},
        {"path": "c d", "size": 40, "group": 2}, {"path": " e", "size": 35, "group": 2},
        {"path": "f", "size": 2, "group": 1}, {"path": "g", "size": 1, "group": 1},
        {"path": "h", "size": 150, "group": 3}])"));
    // The keys come in the documented order.
    EXPECT_LT(run.out.find("\"group_size\""), run.out.find("\"lower_bound\""));
    EXPECT_LT(run.out.find("\"not_grouped\""), run.out.find("\"items\""));
}

TEST(SortivaCli, EmptyTableAndPanelDefaults)
{
    const CliRun empty = Cli({"--group-size", "1.44", "--json"});
    ASSERT_EQ(empty.status, 0) << empty.err;
    const auto json = nlohmann::json::parse(empty.out);
    EXPECT_EQ(json["groups"], nlohmann::json::array());
    EXPECT_TRUE(json["not_grouped"].is_null());
    EXPECT_EQ(json["items"], nlohmann::json::array());
    // Mb, 0.001 tolerance and 0.0001 merging by default.
    EXPECT_EQ(json["group_size"], 1509949);
    EXPECT_EQ(json["lower_bound"], 1509949 - 1509);
    EXPECT_EQ(json["merge_limit"], 150);
}

TEST(SortivaCli, PathsThatAreNotUtf8SurviveByteForByte)
{
    const std::string name = "/data/caf\xe9.txt"; // Latin-1, not UTF-8
    const CliRun run = Cli({"--items", "-", "--group-size", "10", "--unit", "bytes", "--json"},
                           "4 " + name + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto item = nlohmann::json::parse(run.out)["items"][0];
    EXPECT_EQ(item["path_hex"], "2f646174612f636166e92e747874");
    EXPECT_EQ(item["path"], "/data/caf\xef\xbf\xbd.txt");

    const CliRun listing =
        Cli({"--items", "-", "--group-size", "10", "--unit", "bytes"}, "4 " + name + "\n");
    EXPECT_NE(listing.out.find(name), std::string::npos);
}

TEST(SortivaCli, ListingShowsGroupsAndTheirFiles)
{
    const CliRun run = Cli({"--items", "-", "--group-size", "1", "--unit", "Kb", "--merge", "none"},
                           "700 big\n300 small\n2048 huge\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("1.  1000\n    700\tbig\n    300\tsmall\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Not grouped  2 Kb (larger than the group size)\n    2 Kb\thuge\n"),
              std::string::npos)
        << run.out;
}

TEST(SortivaCli, BadInputIsOneLineAndExitStatus2)
{
    const std::string missing =
        (std::filesystem::temp_directory_path() / "sortiva-no-such-file").string();
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--group-size", "1", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--group-size", "1.4.4"}, "--group-size: '1.4.4' is not a number"},
        {{"--group-size", "abc"}, "--group-size: 'abc' is not a number"},
        {{"--group-size", "-3"}, "the group size must not be negative"},
        {{"--group-size", "1", "--unit", "Tb"}, "--unit: unknown unit 'Tb' (bytes, Kb, Mb or Gb)"},
        {{"--group-size", "1", "--tolerance-coef", "x"}, "--tolerance-coef: 'x' is not a number"},
        {{"--group-size", "1", "--merge", "some"},
         "--merge: unknown mode 'some' (proportional, fixed or none)"},
        {{"--group-size", "1", "--time-limit", "1.5"},
         "--time-limit: '1.5' is not a whole number of minutes"},
        {{"--unit", "Mb"}, "--group-size is required"},
        {{"--group-size"}, "--group-size needs a value"},
        {{"--group-size", "1", "--items", missing}, "cannot read the items file '" + missing + "'"},
        {{"--group-size", "1", "--items", "-"}, "items: line 2: does not start with a byte count"},
        // What would otherwise be ignored: the first list, the first folder.
        {{"--group-size", "1", "--items", "-", "--items", missing},
         "--items can be given only once"},
        {{"--group-size", "1", "--build-path", "/", "--build-path=/tmp"},
         "--build-path can be given only once"},
        {{"--group-size", "1", "--build-mode", "move"}, "--build-mode needs --build-path"},
        {{"--version=2"}, "--version takes no value"},
    };
    for (const auto& [args, message] : cases) {
        const CliRun run = Cli(args, "10 a\nten b\n");
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_EQ(run.out, "") << message;
        EXPECT_EQ(run.err, "sortiva-cli: " + message + "\n");
    }
}

TEST(SortivaCli, VersionAndHelp)
{
    const CliRun version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("sortiva-cli ") + kVersion + "\n");
    const CliRun help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status: 0 done; 1 something was not built"), std::string::npos);
}

// A stream that takes nothing, as standard output on a full disk.
class FullDevice : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize) override
    {
        errno = ENOSPC;
        return 0;
    }
    int_type overflow(int_type) override
    {
        errno = ENOSPC;
        return traits_type::eof();
    }
};

TEST(SortivaCli, OutputThatCannotBeWrittenIsAFailure)
{
    const std::vector<std::string> cases[] = {
        {"--group-size", "1", "--items", "-"},
        {"--group-size", "1", "--items", "-", "--json"},
        {"--help"},
    };
    for (const auto& args : cases) {
        std::istringstream in("10 a\n20 b\n");
        FullDevice full;
        std::ostream out(&full);
        std::ostringstream err;
        EXPECT_EQ(RunCli(args, in, out, err), 1) << args.back();
        EXPECT_EQ(err.str(),
                  "sortiva-cli: the output could not be written: No space left on device\n");
    }
}

} // namespace
} // namespace sortiva

namespace sortiva {
namespace {

class CliBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root_ / "out");
        std::filesystem::create_directories(root_ / "in/photos");
        std::ofstream(root_ / "in/photos/a.jpg") << std::string(600, 'a');
        std::ofstream(root_ / "in/b.txt") << std::string(300, 'b');
        std::ofstream(root_ / "in/c.bin") << std::string(900, 'c');
    }
    std::string P(const char* name) const { return (root_ / name).string(); }
    testing::TempFolder folder_{"cli-build"};
    const std::filesystem::path& root_ = folder_.Path();
};

TEST_F(CliBuild, BuildsThroughTheSameCodeAsTheWindow)
{
    const CliRun run =
        Cli({"--group-size", "1", "--unit", "Kb", "--merge", "none", "--tolerance", "none",
             "--build-path", P("out"), "--json", P("in/photos"), P("in/b.txt"), P("in/c.bin")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["build"]["problems"], nlohmann::json::array());
    EXPECT_EQ(json["build"]["folders"].size(), 2u);
    // 900 alone; 600 + 300 together.
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/Sortiva.1/c.bin"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/Sortiva.2/photos/a.jpg"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/Sortiva.2/b.txt"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "in/b.txt"));

    const CliRun move = Cli({"--group-size", "1", "--unit", "Kb", "--build-mode", "move",
                             "--build-path", P("out") + "/", P("in/b.txt")});
    ASSERT_EQ(move.status, 0) << move.err;
    EXPECT_FALSE(std::filesystem::exists(root_ / "in/b.txt"));
}

// Bad input stops everything before the first item is touched: each of these
// would move in/b.txt had the front gone on.
TEST_F(CliBuild, BadInputBuildsNothing)
{
    using namespace std::string_literals;
    const std::string b = P("in/b.txt");
    const std::string list = P("list");
    std::ofstream(list) << "300 " << b << "\n";
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string message;
    } cases[] = {
        // Cut at the NUL, the second line would name in/b.txt.
        {{"--items", "-"},
         "300 " + b + "\n300 " + b + "\0.bak\n"s,
         "items: line 2: the path holds a NUL byte"},
        {{"--items", "-"},
         "300 " + b + "\n1 " + std::string(70000, 'x') + "\n",
         "items: line 2: longer than 64 KiB"},
        {{"--items", "-"},
         "300.5 " + b + "\n",
         "items: line 1: the size must be a whole number of bytes"},
        {{"--items", list, "--items", "-"}, "", "--items can be given only once"},
        {{"--items", list, "--build-path", P("in")}, "", "--build-path can be given only once"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--group-size", "1",    "--unit",       "Kb",
                                         "--build-mode", "move", "--build-path", P("out")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = Cli(args, c.input);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_EQ(run.err, "sortiva-cli: " + c.message + "\n");
        EXPECT_TRUE(std::filesystem::is_empty(root_ / "out")) << c.message;
        EXPECT_TRUE(std::filesystem::exists(b)) << c.message;
    }
    // A build mode without a folder to build in is refused too, not ignored.
    const CliRun alone =
        Cli({"--group-size", "1", "--unit", "Kb", "--build-mode", "move", "--items", list});
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.out, "");
    EXPECT_TRUE(std::filesystem::exists(b));
}

// A list written on Windows: with the CR kept, no path would name a file.
TEST_F(CliBuild, CrLfListsBuildTheNamedFiles)
{
    const CliRun run = Cli({"--group-size", "1", "--unit", "Kb", "--merge", "none", "--items", "-",
                            "--build-path", P("out")},
                           "300 " + P("in/b.txt") + "\r\n600\t" + P("in/photos") + "\r\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/Sortiva.1/b.txt"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/Sortiva.1/photos/a.jpg"));
}

TEST_F(CliBuild, FailuresAreNotSuccess)
{
    const CliRun missing =
        Cli({"--group-size", "1", "--unit", "Kb", "--build-path", P("nowhere"), P("in/b.txt")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "sortiva-cli: --build-path: '" + P("nowhere") + "' is not an existing folder\n");

    const CliRun mode = Cli({"--group-size", "1", "--build-mode", "link"});
    EXPECT_EQ(mode.status, 2);

    // A listed item that vanished before the build: reported, exit status 1.
    const CliRun vanished =
        Cli({"--group-size", "1", "--unit", "Kb", "--items", "-", "--build-path", P("out")},
            "10 " + P("in/gone.txt") + "\n");
    EXPECT_EQ(vanished.status, 1);
    EXPECT_NE(vanished.err.find("group 1: " + P("in/gone.txt")), std::string::npos) << vanished.err;
}

} // namespace
} // namespace sortiva
