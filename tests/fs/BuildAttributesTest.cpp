// What belongs to a file besides its data: a copy keeps what cp -a keeps,
// a move what mv keeps. The test makes one fixture twice, gives one to
// cp -a (or mv) and one to the build, and compares the two results entry
// by entry: kind, mode bits, owner, times to the nanosecond, extended
// attributes, hard links, holes, device numbers and link targets.
#include "BuildFixture.h"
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

using testing::Mode;
using testing::ModeName;

// A POSIX ACL as the kernel stores it: user 1234 may read.
std::string AccessAcl()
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
    return acl + entry(0x01, 6, ~0u) + entry(0x02, 4, 1234) + entry(0x04, 4, ~0u) +
           entry(0x10, 4, ~0u) + entry(0x20, 0, ~0u);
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

TEST_P(BuildAttributes, KeptAsCpAAndMvKeepThem)
{
    const Mode mode = GetParam();
    const fs::path theirs = sources_ / "theirs/item";
    const fs::path ours = sources_ / "ours/item";
    MakeFixture(theirs);
    MakeFixture(ours);
    ASSERT_EQ(Differences(Describe(theirs), Describe(ours)), "") << "the two fixtures differ";

    fs::create_directories(root_ / "reference");
    const std::vector<std::string> tool =
        mode == Mode::Copy
            ? std::vector<std::string>{"cp", "-a", theirs.string(), (root_ / "reference").string()}
            : std::vector<std::string>{"mv", theirs.string(), (root_ / "reference").string()};
    ASSERT_EQ(testing::RunTool(tool, root_ / "tool.log"), 0)
        << testing::ReadAll(root_ / "tool.log");
    const BuildReport report =
        BuildGroups({Item(ours.string(), 1)}, Request(2, 0, mode != Mode::Copy));

    EXPECT_TRUE(report.Problems.empty()) << Problems(report);
    EXPECT_TRUE(report.Notes.empty()) << report.Notes.front();
    const Tree expected = Describe(root_ / "reference/item");
    const Tree built = Describe(Out("Sortiva.1/item"));
    EXPECT_EQ(Differences(expected, built), "");
    // Holes and hard links take no more room than cp -a's.
    EXPECT_LE(built.Allocated, expected.Allocated);
    EXPECT_EQ(fs::exists(ours), mode == Mode::Copy);
    EXPECT_TRUE(Temporaries(root_ / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(, BuildAttributes,
                         ::testing::Values(Mode::Copy, Mode::Move, Mode::MoveAcross),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

} // namespace
} // namespace sortiva
