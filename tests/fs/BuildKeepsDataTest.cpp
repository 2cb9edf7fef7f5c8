// Ways a build could lose a user's data that are not about one destination
// name: items that lie in the target's own group folders, a file changed
// between its copy and the removal of its source, the target reached again
// from inside an item, a group folder the builder may not write, and the
// staging folder a killed build leaves.
#include "AsOtherUser.h"
#include "BuildFixture.h"
#include "ExfatImage.h"
#include "FaultyFileCalls.h"
#include "FileHandle.h"
#include "RunTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sortiva {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFileCalls;

// MoveAcross: the test makes renames out of the sources fail with EXDEV;
// MoveFromShm: the sources lie on /dev/shm, a file system of their own.
using testing::Mode;
using testing::ModeName;

bool ShmIsOwnFileSystem(const fs::path& here)
{
    struct stat shm, st;
    return stat("/dev/shm", &shm) == 0 && stat(here.c_str(), &st) == 0 && shm.st_dev != st.st_dev;
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Case, Mode>>& info)
{
    return std::string(std::get<0>(info.param).Name) + "_" + ModeName(std::get<1>(info.param));
}

// ---------------------------------------------------------------------------
// Items that lie in a group folder of the build are refused before anything
// is written, and no other item takes their names there.

struct InsideCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files;  // path under the root, content
    std::vector<std::pair<std::string, ItemIndex>> Items;    // path under the root, group
    std::vector<std::pair<std::string, std::string>> Expect; // path under the root: At()
    bool Refused = true;
    ItemIndex NotGrouped = 0; // the "Not grouped" node, after groups 1 and 2; 0: none
};
void PrintTo(const InsideCase& c, std::ostream* out)
{
    *out << c.Name;
}

const InsideCase InsideCases[] = {
    {"ListedAgainInItsGroupFolder",
     {{"out/Sortiva.1/readme.txt", "old"}, {"src/readme.txt", "new"}},
     {{"out/Sortiva.1/readme.txt", 2}, {"src/readme.txt", 1}},
     {{"out/Sortiva.1/readme.txt", "old"},
      {"out/Sortiva.1/readme (2).txt", "new"},
      {"out/Sortiva.2/readme.txt", "<none>"}}},
    {"ListedInTheNextGroupFolder",
     {{"out/Sortiva.2/readme.txt", "old"}, {"src/readme.txt", "new"}},
     {{"out/Sortiva.2/readme.txt", 1}, {"src/readme.txt", 2}},
     {{"out/Sortiva.2/readme.txt", "old"},
      {"out/Sortiva.2/readme (2).txt", "new"},
      {"out/Sortiva.1/readme.txt", "<none>"}}},
    {"GroupFolderItself",
     {{"out/Sortiva.1/x", "old"}, {"src/a", "new"}},
     {{"out/Sortiva.1", 2}, {"src/a", 1}},
     {{"out/Sortiva.1/x", "old"},
      {"out/Sortiva.1/a", "new"},
      {"out/Sortiva.2/Sortiva.1", "<none>"}}},
    {"FileInAFolderOfItsGroupFolder",
     {{"out/Sortiva.1/docs/a.txt", "old"}, {"src/docs/a.txt", "new"}},
     {{"out/Sortiva.1/docs/a.txt", 2}, {"src/docs", 1}},
     {{"out/Sortiva.1/docs/a.txt", "old"}, {"out/Sortiva.1/docs (2)/a.txt", "new"}}},
    // Items that are not built are kept from harm all the same.
    {"NotGroupedInItsGroupFolder",
     {{"out/Sortiva.1/notes.md", "the user's"}, {"src/notes.md", "new"}},
     {{"out/Sortiva.1/notes.md", 3}, {"src/notes.md", 1}},
     {{"out/Sortiva.1/notes.md", "the user's"}, {"out/Sortiva.1/notes (2).md", "new"}},
     false,
     3},
    {"InNoGroupInItsGroupFolder", // dropped after the run
     {{"out/Sortiva.2/docs/notes.md", "the user's"}, {"src/docs/notes.md", "new"}},
     {{"out/Sortiva.2/docs", 0}, {"src/docs", 2}},
     {{"out/Sortiva.2/docs/notes.md", "the user's"}, {"out/Sortiva.2/docs (2)/notes.md", "new"}},
     false},
    {"NotGroupedGroupFolderItself", // every name in it is the item's
     {{"out/Sortiva.1/notes.md", "the user's"}, {"src/notes.md", "new"}},
     {{"out/Sortiva.1", 3}, {"src/notes.md", 1}},
     {{"out/Sortiva.1/notes.md", "the user's"}, {"out/Sortiva.1/notes (2).md", "new"}},
     false,
     3},
    {"InTheTargetButNoGroupFolder",
     {{"out/loose.txt", "loose"}, {"out/Sortiva.7/seven", "7"}},
     {{"out/loose.txt", 1}, {"out/Sortiva.7/seven", 1}},
     {{"out/Sortiva.1/loose.txt", "loose"}, {"out/Sortiva.1/seven", "7"}},
     false},
};

class InsideTheTarget : public testing::BuildFixture,
                        public ::testing::WithParamInterface<std::tuple<InsideCase, Mode>> {};

TEST_P(InsideTheTarget, RefusedBeforeAnythingIsWritten)
{
    const auto& [c, mode] = GetParam();
    for (const auto& [path, content] : c.Files)
        Write(root_ / path, content);
    ItemTable items;
    for (const auto& [path, group] : c.Items)
        items.push_back(Item((root_ / path).string(), group));
    FaultyFileCalls calls;
    if (mode == Mode::MoveAcross)
        calls.Across = (root_ / "src").string(); // the items in the target move by renames
    const BuildReport report =
        BuildGroups(items, Request(c.NotGrouped != 0 ? 4 : 3, c.NotGrouped, mode != Mode::Copy),
                    nullptr, &calls);

    for (const auto& [path, what] : c.Expect)
        EXPECT_EQ(At(root_ / path), what) << path;
    if (c.Refused) {
        ASSERT_EQ(report.Problems.size(), 1u) << Problems(report);
        EXPECT_EQ(report.Problems[0].Path, PathOf(items[0]));
        EXPECT_NE(report.Problems[0].What.find("lies in the group folder"), std::string::npos);
        EXPECT_TRUE(fs::exists(PathOf(items[0])));
    } else {
        EXPECT_TRUE(report.Problems.empty()) << Problems(report);
    }
    EXPECT_TRUE(Temporaries(root_ / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(, InsideTheTarget,
                         ::testing::Combine(::testing::ValuesIn(InsideCases),
                                            ::testing::Values(Mode::Copy, Mode::Move,
                                                              Mode::MoveAcross)),
                         CaseName<InsideCase>);

// ---------------------------------------------------------------------------
// A file changed after it was copied and before its source is removed.

struct ChangeCase {
    const char* Name;
    std::function<void(const fs::path& file)> Change;
    std::string Changed; // the content after the change
};
void PrintTo(const ChangeCase& c, std::ostream* out)
{
    *out << c.Name;
}

const ChangeCase ChangeCases[] = {
    {"Appended", [](const fs::path& file) { std::ofstream(file, std::ios::app) << " and more"; },
     "first lines and more"},
    {"EditedInPlace", // same size, another modification time
     [](const fs::path& file) {
         std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << "F";
     },
     "First lines"},
    {"ModeChanged", // the data as it was: only the change time tells
     [](const fs::path& file) {
         fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
     },
     "first lines"},
};

class ChangedWhileMoved : public testing::BuildFixture,
                          public ::testing::WithParamInterface<std::tuple<ChangeCase, Mode>> {};

// Changes the first item while the second is copied.
struct ChangeDuringSecond : BuildProgress {
    std::string Second;
    std::function<void()> Change;
    bool Done = false;
    bool Continue(ItemIndex, const std::string& item, ByteCount, ByteCount) override
    {
        if (!Done && item == Second) {
            Change();
            Done = true;
        }
        return true;
    }
};

TEST_P(ChangedWhileMoved, TheChangedSourceStaysAndIsReported)
{
    const auto& [c, mode] = GetParam();
    fs::path base = root_ / "src";
    if (mode == Mode::MoveFromShm) {
        if (!ShmIsOwnFileSystem(root_))
            GTEST_SKIP() << "/dev/shm is no file system of its own here";
        base = fs::path("/dev/shm") / ("sortiva-changed-" + std::to_string(getpid()));
    }
    const std::string log = Write(base / "a.log", "first lines");
    const std::string second = Write(base / "b.bin", std::string(100000, 'b'));
    ChangeDuringSecond progress;
    progress.Second = second;
    progress.Change = [&] { c.Change(fs::exists(log) ? fs::path(log) : Out("Sortiva.1/a.log")); };
    const BuildReport report = BuildAs(mode, {Item(log, 1), Item(second, 1)}, base, &progress);
    ASSERT_TRUE(progress.Done);

    const bool across = mode == Mode::MoveAcross || mode == Mode::MoveFromShm;
    if (across) {
        ASSERT_EQ(report.Problems.size(), 1u) << Problems(report);
        EXPECT_EQ(report.Problems[0].Path, log);
        EXPECT_NE(report.Problems[0].What.find("changed while it was moved"), std::string::npos);
        EXPECT_EQ(At(log), c.Changed);                        // kept with its change
        EXPECT_EQ(At(Out("Sortiva.1/a.log")), "first lines"); // as copied
        EXPECT_FALSE(fs::exists(second));                     // the unchanged one moved
    } else {
        EXPECT_TRUE(report.Problems.empty()) << Problems(report);
        EXPECT_EQ(At(Out("Sortiva.1/a.log")), mode == Mode::Copy ? "first lines" : c.Changed);
        EXPECT_EQ(fs::exists(log), mode == Mode::Copy);
    }
    EXPECT_EQ(At(Out("Sortiva.1/b.bin")), std::string(100000, 'b'));
    if (base != root_ / "src")
        fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(, ChangedWhileMoved,
                         ::testing::Combine(::testing::ValuesIn(ChangeCases),
                                            ::testing::Values(Mode::Copy, Mode::Move,
                                                              Mode::MoveAcross, Mode::MoveFromShm)),
                         CaseName<ChangeCase>);

// ---------------------------------------------------------------------------
// The target, bind-mounted inside an item: walking the item meets it again.

class TargetInsideAnItem : public testing::BuildFixture,
                           public ::testing::WithParamInterface<Mode> {
protected:
    void TearDown() override
    {
        if (mounted_)
            testing::RunTool({"umount", (root_ / "src/A/mnt").string()}, root_ / "umount.log");
    }
    bool mounted_ = false;
};

TEST_P(TargetInsideAnItem, IsNeverEntered)
{
    const Mode mode = GetParam();
    Src("A/f", "f");
    fs::create_directories(root_ / "src/A/mnt");
    if (geteuid() != 0 || testing::RunTool({"mount", "--bind", (root_ / "out").string(),
                                            (root_ / "src/A/mnt").string()},
                                           root_ / "mount.log") != 0)
        GTEST_SKIP() << "no bind mount can be made here (needs root): "
                     << testing::ReadAll(root_ / "mount.log");
    mounted_ = true;
    const BuildReport report = BuildAs(mode, {Item((root_ / "src/A").string(), 1)}, root_ / "src");

    const std::string problems = Problems(report);
    EXPECT_NE(problems.find("reached again"), std::string::npos) << problems;
    EXPECT_FALSE(fs::exists(Out("Sortiva.1/A/mnt/Sortiva.1/A")));
    if (mode == Mode::Copy) {
        EXPECT_EQ(At(Out("Sortiva.1/A/f")), "f"); // the rest is copied
    }
    EXPECT_EQ(At(root_ / "src/A/f"), "f"); // a move that cannot be whole keeps the source
    EXPECT_TRUE(Temporaries(root_ / "out").empty());
}

// A move within one file system renames the item and walks nothing.
INSTANTIATE_TEST_SUITE_P(, TargetInsideAnItem, ::testing::Values(Mode::Copy, Mode::MoveAcross),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

// ---------------------------------------------------------------------------
// A group folder the builder may not write: each item is named.

class UnwritableGroupFolder : public testing::BuildFixture,
                              public ::testing::WithParamInterface<Mode> {};

TEST_P(UnwritableGroupFolder, NamesEveryItemNotBuilt)
{
    const Mode mode = GetParam();
    Src("docs/b", "b");
    const ItemTable table = {Item(Src("a", "a"), 1), Item((root_ / "src/docs").string(), 1)};
    fs::create_directories(Out("Sortiva.1"));
    fs::permissions(root_, fs::perms::all);
    fs::permissions(root_ / "src", fs::perms::all);
    fs::permissions(Out("Sortiva.1"), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    if (geteuid() != 0)
        fs::permissions(Out("Sortiva.1"), fs::perms::owner_write, fs::perm_options::remove);
    testing::ExpectAsOrdinaryUser([&] {
        const BuildReport report = BuildAs(mode, table, root_ / "src");
        for (const FileItem& item : table) {
            const bool named =
                std::any_of(report.Problems.begin(), report.Problems.end(),
                            [&](const BuildProblem& p) { return p.Path == PathOf(item); });
            EXPECT_TRUE(named) << PathOf(item) << " is not named in:\n" << Problems(report);
            EXPECT_TRUE(fs::exists(PathOf(item)));
        }
        return !::testing::Test::HasFailure();
    });
}

INSTANTIATE_TEST_SUITE_P(, UnwritableGroupFolder,
                         ::testing::Values(Mode::Copy, Mode::Move, Mode::MoveAcross),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

// ---------------------------------------------------------------------------
// A build killed while it copies (kill -9: nothing of its own runs) leaves
// its staging folder; the next build into that group folder removes it, and
// says so, while folders of the user's named like one stay. So too when the
// item killed was a piece of a split folder, built in a folder on its way.

struct KilledCase {
    const char* Name;
    std::string Kept; // the item's path below the group folder ("big": a whole item)
};
void PrintTo(const KilledCase& c, std::ostream* out)
{
    *out << c.Name;
}

const KilledCase KilledCases[] = {{"WholeItem", "big"}, {"PieceOfASplitFolder", "Videos/big"}};

class KilledBuild : public testing::BuildFixture,
                    public ::testing::WithParamInterface<std::tuple<KilledCase, Mode>> {};

struct DieAtTheThirdFile : BuildProgress {
    int Seen = 0;
    bool Continue(ItemIndex, const std::string&, ByteCount, ByteCount) override
    {
        if (++Seen == 4) // the item, then before its third file
            _exit(0);
        return true;
    }
};

TEST_P(KilledBuild, ItsStagingFolderIsRemovedByTheNext)
{
    const auto& [c, mode] = GetParam();
    const fs::path sources = Sources(mode);
    if (sources.empty())
        GTEST_SKIP() << "/dev/shm is no file system of its own here";
    for (int i = 0; i < 5; ++i)
        Write(sources / c.Kept / std::to_string(i), std::string(1000, 'x'));
    const std::string user = Out("Sortiva.1/.sortiva-0123456789abcdef").string();
    Write(fs::path(user) / "mine", "mine");
    const std::string lookalike = Out("Sortiva.1/.sortiva-fedcba9876543210").string();
    Write(fs::path(lookalike) / ".sortiva-staging", "not the program's");

    ItemTable items = {Item((sources / c.Kept).string(), 1)};
    if (c.Kept != "big")
        Keep(items[0], static_cast<std::uint32_t>(c.Kept.size()));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DieAtTheThirdFile die;
        (void)BuildGroups(items, Request(2), &die);
        _exit(1); // should have died on the way
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<std::string> left = Temporaries(root_ / "out");
    ASSERT_GE(left.size(), 3u) << "the killed build left no staging folder";

    const BuildReport report = BuildAs(mode, items, sources);
    EXPECT_TRUE(report.Problems.empty()) << Problems(report);
    std::string notes;
    for (const std::string& note : report.Notes)
        notes += note + "\n";
    EXPECT_NE(notes.find("left by an interrupted build"), std::string::npos) << notes;
    EXPECT_NE(notes.find("2 files (2000 bytes)"), std::string::npos) << notes;
    std::vector<std::string> now = Temporaries(root_ / "out");
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, (std::vector<std::string>{user, lookalike, lookalike + "/.sortiva-staging"}));
    EXPECT_EQ(At(Out("Sortiva.1") / c.Kept / "4"), std::string(1000, 'x'));
}

INSTANTIATE_TEST_SUITE_P(, KilledBuild,
                         ::testing::Combine(::testing::ValuesIn(KilledCases),
                                            ::testing::Values(Mode::Copy, Mode::Move,
                                                              Mode::MoveAcross, Mode::MoveFromShm)),
                         CaseName<KilledCase>);

// ---------------------------------------------------------------------------
// Folders named like staging folders, met before anything is built: only
// one an interrupted build left is removed, wherever the build makes its
// staging folders. A marker that is no plain file (a pipe would block the
// reader forever) marks no staging folder, and one whose marker another
// build holds locked is that build's, alive. The build ends in good time
// all the same, and a SIGTERM to it (taken as the front takes it) ends it.

struct LeftCase {
    const char* Name;
    std::string Folder; // where the look-alike lies, below the group folder
    std::function<void(const fs::path& folder)> Marker; // makes its marker
    bool Removed;
    bool Locked = false; // the test holds the marker locked, as a running build does
};
void PrintTo(const LeftCase& c, std::ostream* out)
{
    *out << c.Name;
}

std::string MarkerText(const fs::path& folder)
{
    return "Sortiva staging folder 5e7b1c0d " + folder.filename().string() + "\n";
}

void TrueMarker(const fs::path& folder)
{
    testing::BuildFixture::Write(folder / ".sortiva-staging", MarkerText(folder));
}

const LeftCase LeftCases[] = {
    {"LeftInTheGroupFolder", "", TrueMarker, true},
    {"LeftInAFolderOnAPiecesWay", "Videos", TrueMarker, true},
    {"MarkerIsAPipe", "",
     [](const fs::path& folder) { mkfifo((folder / ".sortiva-staging").c_str(), 0600); }, false},
    {"MarkerIsALinkToAPipe", "",
     [](const fs::path& folder) {
         mkfifo((folder / "pipe").c_str(), 0600);
         fs::create_symlink("pipe", folder / ".sortiva-staging");
     },
     false},
    {"MarkerLockedByALiveBuild", "", TrueMarker, false, true},
};

class LookAlikes : public testing::BuildFixture,
                   public ::testing::WithParamInterface<std::tuple<LeftCase, Mode>> {};

volatile std::sig_atomic_t terminated = 0;
extern "C" void NoteTerm(int)
{
    terminated = 1;
}

// Cancels once SIGTERM came.
struct StopOnTerm : BuildProgress {
    bool Continue(ItemIndex, const std::string&, ByteCount, ByteCount) override
    {
        return terminated == 0;
    }
};

TEST_P(LookAlikes, OnlyAnInterruptedBuildsIsRemoved)
{
    const auto& [c, mode] = GetParam();
    const fs::path sources = Sources(mode);
    if (sources.empty())
        GTEST_SKIP() << "/dev/shm is no file system of its own here";
    Write(sources / "Videos/a.mkv", "piece");
    Write(sources / "b.txt", "whole");
    const fs::path left = Out("Sortiva.1") / c.Folder / ".sortiva-00112233445566ff";
    Write(left / "1", "half a copy");
    c.Marker(left);
    FileHandle lock;
    if (c.Locked) {
        lock = FileHandle(open((left / ".sortiva-staging").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(flock(lock.Get(), LOCK_EX | LOCK_NB), 0);
    }
    FileItem piece = Item((sources / "Videos/a.mkv").string(), 1);
    Keep(piece, 12);
    const ItemTable items = {piece, Item((sources / "b.txt").string(), 1)};

    const fs::path said = root_ / "said.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As sortiva-cli takes the signal: noted, the build's calls go on.
        struct sigaction action {};
        action.sa_handler = NoteTerm;
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        FaultyFileCalls calls;
        if (mode == Mode::MoveAcross)
            calls.Across = sources.string();
        StopOnTerm stop;
        const BuildReport report =
            BuildGroups(items, Request(2, 0, mode != Mode::Copy), &stop, &calls);
        {
            std::ofstream out(said);
            for (const BuildProblem& p : report.Problems)
                out << "problem: " << p.Path << ": " << p.What << "\n";
            for (const std::string& note : report.Notes)
                out << "note: " << note << "\n";
        }
        _exit(terminated ? 3 : 0);
    }
    int status = 0;
    bool ended = false, signalled = false;
    const auto start = std::chrono::steady_clock::now();
    while (!ended && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended && !signalled &&
            std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) {
            kill(child, SIGTERM);
            signalled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the build hangs, and SIGTERM does not end it";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_FALSE(signalled) << "the build took more than two seconds";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string text = Read(said);
    EXPECT_EQ(text.find("problem:"), std::string::npos) << text;
    EXPECT_EQ(text.find("left by an interrupted build") != std::string::npos, c.Removed) << text;
    EXPECT_EQ(fs::exists(fs::symlink_status(left)), !c.Removed);
    EXPECT_EQ(At(Out("Sortiva.1/Videos/a.mkv")), "piece");
    EXPECT_EQ(At(Out("Sortiva.1/b.txt")), "whole");
}

INSTANTIATE_TEST_SUITE_P(, LookAlikes,
                         ::testing::Combine(::testing::ValuesIn(LeftCases),
                                            ::testing::Values(Mode::Copy, Mode::Move,
                                                              Mode::MoveAcross, Mode::MoveFromShm)),
                         CaseName<LeftCase>);

// ---------------------------------------------------------------------------
// Two builds into one folder at once: the second meets the first's staging
// folder while the first is writing in it, and leaves it alone; both
// complete. On the test's own file system and on exFAT through FUSE.

struct ConcurrentCase {
    const char* Name;
    bool Exfat;
};
void PrintTo(const ConcurrentCase& c, std::ostream* out)
{
    *out << c.Name;
}

const ConcurrentCase ConcurrentCases[] = {{"Here", false}, {"OntoExfat", true}};

class TwoBuildsAtOnce : public testing::BuildFixture,
                        public ::testing::WithParamInterface<std::tuple<ConcurrentCase, Mode>> {};

// Stops before the item's third file until the test lets it go on.
struct PauseAtTheThirdFile : BuildProgress {
    int Paused = -1; // written to once paused
    int Go = -1;     // read from to go on
    int Seen = 0;
    bool Continue(ItemIndex, const std::string&, ByteCount, ByteCount) override
    {
        if (++Seen == 4) {
            char byte = 0;
            if (write(Paused, &byte, 1) != 1 || read(Go, &byte, 1) != 1)
                _exit(4);
        }
        return true;
    }
};

TEST_P(TwoBuildsAtOnce, NeitherTakesTheOthersStagingFolderForALeftover)
{
    const auto& [c, mode] = GetParam();
    const fs::path sources = Sources(mode);
    if (sources.empty())
        GTEST_SKIP() << "/dev/shm is no file system of its own here";
    std::optional<testing::ExfatImage> exfat;
    fs::path target = root_ / "out";
    if (c.Exfat) {
        exfat.emplace(root_);
        if (!exfat->WhyNot().empty())
            GTEST_SKIP() << exfat->WhyNot();
        target = exfat->Mount();
    }
    for (int i = 0; i < 5; ++i)
        Write(sources / "first" / std::to_string(i), std::string(1000, 'a' + i));
    Write(sources / "second.txt", "second");

    int paused[2], go[2];
    ASSERT_EQ(pipe(paused), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PauseAtTheThirdFile pause;
        pause.Paused = paused[1];
        pause.Go = go[0];
        FaultyFileCalls calls;
        if (mode == Mode::MoveAcross)
            calls.Across = sources.string();
        const BuildReport report =
            BuildGroups({Item((sources / "first").string(), 1)},
                        Request(2, 0, mode != Mode::Copy, target.string()), &pause, &calls);
        _exit(report.Problems.empty() && !report.Cancelled ? 0 : 1);
    }
    close(paused[1]); // a child that ends without pausing is seen
    close(go[0]);
    char byte = 0;
    const bool pausedThere = read(paused[0], &byte, 1) == 1;
    if (!pausedThere)
        close(go[1]);
    int status = 0;
    if (!pausedThere)
        waitpid(child, &status, 0);
    ASSERT_TRUE(pausedThere) << "the first build ended before its third file";
    ASSERT_FALSE(Temporaries(target).empty()) << "the first build has no staging folder";
    const BuildReport second = BuildGroups({Item((sources / "second.txt").string(), 1)},
                                           Request(2, 0, false, target.string()));
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(paused[0]);
    close(go[1]);

    EXPECT_TRUE(second.Problems.empty()) << Problems(second);
    EXPECT_TRUE(second.Notes.empty() || second.Notes[0].find("interrupted") == std::string::npos)
        << second.Notes[0];
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first build failed";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(At(target / "Sortiva.1/first" / std::to_string(i)), std::string(1000, 'a' + i));
    EXPECT_EQ(At(target / "Sortiva.1/second.txt"), "second");
    EXPECT_TRUE(Temporaries(target).empty());
}

// A move within one file system is a rename: no staging folder to meet.
INSTANTIATE_TEST_SUITE_P(, TwoBuildsAtOnce,
                         ::testing::Combine(::testing::ValuesIn(ConcurrentCases),
                                            ::testing::Values(Mode::Copy, Mode::MoveAcross,
                                                              Mode::MoveFromShm)),
                         CaseName<ConcurrentCase>);

} // namespace
} // namespace sortiva
