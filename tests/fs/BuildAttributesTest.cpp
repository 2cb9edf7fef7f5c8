// What belongs to a file besides its data: a copy keeps what cp -a keeps,
// a move what mv keeps. The test makes one fixture twice, gives one to
// cp -a (or mv) and one to the build, and compares the two results entry
// by entry: kind, mode bits, owner, times to the nanosecond, extended
// attributes, hard links, holes, device numbers and link targets.
#include "BuildFixture.h"
#include "FaultyFileCalls.h"
#include "RunTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sortiva {
namespace {

namespace fs = std::filesystem;

using testing::FaultyFileCalls;
using testing::Mode;
using testing::ModeName;

// A POSIX ACL as the kernel stores it: the owner's, user's (id), group's,
// mask's and others' permissions.
std::string Acl(std::uint16_t owner, std::uint32_t id, std::uint16_t user, std::uint16_t group,
                std::uint16_t mask, std::uint16_t other)
{
    const auto entry = [](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &tag, 2);
        std::memcpy(bytes.data() + 2, &perm, 2);
        std::memcpy(bytes.data() + 4, &id, 4);
        return bytes;
    };
    const std::uint32_t version = 2;
    std::string acl(4, '\0');
    std::memcpy(acl.data(), &version, 4);
    return acl + entry(0x01, owner, ~0u) + entry(0x02, user, id) + entry(0x04, group, ~0u) +
           entry(0x10, mask, ~0u) + entry(0x20, other, ~0u);
}

// User 1234 may read.
std::string AccessAcl()
{
    return Acl(6, 1234, 4, 4, 4, 0);
}

// The fixture, in item: everything cp -a keeps that this user may make.
void MakeFixture(const fs::path& item)
{
    using testing::BuildFixture;
    const bool root = geteuid() == 0;
    fs::create_directories(item / "sub");
    BuildFixture::Write(item / "plain.txt", "plain");
    chmod((item / "plain.txt").c_str(), 0640);
    setxattr((item / "plain.txt").c_str(), "user.note", "hello", 5, 0);
    BuildFixture::Write(item / "setuid", "x");
    chmod((item / "setuid").c_str(), 04755);
    BuildFixture::Write(item / "setgid", "x");
    chmod((item / "setgid").c_str(), 02750);
    fs::create_directories(item / "sticky");
    chmod((item / "sticky").c_str(), 01777);
    BuildFixture::Write(item / "hard", "linked");
    link((item / "hard").c_str(), (item / "sub/hard too").c_str());
    {
        // 8 MiB with 8 KiB of data in the middle.
        const int fd = open((item / "sparse.bin").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string data(8192, 's');
        EXPECT_EQ(ftruncate(fd, 8 << 20), 0);
        EXPECT_EQ(pwrite(fd, data.data(), data.size(), 4 << 20), 8192);
        close(fd);
    }
    symlink("plain.txt", (item / "link").c_str());
    mkfifo((item / "pipe").c_str(), 0640);
    if (root) {
        BuildFixture::Write(item / "owned", "theirs");
        chown((item / "owned").c_str(), 1234, 5678);
        chmod((item / "owned").c_str(), 06750); // after chown, which clears them
        mknod((item / "null").c_str(), S_IFCHR | 0620, makedev(1, 3));
        lchown((item / "link").c_str(), 1234, 5678);
        setxattr((item / "plain.txt").c_str(), "trusted.origin", "fixture", 7, 0);
        BuildFixture::Write(item / "acl", "acl");
        const std::string acl = AccessAcl();
        setxattr((item / "acl").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0);
    }
    fs::create_directories(item / "read-only");
    BuildFixture::Write(item / "read-only/f", "f");
    // Times last, deepest first, each its own to the nanosecond.
    std::vector<fs::path> all;
    for (const auto& entry : fs::recursive_directory_iterator(item))
        all.push_back(entry.path());
    std::sort(all.begin(), all.end(), std::greater<>());
    all.push_back(item);
    long k = 0;
    for (const fs::path& p : all) {
        ++k;
        const timespec times[2] = {{1500000000 + k, 111 * k}, {1400000000 + k, 123456789 - k}};
        utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    chmod((item / "read-only").c_str(), 0555);
    chmod(item.c_str(), 0750);
}

struct Tree {
    std::vector<std::string> Lines;
    long long Allocated = 0; // bytes on disk, each inode once
};

// Everything about the tree at item that cp -a and mv keep, one line an
// entry, in name order; hard links as the first path of their inode.
Tree Describe(const fs::path& item)
{
    std::vector<fs::path> all{item};
    for (const auto& entry : fs::recursive_directory_iterator(item))
        all.push_back(entry.path());
    std::sort(all.begin(), all.end());
    Tree tree;
    std::map<std::pair<dev_t, ino_t>, std::string> inodes;
    for (const fs::path& p : all) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0)
            continue;
        const std::string rel = p == item ? "." : p.lexically_relative(item).string();
        std::string line = rel;
        char mode[32];
        std::snprintf(mode, sizeof mode, " %06o", static_cast<unsigned>(st.st_mode));
        line += mode;
        line += " " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
        line += " mtime " + std::to_string(st.st_mtim.tv_sec) + "." +
                std::to_string(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode)) {
            line += " size " + std::to_string(st.st_size);
            line += static_cast<long long>(st.st_blocks) * 512 < st.st_size ? " holes" : "";
            const auto [first, fresh] = inodes.emplace(std::make_pair(st.st_dev, st.st_ino), rel);
            if (!fresh)
                line += " same as " + first->second;
            else
                tree.Allocated += static_cast<long long>(st.st_blocks) * 512;
        }
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            line += " device " + std::to_string(major(st.st_rdev)) + "," +
                    std::to_string(minor(st.st_rdev));
        if (S_ISLNK(st.st_mode)) {
            line += " -> " + fs::read_symlink(p).string();
        } else {
            char names[4096];
            const ssize_t n = llistxattr(p.c_str(), names, sizeof names);
            std::set<std::string> sorted;
            for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1)
                sorted.insert(names + at);
            for (const std::string& name : sorted) {
                char value[256];
                const ssize_t size = lgetxattr(p.c_str(), name.c_str(), value, sizeof value);
                line += " " + name + "=" +
                        (size < 0 ? std::string("?")
                                  : std::to_string(std::hash<std::string>{}(
                                        std::string(value, static_cast<std::size_t>(size)))));
            }
        }
        tree.Lines.push_back(line);
    }
    return tree;
}

std::string Differences(const Tree& expected, const Tree& got)
{
    std::string text;
    for (const std::string& line : expected.Lines)
        if (std::find(got.Lines.begin(), got.Lines.end(), line) == got.Lines.end())
            text += "  expected: " + line + "\n";
    for (const std::string& line : got.Lines)
        if (std::find(expected.Lines.begin(), expected.Lines.end(), line) == expected.Lines.end())
            text += "  built:    " + line + "\n";
    return text;
}

class BuildAttributes : public testing::BuildFixture, public ::testing::WithParamInterface<Mode> {
protected:
    void SetUp() override
    {
        BuildFixture::SetUp();
        sources_ = root_;
        if (GetParam() == Mode::MoveAcross) {
            struct stat shm, here;
            if (stat("/dev/shm", &shm) != 0 || stat(root_.c_str(), &here) != 0 ||
                shm.st_dev == here.st_dev)
                GTEST_SKIP() << "/dev/shm is no file system of its own here";
            sources_ = fs::path("/dev/shm") / ("sortiva-attributes-" + std::to_string(getpid()));
        }
    }
    void TearDown() override
    {
        if (sources_ != root_) {
            std::error_code ignored;
            fs::permissions(sources_ / "theirs/item/read-only", fs::perms::owner_all,
                            fs::perm_options::add, ignored);
            fs::permissions(sources_ / "ours/item/read-only", fs::perms::owner_all,
                            fs::perm_options::add, ignored);
            fs::remove_all(sources_, ignored);
        }
    }
    fs::path sources_;
};

// The build and cp -a (or mv) into folders alike, each with a default ACL
// when given one: what each built is compared entry by entry.
void CompareWithTool(const fs::path& root, const fs::path& sources, Mode mode,
                     const std::string& defaultAcl)
{
    using testing::BuildFixture;
    const fs::path theirs = sources / "theirs/item";
    const fs::path ours = sources / "ours/item";
    MakeFixture(theirs);
    MakeFixture(ours);
    ASSERT_EQ(Differences(Describe(theirs), Describe(ours)), "") << "the two fixtures differ";

    fs::create_directories(root / "reference");
    fs::create_directories(root / "out");
    for (const fs::path& folder : {root / "reference", root / "out"}) {
        if (!defaultAcl.empty()) {
            ASSERT_EQ(setxattr(folder.c_str(), "system.posix_acl_default", defaultAcl.data(),
                               defaultAcl.size(), 0),
                      0)
                << std::strerror(errno);
        }
    }
    const std::vector<std::string> tool =
        mode == Mode::Copy
            ? std::vector<std::string>{"cp", "-a", theirs.string(), (root / "reference").string()}
            : std::vector<std::string>{"mv", theirs.string(), (root / "reference").string()};
    ASSERT_EQ(testing::RunTool(tool, root / "tool.log"), 0) << testing::ReadAll(root / "tool.log");
    BuildRequest request;
    request.Target = (root / "out").string();
    request.Move = mode != Mode::Copy;
    request.NodeCount = 2;
    PathList paths;
    FileItem item;
    item.Id = paths.Add(ours.string());
    item.Group = 1;
    const BuildReport report = BuildGroups({item}, paths, request);

    EXPECT_TRUE(report.Problems.empty()) << BuildFixture::Problems(report);
    EXPECT_TRUE(report.Notes.empty()) << report.Notes.front();
    const Tree expected = Describe(root / "reference/item");
    const Tree built = Describe(root / "out/Sortiva.1/item");
    EXPECT_EQ(Differences(expected, built), "");
    // Holes and hard links take no more room than cp -a's.
    EXPECT_LE(built.Allocated, expected.Allocated);
    EXPECT_EQ(fs::exists(ours), mode == Mode::Copy);
    EXPECT_TRUE(BuildFixture::Temporaries(root / "out").empty());
}

TEST_P(BuildAttributes, KeptAsCpAAndMvKeepThem)
{
    CompareWithTool(root_, sources_, GetParam(), {});
}

// Where the target folder has a default ACL (user nobody may do anything),
// cp -a and mv give the copies none: nor does the build, or that user could
// read what the source never let them.
TEST_P(BuildAttributes, NoAclInheritedAtTheTarget)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the fixture's owners and ACLs need root";
    CompareWithTool(root_, sources_, GetParam(), Acl(7, 65534, 7, 5, 7, 5));
}

INSTANTIATE_TEST_SUITE_P(, BuildAttributes,
                         ::testing::Values(Mode::Copy, Mode::Move, Mode::MoveAcross),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

// ---------------------------------------------------------------------------
// Hard links: every name of one file in a group folder is one file there, as
// cp -a keeps them, however many linked files there are and wherever in the
// group folder their names land (in two items, in two pieces' folders).

struct LinkCase {
    const char* Name;
    int Files;                     // files "f<i>" of folder "d" under each source name
    std::vector<std::string> Kept; // the items: their kept paths ("d": whole)
    std::vector<std::pair<std::string, std::string>> Linked; // built names, one file each
};
void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.Name;
}

const LinkCase LinkCases[] = {
    // More linked files than the usual limit of open files (1024), were each
    // first copy kept open.
    {"ManyLinkedFiles",
     1500,
     {"many"},
     {{"many/d/f0", "many/e/f0"}, {"many/d/f1499", "many/e/f1499"}}},
    {"NamesInTwoItems", 1, {"one", "two"}, {{"one/d/f0", "two/e/f0"}}},
    {"NamesInTwoPiecesFolders",
     1,
     {"Videos/a/one", "Videos/b/two"},
     {{"Videos/a/one/d/f0", "Videos/b/two/e/f0"}}},
};

class HardLinks : public testing::BuildFixture,
                  public ::testing::WithParamInterface<std::tuple<LinkCase, Mode>> {};

TEST_P(HardLinks, EveryNameOfAFileIsOneFileInTheGroupFolder)
{
    const auto& [c, mode] = GetParam();
    const fs::path sources = Sources(mode);
    if (sources.empty())
        GTEST_SKIP() << "/dev/shm is no file system of its own here";
    // The first item's d/f<i> and the last item's e/f<i> are one file.
    const fs::path first = sources / c.Kept.front(), last = sources / c.Kept.back();
    fs::create_directories(last / "e");
    for (int i = 0; i < c.Files; ++i) {
        const std::string name = "f" + std::to_string(i);
        Write(first / "d" / name, name);
        ASSERT_EQ(link((first / "d" / name).c_str(), (last / "e" / name).c_str()), 0);
    }
    ItemTable items;
    for (const std::string& kept : c.Kept) {
        items.push_back(Item((sources / kept).string(), 1));
        if (kept.find('/') != std::string::npos)
            Keep(items.back(), static_cast<std::uint32_t>(kept.size()));
    }
    const BuildReport report = BuildAs(mode, items, sources);

    EXPECT_TRUE(report.Problems.empty()) << Problems(report);
    EXPECT_TRUE(report.Notes.empty()) << report.Notes.front();
    for (const auto& [a, b] : c.Linked) {
        struct stat one, two;
        ASSERT_EQ(lstat(Out("Sortiva.1/" + a).c_str(), &one), 0) << a;
        ASSERT_EQ(lstat(Out("Sortiva.1/" + b).c_str(), &two), 0) << b;
        EXPECT_EQ(one.st_ino, two.st_ino) << a << " and " << b << " are two files";
        EXPECT_EQ(At(Out("Sortiva.1/" + b)), fs::path(b).filename().string());
    }
    std::set<ino_t> inodes;
    std::size_t names = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Out("Sortiva.1")))
        if (entry.is_regular_file()) {
            struct stat st;
            ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
            inodes.insert(st.st_ino);
            ++names;
        }
    EXPECT_EQ(names, 2u * c.Files);
    EXPECT_EQ(inodes.size(), static_cast<std::size_t>(c.Files));
}

INSTANTIATE_TEST_SUITE_P(, HardLinks,
                         ::testing::Combine(::testing::ValuesIn(LinkCases),
                                            ::testing::Values(Mode::Copy, Mode::Move,
                                                              Mode::MoveAcross, Mode::MoveFromShm)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    ModeName(std::get<1>(info.param));
                         });

} // namespace
} // namespace sortiva
