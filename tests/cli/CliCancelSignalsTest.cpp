// A signal to sortiva-cli during a build: the build stops as the window's
// Cancel stops it, says so, leaves no staging folder and exits as a shell
// reports the signal.

#include "CancelSignals.h"
#include "GroupBuilder.h"
#include "PathList.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sortiva {
namespace {

namespace fs = std::filesystem;

struct SignalCase {
    const char* Name;
    int Signal;
    int Status;
};
void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.Name;
}

// The staged copy of the first item, once the build is writing it.
bool CopyUnderWay(const fs::path& group)
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(group, ignored))
        if (entry.path().filename().string().rfind(".sortiva-", 0) == 0 &&
            fs::exists(entry.path() / "1", ignored))
            return true;
    return false;
}

class CliCancelSignals : public ::testing::TestWithParam<SignalCase> {
protected:
    testing::TempFolder folder_{"signals"};
};

TEST_P(CliCancelSignals, CancelTheBuildAndLeaveNoStagingFolder)
{
    const SignalCase& c = GetParam();
    const fs::path& root = folder_.Path();
    // Many files, so that the copy is under way long after it is seen.
    const std::string block(4096, 'x');
    fs::create_directories(root / "big");
    for (int i = 0; i < 20000; ++i)
        std::ofstream(root / "big" / std::to_string(i), std::ios::binary) << block;
    fs::create_directories(root / "out");
    std::ofstream(root / "items.txt") << "1000\t" << (root / "big").string() << "\n";

    const fs::path err = root / "err.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int out = open("/dev/null", O_WRONLY);
        const int log = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || log < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(log, STDERR_FILENO) < 0)
            _exit(120);
        const std::string items = (root / "items.txt").string();
        const std::string target = (root / "out").string();
        execl(SORTIVA_CLI, SORTIVA_CLI, "--items", items.c_str(), "--group-size", "1000", "--unit",
              "Gb", "--build-path", target.c_str(), static_cast<char*>(nullptr));
        _exit(122);
    }
    int status = 0;
    bool signalled = false;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (!signalled && CopyUnderWay(root / "out/Sortiva.1")) {
            kill(child, c.Signal);
            signalled = true;
        }
        usleep(200);
    }
    ASSERT_TRUE(signalled) << "the build ended before it was seen under way";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), c.Status);
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find(std::string("cancelled by ") + c.Name), std::string::npos) << said;
    EXPECT_NE(said.find("not built: the build was cancelled"), std::string::npos) << said;
    for (const auto& entry : fs::recursive_directory_iterator(root / "out"))
        EXPECT_NE(entry.path().filename().string().rfind(".sortiva-", 0), 0u) << entry.path();
    EXPECT_FALSE(fs::exists(root / "out/Sortiva.1/big")); // cancelled before it was complete
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "big"), fs::directory_iterator()), 20000);
}

// Told of the preparation; a signal arrives while the third group folder is
// being prepared, as Ctrl+C would on a slow target.
class SignalWhilePreparing : public BuildProgress {
public:
    explicit SignalWhilePreparing(int signal) : signal_(signal) {}
    bool Continue(ItemIndex, const std::string&, ByteCount, ByteCount) override
    {
        ++files;
        return true;
    }
    bool Preparing(BuildStep step, std::size_t done, std::size_t) override
    {
        if (step == BuildStep::GroupFolders) {
            ++folders;
            if (done == 2)
                raise(signal_);
        }
        return true;
    }
    int folders = 0;
    int files = 0;

private:
    int signal_;
};

class CancelSignalsPreparing : public ::testing::TestWithParam<SignalCase> {
protected:
    testing::TempFolder folder_{"preparing"};
};

TEST_P(CancelSignalsPreparing, ASignalEndsThePreparationOfGroupFolders)
{
    const fs::path& root = folder_.Path();
    fs::create_directories(root / "out");
    ItemTable items;
    PathList paths;
    for (ItemIndex g = 1; g <= 40; ++g) {
        const fs::path file = root / ("item-" + std::to_string(g));
        std::ofstream(file) << "x";
        FileItem item;
        item.Id = paths.Add(file.string());
        item.Size = 1;
        item.Group = g;
        items.push_back(item);
    }
    SignalWhilePreparing next(GetParam().Signal);
    BuildReport report;
    int received = 0;
    {
        CancelSignals signals(&next);
        report = BuildGroups(items, paths, BuildRequest{(root / "out").string(), false, 41, 0},
                             &signals);
        received = signals.Received();
    }
    EXPECT_EQ(received, GetParam().Signal);
    EXPECT_TRUE(report.Cancelled);
    EXPECT_EQ(next.folders, 3) << "the preparation went on after the signal";
    EXPECT_EQ(next.files, 0);
    for (ItemIndex g = 1; g <= 40; ++g)
        EXPECT_FALSE(fs::exists(root / "out" / ("Sortiva." + std::to_string(g)) /
                                ("item-" + std::to_string(g))));
}

const SignalCase SignalCases[] = {
    {"SIGINT", SIGINT, 130},
    {"SIGTERM", SIGTERM, 143},
    {"SIGHUP", SIGHUP, 129},
};

INSTANTIATE_TEST_SUITE_P(, CliCancelSignals, ::testing::ValuesIn(SignalCases),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(, CancelSignalsPreparing, ::testing::ValuesIn(SignalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace sortiva
