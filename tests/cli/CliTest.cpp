/*
 * Runs the command-line front in-process with argument lists and input text, and checks exit
 * status, standard output and standard error together. Most tests go through Cli, which returns
 * the three as one CliRun; the write-failure test calls RunCli itself because it needs an output
 * stream of its own. Expected messages are mostly compared whole, so a change of wording in the
 * front has to be made here too. The CliBuild tests work on real files in a temporary folder and
 * also check what is on disk after each run, since a refused run must leave sources and target as
 * they were.
 */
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

// The limits follow from the options: 100 less the fixed tolerance of 20 gives a lower bound of
// 80, and no merging gives a merge limit of 0. Group 1 is 50 + 45 + 2 + 1 = 98, group 2 is 40 + 35
// = 75, and the 150 bytes of h fit in no group of 100.
TEST(SortivaCli, JsonDescribesTheWholeRun)
{
    // The input mixes tabs and spaces as separators on purpose. In "35\t e" the tab is the
    // separator, so the space after it belongs to the path and must come back as " e".
    const CliRun run =
        Cli({"--items", "-", "--group-size", "100", "--unit", "bytes", "--tolerance", "fixed",
             "--tolerance-size", "20", "--tolerance-unit", "bytes", "--merge", "none", "--json"},
            "50\ta\n45 b\n40\tc d\n35\t e\n2\tf\n1\tg\n150\th\n");
    // What is left out is said where a script's user sees it, and in the
    // exit status.
    ASSERT_EQ(run.status, kLeftOutStatus) << run.err;
    // With --json the notice about h still goes to standard error, so standard output stays a
    // single document that parses.
    EXPECT_EQ(run.err,
              "sortiva-cli: not grouped: h: 150 bytes, more than the group size, 100 bytes\n");
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["group_size"], 100);
    EXPECT_EQ(json["lower_bound"], 80);
    EXPECT_EQ(json["merge_limit"], 0);
    EXPECT_EQ(json["groups"], nlohmann::json::parse(R"([
        {"number": 1, "total": 98, "caption": "1.  98"},
        {"number": 2, "total": 75, "caption": "2.  75"}])"));
    // What is left out takes the number after the last group, here 3, and the items list uses the
    // same number to mark h.
    EXPECT_EQ(json["not_grouped"], nlohmann::json::parse(R"({"number": 3, "total": 150})"));
    // The path is everything after the one separator, spaces included.
    EXPECT_EQ(json["items"], nlohmann::json::parse(R"([
        {"path": "a", "size": 50, "group": 1}, {"path": "b", "size": 45, "group": 1},
        {"path": "c d", "size": 40, "group": 2}, {"path": " e", "size": 35, "group": 2},
        {"path": "f", "size": 2, "group": 1}, {"path": "g", "size": 1, "group": 1},
        {"path": "h", "size": 150, "group": 3}])"));
    // The keys come in the documented order.
    EXPECT_LT(run.out.find("\"group_size\""), run.out.find("\"lower_bound\""));
    // Order is checked on the raw text because nlohmann::json keeps object keys sorted, so the
    // parsed value no longer shows how they were written.
    EXPECT_LT(run.out.find("\"not_grouped\""), run.out.find("\"items\""));
}

// No items at all is a successful run: the lists are empty arrays and not_grouped is null, so a
// script finds the same keys as in a full run.
TEST(SortivaCli, EmptyTableAndPanelDefaults)
{
    const CliRun empty = Cli({"--group-size", "1.44", "--unit", "Mb", "--json"});
    ASSERT_EQ(empty.status, 0) << empty.err;
    const auto json = nlohmann::json::parse(empty.out);
    EXPECT_EQ(json["groups"], nlohmann::json::array());
    EXPECT_TRUE(json["not_grouped"].is_null());
    EXPECT_EQ(json["items"], nlohmann::json::array());
    // Mb, 0.001 tolerance and 0.0001 merging by default.
    EXPECT_EQ(json["group_size"], 1509949);
    // Fractions of a byte are dropped, not rounded. 1.44 * 1048576 = 1509949.44 gives 1509949; a
    // thousandth of that is 1509.9, so the tolerance is 1509; a ten-thousandth is 150.99, so the
    // merge limit is 150.
    EXPECT_EQ(json["lower_bound"], 1509949 - 1509);
    EXPECT_EQ(json["merge_limit"], 150);
}

TEST(SortivaCli, PathsThatAreNotUtf8SurviveByteForByte)
{
    // The escape ends at the dot, which is no hex digit. A letter from a to f placed right after
    // \xe9 would be read as part of the escape.
    const std::string name = "/data/caf\xe9.txt"; // Latin-1, not UTF-8
    const CliRun run = Cli({"--items", "-", "--group-size", "10", "--unit", "bytes", "--json"},
                           "4 " + name + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto item = nlohmann::json::parse(run.out)["items"][0];
    // The hex form covers the whole path, not just the odd byte: 2f is the leading slash and e9
    // the byte that is not UTF-8.
    EXPECT_EQ(item["path_hex"], "2f646174612f636166e92e747874");
    // JSON text must be UTF-8, so the readable form carries U+FFFD (ef bf bd) in place of e9. That
    // loses the byte, which is why path_hex has to stand beside it.
    EXPECT_EQ(item["path"], "/data/caf\xef\xbf\xbd.txt");

    const CliRun listing =
        Cli({"--items", "-", "--group-size", "10", "--unit", "bytes"}, "4 " + name + "\n");
    // The plain listing has no such limit on its bytes, so the name is expected there unchanged.
    EXPECT_NE(listing.out.find(name), std::string::npos);
}

// One Kb is 1024 bytes, so 700 + 300 = 1000 fits in one group while 2048 cannot fit in any. The
// status therefore reports left-out items although a group was formed.
TEST(SortivaCli, ListingShowsGroupsAndTheirFiles)
{
    const CliRun run = Cli({"--items", "-", "--group-size", "1", "--unit", "Kb", "--merge", "none"},
                           "700 big\n300 small\n2048 huge\n");
    ASSERT_EQ(run.status, kLeftOutStatus) << run.err;
    EXPECT_NE(run.out.find("1.  1000\n    700\tbig\n    300\tsmall\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Not grouped  2 Kb (larger than the group size)\n    2 Kb\thuge\n"),
              std::string::npos)
        << run.out;
}

// Options misused get a hint at --help after their one line; a bad value
// is said alone, as GNU programs do.
constexpr const char* kTry = "Try 'sortiva-cli --help' for more information.\n";

// The same text is refused differently with and without --unit. With it, '1.4.4' must be a plain
// number and fails as a whole; without it, 1.4 is read as the number and the remaining '.4' as its
// unit.
TEST(SortivaCli, BadInputIsOneLineAndExitStatus2)
{
    // The path must not exist for its case to work, so nothing may create a file of this name in
    // the temporary folder.
    const std::string missing =
        (std::filesystem::temp_directory_path() / "sortiva-no-such-file").string();
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--group-size", "1.4.4", "--unit", "Mb"}, "--group-size: '1.4.4' is not a number"},
        {{"--group-size", "abc", "--unit", "Mb"}, "--group-size: 'abc' is not a number"},
        {{"--group-size", "-3", "--unit", "Mb"}, "the group size must not be negative"},
        {{"--group-size", "1.4.4"},
         "--group-size: '1.4.4' has an unknown unit '.4': write K M G T P E, KiB MiB GiB TiB "
         "PiB EiB or Kb Mb Gb Tb (powers of 1024), KB MB GB TB PB EB (powers of 1000)"},
        {{"--group-size", "abc"},
         "--group-size: 'abc' is not a size (a number of bytes, or one with a unit: 700M, 4.7GB, "
         "650MiB)"},
        {{"--group-size", "-3"}, "--group-size: '-3' is negative"},
        {{"-s", "1.44"},
         "--group-size: '1.44' is a fraction of a byte: give a unit (1.44M, 1.44MB)"},
        {{"-s", "700M", "--unit", "Mb"},
         "--group-size: '700M' has a unit of its own; --unit is for a plain number"},
        {{"--group-size", "1", "--unit", "Tb"}, "--unit: unknown unit 'Tb' (bytes, Kb, Mb or Gb)"},
        {{"--group-size", "1", "--tolerance-coef", "x"}, "--tolerance-coef: 'x' is not a number"},
        {{"--group-size", "1", "--merge", "some"},
         "--merge: unknown mode 'some' (proportional, fixed or none)"},
        {{"--group-size", "1", "--time-limit", "1.5"},
         "--time-limit: '1.5' is not a whole number of minutes"},
        {{"--group-size", "1", "--items", missing}, "cannot read the items file '" + missing + "'"},
        {{"--group-size", "1", "--items", "-"},
         "items: line 2: does not start with a byte count"
         "; --items expects one item a line: SIZE<TAB>PATH, as find -printf '%s\\t%p\\n' and du "
         "-sb write it"},

    };
    for (const auto& [args, message] : cases) {
        const CliRun run = Cli(args, "10 a\nten b\n");
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_EQ(run.out, "") << message;
        // Comparing the whole text also proves that no hint at --help follows the message.
        EXPECT_EQ(run.err, "sortiva-cli: " + message + "\n");
    }
}

TEST(SortivaCli, MisusedOptionsPointAtHelp)
{
    // A lone -s or -0 at the end lacks its value and is named as it was typed. In the cluster -jx
    // only the unknown letter is named. Repeats are counted across spellings, so -0 after --items
    // is a second list and -o/tmp a second build path, and the message uses the long name.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--group-size", "1", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--group-size", "1", "--keep-paths-from", "/home", "/home/a"},
         "--keep-paths-from needs --items or --items0"},
        {{"-s", "1", "-x"}, "unknown option '-x'"},
        {{"-s1", "-jx"}, "unknown option '-x'"},
        {{"--unit", "Mb"}, "--group-size is required"},
        {{"--group-size"}, "--group-size needs a value"},
        {{"-j", "-s"}, "-s needs a value"},
        {{"-s", "1", "-0"}, "-0 needs a value"},
        // What would otherwise be ignored: the first list, the first folder.
        {{"--group-size", "1", "--items", "-", "--items", "x"}, "--items can be given only once"},
        {{"--group-size", "1", "--items", "-", "-0", "x"}, "--items can be given only once"},
        {{"--group-size", "1", "--build-path", "/", "-o/tmp"},
         "--build-path can be given only once"},
        {{"--group-size", "1", "--build-mode", "move"}, "--build-mode needs --build-path"},
        {{"-s", "1", "-qv"}, "--quiet and --verbose ask for opposite things"},
        {{"--version=2"}, "--version takes no value"},
        {{"--json=yes", "-s", "1"}, "--json takes no value"},
    };
    for (const auto& [args, message] : cases) {
        const CliRun run = Cli(args, "10 a\n");
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_EQ(run.out, "") << message;
        // Unlike the bad values above, each of these must end with the hint, directly after the
        // one line of the message.
        EXPECT_EQ(run.err, "sortiva-cli: " + message + "\n" + kTry);
    }
}

// Each short form against its long one: the same run, the same output.
TEST(SortivaCli, ShortOptionsMeanTheirLongOnes)
{
    // The sizes add up to 1700 bytes, more than one group of 1K, but none is over 1024 alone. So
    // nothing is left out and the status stays 0.
    const std::string list = "600 a\n400 b\n700 c\n";
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"-s", "1K", "-j"}, {"--group-size", "1K", "--json"}},
        {{"-s1K", "-j"}, {"--group-size=1K", "--json"}},
        {{"-js", "1K"}, {"--json", "--group-size", "1K"}},
        {{"-m", "diskette", "-j"}, {"--medium", "diskette", "--json"}},
        {{"-mdiskette", "-qj"}, {"--medium=diskette", "--quiet", "--json"}},
        {{"-s", "1K", "-jv"}, {"--group-size", "1K", "--json", "--verbose"}},
    };
    for (const auto& [shortForm, longForm] : cases) {
        std::vector<std::string> a = shortForm;
        std::vector<std::string> b = longForm;
        // The list option goes in front so that the forms under test stay together and in their
        // order, as in -js followed by its value 1K.
        a.insert(a.begin(), {"--items", "-"});
        b.insert(b.begin(), {"--items", "-"});
        const CliRun first = Cli(a, list);
        const CliRun second = Cli(b, list);
        EXPECT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(first.out, second.out) << shortForm[0];
        // Equal outputs alone would also hold for two empty ones; this makes sure that a real
        // result with at least one group was compared.
        EXPECT_NE(first.out.find("\"groups\":[{"), std::string::npos) << first.out;
    }
    // -h and -V end at once, whatever else is given.
    EXPECT_EQ(Cli({"-h"}).out, Cli({"--help"}).out);
    // The -s 1 before -V shows that other options do not get in the way of the version.
    EXPECT_EQ(Cli({"-s", "1", "-V"}).out, Cli({"--version"}).out);
}

// The coreutils reading of a size against the panel's with --unit: each pair
// gives the same group size.
TEST(SortivaCli, GroupSizesAsTheShellWritesThem)
{
    // The spelling decides the factor: 700M and 650MiB count in powers of 1024, 4.7GB and 1.44MB
    // in powers of 1000. 4.7GiB is 5046586572.8 bytes and is cut to 5046586572. The comma in 1,5
    // is a decimal point, so 1.5 * 1024 = 1536. --unit may stand before or after the size.
    const struct {
        std::vector<std::string> args;
        std::uint64_t bytes;
    } cases[] = {
        {{"-s", "700M"}, 700ull << 20},
        {{"-s", "700", "--unit", "Mb"}, 700ull << 20},
        {{"--unit", "Mb", "-s", "700"}, 700ull << 20},
        {{"-s", "4.7GB"}, 4700000000},
        {{"-s", "4.7GiB"}, 5046586572},
        {{"-s", "1.44MB"}, 1440000},
        {{"-s", "650MiB"}, 650ull << 20},
        {{"-s", "25000000"}, 25000000},
        {{"-s", "25000000", "--unit", "bytes"}, 25000000},
        {{"-s", "1,5", "--unit", "Kb"}, 1536},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const CliRun run = Cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(nlohmann::json::parse(run.out)["group_size"], c.bytes) << c.args[1];
    }
}

TEST(SortivaCli, VersionAndHelp)
{
    // As GNU programs print it: name, package in brackets, the version last.
    const CliRun version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    // The whole output is compared, so the version must be the last word of a single line.
    EXPECT_EQ(version.out, std::string("sortiva-cli (Sortiva) ") + kVersion + "\n");
    const CliRun help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status:\n  0  done"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("  3  done, but items were left out"), std::string::npos) << help.out;
    // Within 80 columns, as a terminal shows it, without tabs that widen it.
    std::istringstream lines(help.out);
    // The text is checked line by line, and a line that fails is printed with the failure.
    for (std::string line; std::getline(lines, line);) {
        // The size counts bytes, and 79 keeps the last of the 80 columns free.
        EXPECT_LE(line.size(), 79u) << line;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    }
    // Every short option is shown beside its long one.
    for (const char* pair :
         {"-s, --group-size", "-m, --medium", "-o, --build-path", "-l, --lists", "-j, --json",
          "-q, --quiet", "-v, --verbose", "-h, --help", "-V, --version", "-0, --items0"})
        EXPECT_NE(help.out.find(pair), std::string::npos) << pair;
}

// A stream that takes nothing, as standard output on a full disk.
class FullDevice : public std::streambuf {
protected:
    // Strings written to an ostream arrive here in bulk. Reporting 0 characters taken makes the
    // stream set its badbit, which is how the writing code can notice the failure.
    std::streamsize xsputn(const char*, std::streamsize) override
    {
        // errno is set as a failing write would set it, because the expected message ends with the
        // system's text for ENOSPC.
        errno = ENOSPC;
        return 0;
    }
    // Single characters come this way: the buffer has no put area, so each one that is put calls
    // overflow, and eof tells the stream that it was not taken.
    int_type overflow(int_type) override
    {
        errno = ENOSPC;
        return traits_type::eof();
    }
};

// The 30 bytes of input fit in 1K, so only the failing output can make the status 1. Even --help
// must report it, since its text did not reach the user.
TEST(SortivaCli, OutputThatCannotBeWrittenIsAFailure)
{
    const std::vector<std::string> cases[] = {
        {"--group-size", "1K", "--items", "-"},
        {"--group-size", "1K", "--items", "-", "--json"},
        {"--help"},
    };
    for (const auto& args : cases) {
        std::istringstream in("10 a\n20 b\n");
        // The buffer is declared before the stream that uses it, so it is still there when the
        // stream is destroyed.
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
        // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
        // closed before a run measures it.
        std::ofstream(root_ / "in/photos/a.jpg") << std::string(600, 'a');
        std::ofstream(root_ / "in/b.txt") << std::string(300, 'b');
        std::ofstream(root_ / "in/c.bin") << std::string(900, 'c');
    }
    std::string P(const char* name) const { return (root_ / name).string(); }
    // Must stay declared before root_, which is initialized from it and refers to its path;
    // members are initialized in the order of their declaration.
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
    // The three items total 1800 bytes, so one group of 1024 cannot hold them. 600 + 300 = 900
    // makes the second group.
    EXPECT_EQ(json["build"]["folders"].size(), 2u);
    // 900 alone; 600 + 300 together.
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/Sortiva.1/c.bin"));
    // A folder given as an argument is one item and keeps its own name inside the group folder.
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/Sortiva.2/photos/a.jpg"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/Sortiva.2/b.txt"));
    // Without --build-mode the items are copied, so the source must still be there; the move below
    // needs it too.
    EXPECT_TRUE(std::filesystem::exists(root_ / "in/b.txt"));

    // This second run builds into a folder that already holds group folders, and names it with a
    // trailing slash; neither may make it fail.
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
         "items: line 1: the size must be a whole number of bytes"
         "; --items expects one item a line: SIZE<TAB>PATH, as find -printf '%s\\t%p\\n' and du "
         "-sb write it"},
        {{"--items", list, "--items", "-"},
         "",
         "--items can be given only once\nTry 'sortiva-cli --help' for more information."},
        {{"--items", list, "--build-path", P("in")},
         "",
         "--build-path can be given only once\nTry 'sortiva-cli --help' for more information."},
        {{P("in/b.txt"), P("in/none")}, "", P("in/none") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        // These options come first in every case, so a --build-path in the case itself is the
        // second one and must be refused.
        std::vector<std::string> args = {"--group-size", "1",    "--unit",       "Kb",
                                         "--build-mode", "move", "--build-path", P("out")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = Cli(args, c.input);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_EQ(run.err, "sortiva-cli: " + c.message + "\n");
        // Both sides are checked: no group folder was started in out, and the source was not moved
        // away.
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
    // The list gives 300 and 600 bytes, together 900 of 1024, so one group folder is expected. Its
    // lines use a space and a tab as separators, both ended by CR LF.
    const CliRun run = Cli({"--group-size", "1", "--unit", "Kb", "--merge", "none", "--items", "-",
                            "--build-path", P("out")},
                           "300 " + P("in/b.txt") + "\r\n600\t" + P("in/photos") + "\r\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "sortiva-cli: built 1 group folder in " + P("out") + " (items copied)\n");
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/Sortiva.1/b.txt"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/Sortiva.1/photos/a.jpg"));
}

// Status 2 stands for a request refused before building, status 1 for a build that ran into a
// failure. The two must stay apart for scripts.
TEST_F(CliBuild, FailuresAreNotSuccess)
{
    // A build folder is made as mkdir makes it, never its parent.
    const CliRun missing =
        Cli({"--group-size", "1", "--unit", "Kb", "--build-path", P("no/where"), P("in/b.txt")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "sortiva-cli: --build-path: cannot make '" + P("no/where") +
                               "': No such file or directory (the folder it goes in must exist)\n");
    // Had the missing parent been created on the way, "no" would exist now even though the run was
    // refused.
    EXPECT_FALSE(std::filesystem::exists(root_ / "no"));
    std::ofstream(root_ / "file") << "x";
    const CliRun file =
        Cli({"--group-size", "1", "--unit", "Kb", "--build-path", P("file"), P("in/b.txt")});
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(file.err, "sortiva-cli: --build-path: '" + P("file") + "' is not a folder\n");

    const CliRun mode = Cli({"--group-size", "1", "--build-mode", "link"});
    EXPECT_EQ(mode.status, 2);

    // A listed item that vanished before the build: reported, exit status 1.
    const CliRun vanished =
        Cli({"--group-size", "1", "--unit", "Kb", "--items", "-", "--build-path", P("out")},
            "10 " + P("in/gone.txt") + "\n");
    // The size comes from the list, so grouping succeeds without the file and only the build finds
    // that it is gone.
    EXPECT_EQ(vanished.status, 1);
    // The message must name both the group and the path, so that the user can tell which folder is
    // incomplete.
    EXPECT_NE(vanished.err.find("group 1: " + P("in/gone.txt")), std::string::npos) << vanished.err;
}

} // namespace
} // namespace sortiva
