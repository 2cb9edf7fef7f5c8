// What a build meets at its destinations and in its item paths: links,
// files and folders left by an earlier build or put there by someone else,
// temporary names that are taken, paths ending in "." or "..", read-only
// folders, and items inside other items. Each case ends with nothing lost
// and nothing written through a link or outside the group folder.
#include "AsOtherUser.h"
#include "BuildFixture.h"
#include "FaultyFileCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace sortiva {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFileCalls;

// Across file systems is a rename that fails with EXDEV, put in by the
// test: it also runs where /tmp and /dev/shm are one file system.
using testing::Mode;
using testing::ModeName;

using Expectations = std::vector<std::pair<std::string, std::string>>; // path under the root:
                                                                       // testing::BuildFixture::At

class BuildSafety : public testing::BuildFixture {
protected:
    BuildReport Build(const ItemTable& items, std::size_t nodes, Mode mode, FaultyFileCalls& calls)
    {
        if (mode == Mode::MoveAcross)
            calls.Across = (root_ / "src").string();
        return BuildGroups(items, Request(nodes, 0, mode != Mode::Copy), nullptr, &calls);
    }
    void ExpectAt(const Expectations& expect)
    {
        for (const auto& [path, what] : expect)
            EXPECT_EQ(At(root_ / path), what) << path;
    }
};

// ---------------------------------------------------------------------------
// What is at a destination name.

struct DestinationCase {
    const char* Name;
    std::function<void(const fs::path& root)> Prepare; // the sources, and what was left before
    std::vector<std::string> Items;                    // under src, all in group 1
    Expectations Expect;
    bool Fails = false;                  // the item is reported, and a moved item stays
    std::vector<std::string> Names = {}; // temporary-name parts the build is handed first
    std::vector<std::string> Kept = {};  // entries named like temporaries that must stay
};
void PrintTo(const DestinationCase& c, std::ostream* out)
{
    *out << c.Name;
}

const std::string Victim = "victim's";

const DestinationCase DestinationCases[] = {
    {"LinkWhereAFolderGoes", // a folder item that was a link at the last build
     [](const fs::path& root) {
         testing::BuildFixture::Write(root / "victim/notes.txt", Victim);
         testing::BuildFixture::Write(root / "src/docs/notes.txt", "new");
         fs::create_directories(root / "out/Sortiva.1");
         fs::create_directory_symlink(root / "victim", root / "out/Sortiva.1/docs");
     },
     {"docs"},
     {{"victim/notes.txt", Victim},
      {"out/Sortiva.1/docs", "<folder>"},
      {"out/Sortiva.1/docs/notes.txt", "new"}}},
    {"LinkWhereAFileGoes",
     [](const fs::path& root) {
         testing::BuildFixture::Write(root / "victim/file", Victim);
         testing::BuildFixture::Write(root / "src/a.txt", "new");
         fs::create_directories(root / "out/Sortiva.1");
         fs::create_symlink(root / "victim/file", root / "out/Sortiva.1/a.txt");
     },
     {"a.txt"},
     {{"victim/file", Victim}, {"out/Sortiva.1/a.txt", "new"}}},
    {"FileWhereAFolderGoes", // someone's file: kept, as cp -a and mv keep it
     [](const fs::path& root) {
         testing::BuildFixture::Write(root / "out/Sortiva.1/docs", "old");
         testing::BuildFixture::Write(root / "src/docs/notes.txt", "new");
     },
     {"docs"},
     {{"out/Sortiva.1/docs", "old"}, {"src/docs/notes.txt", "new"}},
     true},
    {"FolderWhereAFileGoes",
     [](const fs::path& root) {
         testing::BuildFixture::Write(root / "out/Sortiva.1/a.txt/keep", "keep");
         testing::BuildFixture::Write(root / "src/a.txt", "new");
     },
     {"a.txt"},
     {{"out/Sortiva.1/a.txt/keep", "keep"}, {"src/a.txt", "new"}},
     true},
    {"FolderOfAnEarlierBuildMerges", // with a link one level down where a folder goes
     [](const fs::path& root) {
         fs::create_directories(root / "victim");
         testing::BuildFixture::Write(root / "out/Sortiva.1/docs/old.txt", "old");
         testing::BuildFixture::Write(root / "out/Sortiva.1/docs/notes.txt", "older");
         fs::create_directory_symlink(root / "victim", root / "out/Sortiva.1/docs/sub");
         testing::BuildFixture::Write(root / "src/docs/notes.txt", "new");
         testing::BuildFixture::Write(root / "src/docs/sub/x", "x");
     },
     {"docs"},
     {{"out/Sortiva.1/docs/old.txt", "old"},
      {"out/Sortiva.1/docs/notes.txt", "new"},
      {"out/Sortiva.1/docs/sub/x", "x"},
      {"victim/x", "<none>"}}},
    {"LinkBehindATrailingSlash", // "A/" listed, then A replaced by a link
     [](const fs::path& root) {
         testing::BuildFixture::Write(root / "victim/secret", Victim);
         fs::create_directories(root / "src");
         fs::create_directory_symlink(root / "victim", root / "src/A");
     },
     {"A/"},
     {{"victim/secret", Victim}, {"out/Sortiva.1/A", "<none>"}},
     true},
    {"GroupFolderIsALink",
     [](const fs::path& root) {
         fs::create_directories(root / "victim");
         fs::create_directory_symlink(root / "victim", root / "out/Sortiva.1");
         testing::BuildFixture::Write(root / "src/a.txt", "new");
     },
     {"a.txt"},
     {{"victim/a.txt", "<none>"}, {"src/a.txt", "new"}},
     true},
    {"GroupFolderIsAFile",
     [](const fs::path& root) {
         testing::BuildFixture::Write(root / "out/Sortiva.1", "old");
         testing::BuildFixture::Write(root / "src/a.txt", "new");
     },
     {"a.txt"},
     {{"out/Sortiva.1", "old"}, {"src/a.txt", "new"}},
     true},
    {"TemporaryNameTaken", // by someone's folder and someone's file
     [](const fs::path& root) {
         testing::BuildFixture::Write(root / "out/Sortiva.1/.sortiva-0000000000000000/mine",
                                      "mine");
         testing::BuildFixture::Write(root / "out/Sortiva.1/.sortiva-1111111111111111", "mine too");
         testing::BuildFixture::Write(root / "src/a.txt", "new");
         testing::BuildFixture::Write(root / "src/docs/notes.txt", "new");
     },
     {"a.txt", "docs"},
     {{"out/Sortiva.1/.sortiva-0000000000000000/mine", "mine"},
      {"out/Sortiva.1/.sortiva-1111111111111111", "mine too"},
      {"out/Sortiva.1/a.txt", "new"},
      {"out/Sortiva.1/docs/notes.txt", "new"}},
     false,
     {"0000000000000000", "1111111111111111", "2222222222222222"},
     {"out/Sortiva.1/.sortiva-0000000000000000", "out/Sortiva.1/.sortiva-1111111111111111"}},
    {"ItemNamedLikeTheTemporaryFolder",
     [](const fs::path& root) {
         testing::BuildFixture::Write(root / "src/a.txt", "a");
         testing::BuildFixture::Write(root / "src/.sortiva-2222222222222222", "item");
     },
     {"a.txt", ".sortiva-2222222222222222"},
     {{"out/Sortiva.1/a.txt", "a"}, {"out/Sortiva.1/.sortiva-2222222222222222", "item"}},
     false,
     {"2222222222222222", "3333333333333333"},
     {"out/Sortiva.1/.sortiva-2222222222222222"}},
    {"ItemNamedLikeAnOldTemporaryName", // once deleted when the next item moved across
     [](const fs::path& root) {
         testing::BuildFixture::Write(root / "src/x/a.sortiva-partial", "first");
         testing::BuildFixture::Write(root / "src/y/a", "second");
     },
     {"x/a.sortiva-partial", "y/a"},
     {{"out/Sortiva.1/a.sortiva-partial", "first"}, {"out/Sortiva.1/a", "second"}}},
};

class Destinations : public BuildSafety,
                     public ::testing::WithParamInterface<std::tuple<DestinationCase, Mode>> {};

TEST_P(Destinations, NothingThroughALinkNothingLost)
{
    const auto& [c, mode] = GetParam();
    c.Prepare(root_);
    ItemTable items;
    for (const std::string& item : c.Items)
        items.push_back(Item((root_ / "src" / item).string(), 1));
    FaultyFileCalls calls;
    calls.Names.assign(c.Names.begin(), c.Names.end());
    const BuildReport report = Build(items, 2, mode, calls);

    EXPECT_EQ(report.Problems.empty(), !c.Fails) << Problems(report);
    ExpectAt(c.Expect);
    std::vector<std::string> kept;
    for (const std::string& k : c.Kept)
        kept.push_back((root_ / k).string());
    std::vector<std::string> temporaries = Temporaries(root_ / "out");
    std::sort(temporaries.begin(), temporaries.end());
    EXPECT_EQ(temporaries, kept);
    for (const FileItem& item : items)
        EXPECT_EQ(fs::exists(fs::symlink_status(PathOf(item))), mode == Mode::Copy || c.Fails)
            << PathOf(item);
}

INSTANTIATE_TEST_SUITE_P(, Destinations,
                         ::testing::Combine(::testing::ValuesIn(DestinationCases),
                                            ::testing::Values(Mode::Copy, Mode::Move,
                                                              Mode::MoveAcross)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    ModeName(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------
// Item paths that end in "." or "..", or name the root.

struct PathCase {
    const char* Name;
    std::string Item;  // under the root unless it starts with "/"
    std::string Built; // its name in the group folder; empty: refused
};
void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.Name;
}

const PathCase PathCases[] = {
    {"DotDot", "src/A/sub/..", "A"},
    {"Dot", "src/A/.", "A"},
    {"TrailingSlash", "src/A/", "A"},
    {"DotDotTwice", "src/A/sub/../..", "src"},
    {"Root", "/", ""},
    {"DotDotOfTheRoot", "/..", ""},
};

class ItemPaths : public BuildSafety,
                  public ::testing::WithParamInterface<std::tuple<PathCase, Mode>> {};

TEST_P(ItemPaths, BuiltUnderTheNameOfTheFolderTheyName)
{
    const auto& [c, mode] = GetParam();
    Src("A/a.txt", "a");
    Src("A/sub/f", "f");
    const std::string path = c.Item[0] == '/' ? c.Item : (root_ / c.Item).string();
    FaultyFileCalls calls;
    const BuildReport report = Build({Item(path, 1)}, 2, mode, calls);

    // Nothing spills beside the group folder or into the target.
    std::vector<std::string> built, target;
    for (const auto& entry : fs::directory_iterator(root_ / "out"))
        target.push_back(entry.path().filename().string());
    for (const auto& entry : fs::directory_iterator(root_ / "out/Sortiva.1"))
        built.push_back(entry.path().filename().string());
    EXPECT_EQ(target, std::vector<std::string>{"Sortiva.1"});
    if (c.Built.empty()) {
        ASSERT_EQ(report.Problems.size(), 1u) << Problems(report);
        EXPECT_EQ(report.Problems[0].What, "the root folder cannot be built as an item");
        EXPECT_TRUE(built.empty());
        return;
    }
    EXPECT_TRUE(report.Problems.empty()) << Problems(report);
    EXPECT_EQ(built, std::vector<std::string>{c.Built});
    const fs::path a = c.Built == "A" ? Out("Sortiva.1/A") : Out("Sortiva.1/src/A");
    EXPECT_EQ(At(a / "a.txt"), "a");
    EXPECT_EQ(At(a / "sub/f"), "f");
    EXPECT_EQ(fs::exists(root_ / "src/A"), mode == Mode::Copy);
}

INSTANTIATE_TEST_SUITE_P(, ItemPaths,
                         ::testing::Combine(::testing::ValuesIn(PathCases),
                                            ::testing::Values(Mode::Copy, Mode::Move,
                                                              Mode::MoveAcross)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    ModeName(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------
// Items inside other items of the same build, moved.

struct NestedCase {
    const char* Name;
    std::vector<std::pair<std::string, ItemIndex>> Items; // under src
    Expectations Expect;
    std::string Problem = {}; // the one problem expected, in part; empty: none
};
void PrintTo(const NestedCase& c, std::ostream* out)
{
    *out << c.Name;
}

const NestedCase NestedCases[] = {
    {"FolderThenFileInIt",
     {{"A", 1}, {"A/f", 1}},
     {{"out/Sortiva.1/f", "f"}, {"out/Sortiva.1/A/keep", "k"}, {"out/Sortiva.1/A/f", "<none>"}}},
    {"FileThenItsFolder",
     {{"A/f", 1}, {"A", 1}},
     {{"out/Sortiva.1/f", "f"}, {"out/Sortiva.1/A/keep", "k"}, {"out/Sortiva.1/A/f", "<none>"}}},
    {"InOtherGroups",
     {{"A", 1}, {"A/f", 2}},
     {{"out/Sortiva.2/f", "f"}, {"out/Sortiva.1/A/keep", "k"}, {"out/Sortiva.1/A/f", "<none>"}}},
    {"ThreeDeep",
     {{"A", 1}, {"A/B", 2}, {"A/B/g", 3}},
     {{"out/Sortiva.3/g", "g"},
      {"out/Sortiva.2/B", "<folder>"},
      {"out/Sortiva.2/B/g", "<none>"},
      {"out/Sortiva.1/A/keep", "k"}}},
    {"SameItemTwice",
     {{"A", 1}, {"A/", 2}},
     {{"out/Sortiva.1/A/f", "f"}, {"out/Sortiva.2", "<folder>"}},
     "listed twice"},
};

class NestedItems : public BuildSafety,
                    public ::testing::WithParamInterface<std::tuple<NestedCase, Mode>> {};

TEST_P(NestedItems, EachReachesItsGroupWithoutAFalseMissingFile)
{
    const auto& [c, mode] = GetParam();
    Src("A/f", "f");
    Src("A/keep", "k");
    Src("A/B/g", "g");
    ItemTable items;
    ItemIndex groups = 0;
    for (const auto& [path, group] : c.Items) {
        items.push_back(Item((root_ / "src" / path).string(), group));
        groups = std::max(groups, group);
    }
    FaultyFileCalls calls;
    const BuildReport report = Build(items, groups + 1u, mode, calls);
    const std::string problems = Problems(report);
    EXPECT_EQ(problems.find("No such file"), std::string::npos) << problems;
    if (c.Problem.empty()) {
        EXPECT_TRUE(report.Problems.empty()) << problems;
    } else {
        ASSERT_EQ(report.Problems.size(), 1u) << problems;
        EXPECT_NE(report.Problems[0].What.find(c.Problem), std::string::npos) << problems;
    }
    ExpectAt(c.Expect);
    EXPECT_FALSE(fs::exists(root_ / "src/A"));
}

INSTANTIATE_TEST_SUITE_P(, NestedItems,
                         ::testing::Combine(::testing::ValuesIn(NestedCases),
                                            ::testing::Values(Mode::Move, Mode::MoveAcross)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    ModeName(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------
// Read-only folders, as an ordinary user: root may write anywhere.

struct ReadOnlyCase {
    const char* Name;
    Mode How;
    bool Twice = false;   // a second copy into what the first left
    bool FromShm = false; // the source on /dev/shm, a file system of its own
};
void PrintTo(const ReadOnlyCase& c, std::ostream* out)
{
    *out << c.Name;
}

const ReadOnlyCase ReadOnlyCases[] = {
    {"Copy", Mode::Copy},
    {"CopyAgainIntoTheFirstCopy", Mode::Copy, true},
    {"Move", Mode::Move},
    {"MoveAcross", Mode::MoveAcross},
    {"MoveFromDevShm", Mode::Move, false, true},
};

class ReadOnlyFolders : public testing::BuildFixture,
                        public ::testing::WithParamInterface<ReadOnlyCase> {};

// Gives back write permission where a test took it, then removes.
void RemoveAll(const fs::path& path)
{
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

TEST_P(ReadOnlyFolders, CopyAndMoveAsCpAndMvDo)
{
    const ReadOnlyCase& c = GetParam();
    fs::path base = root_ / "ro-src";
    if (c.FromShm) {
        struct stat shm, here;
        if (stat("/dev/shm", &shm) != 0 || stat(root_.c_str(), &here) != 0 ||
            shm.st_dev == here.st_dev)
            GTEST_SKIP() << "/dev/shm is no file system of its own here";
        base = fs::path("/dev/shm") / ("sortiva-ro-" + std::to_string(getpid()));
    }
    fs::permissions(root_, fs::perms::all); // the ordinary user works here
    const fs::path out = root_ / "ro-out";
    const auto check = [&] {
        const mode_t mask = umask(0);
        umask(mask);
        const auto readOnly = static_cast<unsigned>(0555 & ~mask);
        const auto modeOf = [](const fs::path& p) {
            struct stat st;
            return lstat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
        };
        Write(base / "ro/f", "f");
        Write(base / "ro/inner/g", "g");
        fs::create_directories(out);
        chmod((base / "ro/inner").c_str(), 0555);
        chmod((base / "ro").c_str(), 0555);

        FaultyFileCalls calls;
        if (c.How == Mode::MoveAcross)
            calls.Across = base.string();
        BuildRequest request;
        request.Target = out.string();
        request.Move = c.How != Mode::Copy;
        request.NodeCount = 2;
        const ItemTable items = {Item((base / "ro").string(), 1)};
        BuildReport report = BuildGroups(items, request, nullptr, &calls);
        if (c.Twice)
            report = BuildGroups(items, request, nullptr, &calls);
        EXPECT_TRUE(report.Problems.empty()) << Problems(report);
        EXPECT_EQ(At(out / "Sortiva.1/ro/f"), "f");
        EXPECT_EQ(At(out / "Sortiva.1/ro/inner/g"), "g");
        EXPECT_EQ(modeOf(out / "Sortiva.1/ro"), readOnly);
        EXPECT_EQ(modeOf(out / "Sortiva.1/ro/inner"), readOnly);
        EXPECT_EQ(fs::exists(base / "ro"), c.How == Mode::Copy);
        EXPECT_TRUE(Temporaries(out).empty());
        RemoveAll(base);
        RemoveAll(out);
        return !::testing::Test::HasFailure();
    };
    testing::ExpectAsOrdinaryUser(check);
    RemoveAll(base);
}

INSTANTIATE_TEST_SUITE_P(, ReadOnlyFolders, ::testing::ValuesIn(ReadOnlyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace sortiva
