// The sortiva-cli program run as a user runs it, on a small tree made by the
// test: what it says on each stream, and what it leaves on the disk.

#include "CliApp.h"
#include "CliRun.h"
#include "RunTool.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace sortiva {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::RunTool;

class CliProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root_ / "in/photos");
        fs::create_directories(root_ / "out");
        std::ofstream(root_ / "in/photos/a.jpg") << std::string(600, 'a');
        std::ofstream(root_ / "in/b.txt") << std::string(300, 'b');
        std::ofstream(root_ / "in/c.bin") << std::string(900, 'c');
        std::ofstream(root_ / "in/huge.iso") << std::string(2000, 'h');
    }
    std::string P(const std::string& name) const { return (root_ / name).string(); }

    // Runs the program; its standard output and error are kept apart.
    int Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), SORTIVA_CLI);
        fs::remove(root_ / "stdout");
        fs::remove(root_ / "stderr");
        const int status = RunTool(args, root_ / "stdout", root_ / "stderr");
        out_ = ReadAll(root_ / "stdout");
        err_ = ReadAll(root_ / "stderr");
        return status;
    }

    testing::TempFolder folder_{"cli-program"};
    const fs::path& root_ = folder_.Path();
    std::string out_, err_;
};

TEST_F(CliProgramRun, MissingPathIsRefusedBeforeAnythingIsBuilt)
{
    // A link whose target is gone is still an item: it is built as a link.
    fs::create_symlink(P("in/gone"), root_ / "in/dangling");
    EXPECT_EQ(Run({"-s", "1K", "-o", P("out"), P("in/b.txt"), P("in/typo.txt"), P("in/dangling")}),
              2);
    EXPECT_EQ(err_, "sortiva-cli: " + P("in/typo.txt") + ": No such file or directory\n");
    EXPECT_EQ(out_, "");
    EXPECT_TRUE(fs::is_empty(root_ / "out"));

    EXPECT_EQ(Run({"-s", "1K", "-o", P("out"), P("in/b.txt"), P("in/dangling")}), 0) << err_;
    EXPECT_TRUE(fs::is_symlink(root_ / "out/Sortiva.1/dangling"));
}

TEST_F(CliProgramRun, ItemsNotGroupedAreNamedOnStandardError)
{
    EXPECT_EQ(Run({"-s", "1K", "--merge", "none", P("in/photos"), P("in/b.txt"), P("in/huge.iso"),
                   P("in/c.bin")}),
              kLeftOutStatus);
    // One line each, with the item's size and the group size; the listing
    // on standard output is unchanged.
    EXPECT_EQ(err_, "sortiva-cli: not grouped: " + P("in/huge.iso") +
                        ": 2000 bytes, more than the group size, 1024 bytes\n");
    EXPECT_NE(out_.find("Not grouped"), std::string::npos) << out_;
    EXPECT_EQ(Run({"-s", "2000", "-q", P("in/huge.iso")}), 0);
    EXPECT_EQ(err_, "");
}

// The listing is written before the first file is copied: with both streams
// in one file, the groups come before the files -v names as they are built.
TEST_F(CliProgramRun, GroupsAreListedBeforeTheBuild)
{
    const fs::path both = root_ / "both";
    ASSERT_EQ(RunTool({SORTIVA_CLI, "-s", "1K", "-v", "-o", P("out"), P("in/b.txt"), P("in/c.bin")},
                      both),
              0);
    const std::string text = ReadAll(both);
    const auto listed = text.find("    900\t" + P("in/c.bin"));
    const auto built = text.find("group 1: " + P("in/c.bin"));
    ASSERT_NE(listed, std::string::npos) << text;
    ASSERT_NE(built, std::string::npos) << text;
    EXPECT_LT(listed, built) << text;
    // Standard error is no terminal here: no progress line.
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
}

TEST_F(CliProgramRun, MissingListsFolderIsMade)
{
    // Made one level deep, as mkdir makes it, and said.
    EXPECT_EQ(Run({"-s", "1K", "-l", P("lists"), P("in/b.txt"), P("in/c.bin")}), 0) << err_;
    EXPECT_EQ(err_, "sortiva-cli: note: made the folder '" + P("lists") +
                        "' (--lists)\nsortiva-cli: wrote 2 lists in " + P("lists") + "\n");
    EXPECT_EQ(ReadAll(root_ / "lists/Sortiva.1.list"), P("in/c.bin") + "\n");
    EXPECT_EQ(ReadAll(root_ / "lists/Sortiva.2.list"), P("in/b.txt") + "\n");
    EXPECT_EQ(Run({"-s", "1K", "-l", P("no/lists"), P("in/b.txt")}), 2);
    EXPECT_EQ(err_, "sortiva-cli: --lists: cannot make '" + P("no/lists") +
                        "': No such file or directory (the folder it goes in must exist)\n");
    std::ofstream(root_ / "file") << "x";
    EXPECT_EQ(Run({"-s", "1K", "-l", P("file"), P("in/b.txt")}), 2);
    EXPECT_EQ(err_, "sortiva-cli: --lists: '" + P("file") + "' is not a folder\n");
}

// A first run writes two lists; the second forms one group, so Sortiva.2.list
// would read as part of it. It goes when the program wrote it and nobody
// touched it since; anything else stops the run before a list is written.
TEST_F(CliProgramRun, EarlierListsGoOnlyWhenTheProgramWroteThem)
{
    const struct {
        const char* name;
        void (*touch)(const fs::path& lists); // what happened between the runs
        bool removed;
    } cases[] = {
        {"untouched", [](const fs::path&) {}, true},
        {"edited",
         [](const fs::path& l) { std::ofstream(l / "Sortiva.2.list", std::ios::app) << "x\n"; },
         false},
        {"replaced by a link",
         [](const fs::path& l) {
             fs::remove(l / "Sortiva.2.list");
             fs::create_symlink("Sortiva.1.list", l / "Sortiva.2.list");
         },
         false},
        {"record lost", [](const fs::path& l) { fs::remove(l / ".sortiva-lists"); }, false},
        {"another's list",
         [](const fs::path& l) { std::ofstream(l / "Sortiva.5.list") << "mine\n"; }, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(root_ / "lists");
        ASSERT_EQ(Run({"-s", "1K", "-l", P("lists"), P("in/b.txt"), P("in/c.bin")}), 0) << err_;
        c.touch(root_ / "lists");
        const std::string first = ReadAll(root_ / "lists/Sortiva.1.list");
        const int status = Run({"-s", "1K", "-l", P("lists"), P("in/photos")});
        if (c.removed) {
            EXPECT_EQ(status, 0) << c.name << ": " << err_;
            EXPECT_FALSE(fs::exists(root_ / "lists/Sortiva.2.list")) << c.name;
            EXPECT_EQ(ReadAll(root_ / "lists/Sortiva.1.list"), P("in/photos") + "\n") << c.name;
            EXPECT_EQ(err_, "sortiva-cli: note: an earlier run's list, of no group of this run, "
                            "removed: " +
                                P("lists/Sortiva.2.list") + "\nsortiva-cli: wrote 1 list in " +
                                P("lists") + "\n")
                << c.name;
        } else {
            EXPECT_EQ(status, 2) << c.name;
            EXPECT_EQ(out_, "") << c.name;
            EXPECT_NE(err_.find("holds lists that are not this run's; remove them or choose "
                                "another folder (nothing was written)\n"),
                      std::string::npos)
                << c.name << ": " << err_;
            EXPECT_TRUE(fs::exists(fs::symlink_status(root_ / "lists/Sortiva.2.list"))) << c.name;
            EXPECT_EQ(ReadAll(root_ / "lists/Sortiva.1.list"), first) << c.name;
        }
    }
    // Each run records its own lists: groups come and go run after run, and
    // --quiet keeps the note back.
    fs::remove_all(root_ / "lists");
    for (const std::vector<std::string>& items :
         {std::vector<std::string>{P("in/b.txt"), P("in/c.bin")},
          {P("in/photos")},
          {P("in/photos"), P("in/c.bin")}}) {
        std::vector<std::string> args = {"-s", "1K", "-l", P("lists")};
        args.insert(args.end(), items.begin(), items.end());
        ASSERT_EQ(Run(args), 0) << err_;
    }
    EXPECT_EQ(Run({"-s", "1K", "-q", "-l", P("lists"), P("in/photos")}), 0);
    EXPECT_EQ(err_, "");
    EXPECT_FALSE(fs::exists(root_ / "lists/Sortiva.2.list"));
}

TEST_F(CliProgramRun, EarlierGroupFoldersAreNamedAndLeftAlone)
{
    fs::create_directories(root_ / "out/Sortiva.7");
    std::ofstream(root_ / "out/Sortiva.7/old.txt") << "old";
    fs::create_directories(root_ / "out/Sortiva.07"); // not a name a build gives
    EXPECT_EQ(Run({"-s", "1K", "-o", P("out"), P("in/b.txt")}), 0) << err_;
    EXPECT_EQ(err_, "sortiva-cli: warning: not of this run, left as it is: " + P("out/Sortiva.7") +
                        "\nsortiva-cli: built 1 group folder in " + P("out") + " (items copied)\n");
    EXPECT_TRUE(fs::exists(root_ / "out/Sortiva.1/b.txt"));
    EXPECT_EQ(ReadAll(root_ / "out/Sortiva.7/old.txt"), "old");
}

// A NUL-ended list as du -0 writes it: names holding a line end, ending in
// CR or beginning with '-' come through whole.
TEST_F(CliProgramRun, NulEndedListsAsDuWritesThem)
{
    std::ofstream(root_ / "in/two\nlines.txt") << std::string(100, 'n');
    std::ofstream(root_ / "in/-dash.txt") << std::string(200, 'd');
    std::ofstream(root_ / "in/cr\r") << "r";
    ASSERT_EQ(RunTool({"du", "-0", "-sb", "--", P("in/two\nlines.txt"), P("in/-dash.txt"),
                       P("in/cr\r"), P("in/photos")},
                      root_ / "list0", root_ / "du.log"),
              0)
        << ReadAll(root_ / "du.log");
    // du counts the folder's own block: 8K holds the three.
    EXPECT_EQ(Run({"-s", "8K", "-0", P("list0"), "-o", P("out")}), 0) << err_;
    EXPECT_TRUE(fs::exists(root_ / "out/Sortiva.1/two\nlines.txt"));
    EXPECT_TRUE(fs::exists(root_ / "out/Sortiva.1/-dash.txt"));
    EXPECT_TRUE(fs::exists(root_ / "out/Sortiva.1/cr\r"));
    EXPECT_TRUE(fs::exists(root_ / "out/Sortiva.1/photos/a.jpg"));
    // Read as lines, the same list is refused, not misread.
    EXPECT_EQ(Run({"-s", "1K", "--items", P("list0")}), 2);
}

// Progress is drawn only on a terminal, and never with --quiet.
TEST_F(CliProgramRun, ProgressOnlyOnATerminal)
{
    const std::vector<std::string> args = {"-s",     "1K",          "-o",
                                           P("out"), P("in/b.txt"), P("in/photos")};
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(args, in, out, err, true), 0) << err.str();
    const std::string shown = err.str();
    EXPECT_NE(shown.find("\rMeasuring 1 of 2: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\rBuilding 1 group: 0 of 900, 0 files"), std::string::npos) << shown;
    // The line is taken away before the closing note, which ends on a clean
    // line for the prompt.
    const std::string built =
        "sortiva-cli: built 1 group folder in " + P("out") + " (items copied)\n";
    ASSERT_GE(shown.size(), built.size() + 4);
    EXPECT_EQ(shown.substr(shown.size() - built.size() - 4), "\r\033[K" + built) << shown;

    std::vector<std::string> quiet = args;
    quiet.push_back("-q");
    std::ostringstream out2, err2;
    EXPECT_EQ(RunCli(quiet, in, out2, err2, true), 0);
    EXPECT_EQ(err2.str(), "");
    std::ostringstream out3, err3;
    EXPECT_EQ(RunCli(args, in, out3, err3, false), 0);
    EXPECT_EQ(err3.str(), built);
}

// The exit status tells a script what it may rely on: every item in a
// group (0), items left out of the groups (3), something not built or
// listed (1, before 3), bad input (2).
TEST_F(CliProgramRun, ExitStatusTable)
{
    // A file where a folder of the build must go: photos is not built.
    const auto blockPhotos = [this] {
        fs::create_directories(root_ / "out/Sortiva.1");
        std::ofstream(root_ / "out/Sortiva.1/photos") << "in the way";
    };
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        void (*Before)(const std::function<void()>&); // what is in the way
        int Status;
        std::string Said; // within standard error
    } rows[] = {
        {"all grouped and built",
         {"-s", "1K", "-o", "@out", "@in/b.txt", "@in/photos"},
         nullptr,
         0,
         "built 1 group folder"},
        {"an item larger than the group",
         {"-s", "1K", "-o", "@out", "@in/b.txt", "@in/huge.iso"},
         nullptr,
         kLeftOutStatus,
         "not grouped: @in/huge.iso: 2000 bytes"},
        {"only listed, one left out",
         {"-s", "1K", "-l", "@lists", "@in/c.bin", "@in/huge.iso"},
         nullptr,
         kLeftOutStatus,
         "wrote 1 list"},
        {"a group size of 0 bytes",
         {"-s", "0", "@in/b.txt"},
         nullptr,
         kLeftOutStatus,
         "is smaller than every item"},
        {"not built",
         {"-s", "1K", "-o", "@out", "@in/photos"},
         [](const std::function<void()>& block) { block(); },
         1,
         "group 1: @in/photos"},
        {"not built and left out",
         {"-s", "1K", "-o", "@out", "@in/photos", "@in/huge.iso"},
         [](const std::function<void()>& block) { block(); },
         1,
         "not grouped: @in/huge.iso"},
        {"bad input", {"-s", "1K", "@in/typo"}, nullptr, 2, "No such file or directory"},
    };
    const auto expand = [this](std::string text) {
        for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at))
            text.replace(at, 1, root_.string() + "/");
        return text;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        fs::remove_all(root_ / "out");
        fs::remove_all(root_ / "lists");
        if (row.Before)
            row.Before(blockPhotos);
        std::vector<std::string> args;
        for (const std::string& arg : row.Args)
            args.push_back(expand(arg));
        EXPECT_EQ(Run(args), row.Status) << err_;
        EXPECT_NE(err_.find(expand(row.Said)), std::string::npos) << err_;
    }
}

TEST_F(CliProgramRun, BuildFolderIsMadeAndSaid)
{
    const struct {
        const char* Name;
        std::string Folder;
        std::vector<std::string> More;
        std::string Said;
    } rows[] = {
        {"missing: made",
         P("made"),
         {},
         "sortiva-cli: note: made the folder '" + P("made") + "' (--build-path)\n"},
        {"there already: nothing to say", P("out"), {}, ""},
        {"quiet: made, not said", P("quiet"), {"-q"}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::vector<std::string> args = {"-s", "1K", "-o", row.Folder, P("in/b.txt")};
        args.insert(args.end(), row.More.begin(), row.More.end());
        EXPECT_EQ(Run(args), 0) << err_;
        const std::string built =
            "sortiva-cli: built 1 group folder in " + row.Folder + " (items copied)\n";
        EXPECT_EQ(err_, row.More.empty() ? row.Said + built : "") << err_;
        EXPECT_TRUE(fs::exists(fs::path(row.Folder) / "Sortiva.1/b.txt"));
    }
}

// A list made by find keeps its layout below the folder it names: built,
// listed for xorriso and sized on a medium with its folders.
TEST_F(CliProgramRun, ListedItemsKeepTheirPathBelowAFolder)
{
    fs::create_directories(root_ / "in/photos/2024/trip");
    std::ofstream(root_ / "in/photos/2024/trip/b.jpg") << std::string(200, 'b');
    std::ofstream(root_ / "in/photos/2024/a.jpg") << std::string(100, 'a'); // same name below
    const std::string list = "600\t" + P("in/photos/a.jpg") + '\0' + "100\t" +
                             P("in/photos/2024/a.jpg") + '\0' + "200\t" +
                             P("in/photos/2024/trip/b.jpg") + '\0';
    std::ofstream(root_ / "list0", std::ios::binary) << list;
    ASSERT_EQ(Run({"-s", "1K", "-0", P("list0"), "--keep-paths-from", P("in/photos/"), "-o",
                   P("out"), "-l", P("lists"), "--list-format", "graft"}),
              0)
        << err_;
    EXPECT_EQ(ReadAll(root_ / "out/Sortiva.1/a.jpg"), std::string(600, 'a'));
    EXPECT_EQ(ReadAll(root_ / "out/Sortiva.1/2024/a.jpg"), std::string(100, 'a'));
    EXPECT_EQ(ReadAll(root_ / "out/Sortiva.1/2024/trip/b.jpg"), std::string(200, 'b'));
    const std::string graft = ReadAll(root_ / "lists/Sortiva.1.list");
    EXPECT_NE(graft.find("/2024/trip/b.jpg=" + P("in/photos/2024/trip/b.jpg") + "\n"),
              std::string::npos)
        << graft;

    // Without it, the two a.jpg meet at the group's root.
    fs::remove_all(root_ / "out");
    ASSERT_EQ(Run({"-s", "1K", "-0", P("list0"), "-o", P("out")}), 0) << err_;
    EXPECT_TRUE(fs::exists(root_ / "out/Sortiva.1/a (2).jpg"));

    // On a medium each listed item also counts the folders of its kept path.
    const auto sizes = [this](const std::vector<std::string>& more) {
        std::vector<std::string> args = {"-m", "cd700", "-0", P("list0"), "-j"};
        args.insert(args.end(), more.begin(), more.end());
        EXPECT_EQ(Run(args), 0) << err_;
        std::map<std::string, std::uint64_t> found;
        const nlohmann::json run = nlohmann::json::parse(out_);
        for (const auto& item : run["items"])
            found[item["path"].get<std::string>()] = item["size"].get<std::uint64_t>();
        return found;
    };
    std::map<std::string, std::uint64_t> flat = sizes({});
    std::map<std::string, std::uint64_t> kept = sizes({"--keep-paths-from", P("in/photos")});
    ASSERT_EQ(flat.size(), 3u);
    ASSERT_EQ(kept.size(), 3u);
    const std::string a = P("in/photos/a.jpg"), a2 = P("in/photos/2024/a.jpg"),
                      b = P("in/photos/2024/trip/b.jpg");
    EXPECT_EQ(kept[a], flat[a]);                       // at the root: no folder
    EXPECT_GT(kept[a2], flat[a2]);                     // one folder
    EXPECT_GT(kept[b] - flat[b], kept[a2] - flat[a2]); // two

    // A path elsewhere, or one that climbs out, is refused before anything.
    const std::pair<std::string, std::string> refused[] = {
        {"5\t" + P("in/b.txt"), "item 1: '" + P("in/b.txt") + "' is not a path below"},
        {"5\t" + P("in/photos/../b.txt"), "item 1: '" + P("in/photos/../b.txt") + "' is not"},
        {"5\t" + P("in/photos//a.jpg"), "is not a path below"},
        {"5\t" + P("in/photos"), "is not a path below"},
    };
    for (const auto& [line, said] : refused) {
        fs::remove_all(root_ / "out");
        std::ofstream(root_ / "bad0", std::ios::binary) << line << '\0';
        EXPECT_EQ(
            Run({"-s", "1K", "-0", P("bad0"), "--keep-paths-from", P("in/photos"), "-o", P("out")}),
            2)
            << line;
        EXPECT_NE(err_.find(said), std::string::npos) << err_;
        EXPECT_FALSE(fs::exists(root_ / "out")) << line;
    }
}

// Sizes a user types by mistake are said, not silently used.
TEST_F(CliProgramRun, GroupSizesThatMislead)
{
    const struct {
        std::vector<std::string> Size;
        std::string Said; // "": no warning
    } rows[] = {
        {{"-s", "500"},
         "the group size, 500 bytes, is smaller than every item (the smallest takes "
         "600 bytes): nothing is grouped; a size without a unit is in bytes (500M "
         "is 500 MiB)"},
        {{"-s", "4.7G"}, "the group size 4.7G is 5046586572 bytes (4.7 Gb), more than a DVD"},
        {{"-s", "4,7Gb"}, "more than a DVD"},
        {{"-s", "4.7", "--unit", "Gb"}, "the group size 4.7 Gb is 5046586572 bytes"},
        {{"-s", "1.44M"},
         "more than a Diskette 1.44 MB (FAT12) holds (1474560 bytes): -m "
         "diskette"},
        {{"-s", "25G"}, "-m bd25"},
        {{"-s", "4.7GB"}, ""},             // 4,700,000,000 bytes: within a DVD
        {{"-s", "700M"}, ""},              // within a CD of 80 minutes
        {{"-m", "dvd", "-s", "4.7G"}, ""}, // a capacity of one's own for the medium
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = row.Size;
        args.push_back(P("in/photos"));
        const int status = Run(args);
        EXPECT_TRUE(status == 0 || status == kLeftOutStatus) << err_;
        const auto at = err_.find("sortiva-cli: warning: ");
        if (row.Said.empty()) {
            EXPECT_EQ(at, std::string::npos) << err_;
        } else {
            EXPECT_NE(at, std::string::npos) << err_;
            EXPECT_NE(err_.find(row.Said, at), std::string::npos) << err_;
        }
    }
}

} // namespace
} // namespace sortiva
