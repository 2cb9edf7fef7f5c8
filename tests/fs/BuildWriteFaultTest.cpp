// A full disk, a failing device, a read error or a cancel at every write of
// a build in turn: no final name ever holds a partial file, no temporary
// is left behind, and every source stays whole unless it was moved whole.
#include "BuildFixture.h"
#include "FaultyFileCalls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace sortiva {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFileCalls;

enum class Source { Here, AcrossByTest, DevShm };

struct WriteFault {
    const char* Name;
    bool Move;
    Source From; // AcrossByTest: renames out of the sources fail with EXDEV
    bool Plain;  // reads and writes instead of the kernel's copy
    FaultyFileCalls::On On;
    int Error; // ECANCELED: the user cancels there
};
void PrintTo(const WriteFault& c, std::ostream* out)
{
    *out << c.Name;
}

const WriteFault WriteFaults[] = {
    {"CopyDiskFull", false, Source::Here, false, FaultyFileCalls::On::Write, ENOSPC},
    {"CopyDeviceErrorPlainWrites", false, Source::Here, true, FaultyFileCalls::On::Write, EIO},
    {"CopyReadError", false, Source::Here, true, FaultyFileCalls::On::Read, EIO},
    {"CopyCancelled", false, Source::Here, false, FaultyFileCalls::On::Write, ECANCELED},
    {"MoveAcrossDiskFull", true, Source::AcrossByTest, true, FaultyFileCalls::On::Write, ENOSPC},
    {"MoveAcrossReadError", true, Source::AcrossByTest, true, FaultyFileCalls::On::Read, EIO},
    {"MoveAcrossCancelled", true, Source::AcrossByTest, false, FaultyFileCalls::On::Write,
     ECANCELED},
    {"MoveFromDevShmDiskFull", true, Source::DevShm, false, FaultyFileCalls::On::Write, ENOSPC},
};

struct Cancel : BuildProgress {
    const FaultyFileCalls& Calls;
    explicit Cancel(const FaultyFileCalls& calls) : Calls(calls) {}
    bool Continue(ItemIndex, const std::string&, ByteCount, ByteCount) override
    {
        return !Calls.CancelRequested;
    }
};

class WriteFaultAt : public testing::BuildFixture,
                     public ::testing::WithParamInterface<WriteFault> {
protected:
    void SetUp() override
    {
        BuildFixture::SetUp();
        source_ = root_ / "src";
        if (GetParam().From == Source::DevShm) {
            struct stat shm, here;
            if (stat("/dev/shm", &shm) != 0 || stat(root_.c_str(), &here) != 0 ||
                shm.st_dev == here.st_dev)
                GTEST_SKIP() << "/dev/shm is no file system of its own here";
            source_ = fs::path("/dev/shm") / ("sortiva-faults-" + std::to_string(getpid()));
        }
    }
    void TearDown() override
    {
        if (source_ != root_ / "src")
            fs::remove_all(source_);
    }

    // Files of several pieces, an empty one, a folder with a link, and a
    // file an earlier build left under a name that is built again.
    void Prepare()
    {
        fs::remove_all(source_);
        fs::remove_all(root_ / "out");
        for (const auto& [path, content] : Originals)
            Write(source_ / path, content);
        fs::create_symlink("d1", source_ / "D/link");
        Write(Out("Sortiva.1/B.bin"), Old);
    }
    static std::string Pattern(char c, std::size_t n)
    {
        std::string s(n, c);
        for (std::size_t i = 0; i < n; i += 7)
            s[i] = static_cast<char>('0' + i % 10);
        return s;
    }

    const std::string Old = "an earlier build's B.bin";
    const std::map<std::string, std::string> Originals = {
        {"B.bin", Pattern('B', 10000)},
        {"D/d1", Pattern('d', 5000)},
        {"D/sub/d2", Pattern('e', 100)},
        {"E.txt", ""},
    };
    // Each item and its files.
    const std::vector<std::pair<std::string, std::vector<std::string>>> Items = {
        {"B.bin", {"B.bin"}}, {"D", {"D/d1", "D/sub/d2"}}, {"E.txt", {"E.txt"}}};
    fs::path source_;
};

TEST_P(WriteFaultAt, NoPartialFileNoTemporarySourceWhole)
{
    const WriteFault& fault = GetParam();
    bool cancelled = false;
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 100) << "the fault never stopped happening";
        SCOPED_TRACE("fault at call " + std::to_string(n));
        Prepare();
        FaultyFileCalls calls;
        calls.FailAt = n;
        calls.FailOn = fault.On;
        calls.Error = fault.Error;
        calls.Plain = fault.Plain;
        if (fault.From == Source::AcrossByTest)
            calls.Across = source_.string();
        const ItemTable items = {Item((source_ / "B.bin").string(), 1),
                                 Item((source_ / "D").string(), 1),
                                 Item((source_ / "E.txt").string(), 2)};
        Cancel cancel(calls);
        const BuildReport report = BuildGroups(items, Request(3, 0, fault.Move), &cancel, &calls);
        const std::string problems = Problems(report);

        // Every file under a final name is whole: the source's, or the one an
        // earlier build left.
        for (const auto& entry : fs::recursive_directory_iterator(root_ / "out")) {
            if (entry.is_symlink() || !entry.is_regular_file())
                continue;
            const std::string relative = fs::relative(entry.path(), root_ / "out").string();
            const std::string name = relative.substr(relative.find('/') + 1);
            const std::string content = Read(entry.path());
            const auto original = Originals.find(name);
            ASSERT_NE(original, Originals.end()) << relative;
            EXPECT_TRUE(content == original->second || (name == "B.bin" && content == Old))
                << relative << " holds " << content.size() << " bytes";
        }
        EXPECT_TRUE(Temporaries(root_ / "out").empty());

        // Each item's source is whole, or gone and whole in its group folder.
        for (const auto& [item, files] : Items) {
            const bool here = fs::exists(fs::symlink_status(source_ / item));
            for (const std::string& file : files) {
                const fs::path group = Out(item == "E.txt" ? "Sortiva.2" : "Sortiva.1");
                EXPECT_EQ(At(here ? source_ / file : group / file), Originals.at(file)) << file;
            }
            if (!fault.Move) {
                EXPECT_TRUE(here) << item;
            }
        }

        if (!calls.Hit) {
            EXPECT_TRUE(report.Problems.empty()) << problems;
            EXPECT_FALSE(report.Cancelled);
            break;
        }
        if (fault.Error == ECANCELED) {
            cancelled =
                cancelled || report.Cancelled; // not after the last piece: nothing is left to stop
            continue;
        }
        EXPECT_NE(problems.find(std::strerror(fault.Error)), std::string::npos) << problems;
        if (fault.Move) {
            EXPECT_NE(problems.find("the source was kept"), std::string::npos) << problems;
        }
    }
    if (fault.Error == ECANCELED) {
        EXPECT_TRUE(cancelled);
    }
}

INSTANTIATE_TEST_SUITE_P(, WriteFaultAt, ::testing::ValuesIn(WriteFaults),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace sortiva
