// A signal to sortiva-cli while it groups ends the search as the window's
// Stop does: the groups formed so far are listed, the other items are in no
// group, nothing is built, and the program exits as a shell reports the
// signal. On a terminal a long search shows, from its first second, the
// clock, the group being formed and its best total so far, and says what
// ends it; elsewhere it writes none of that.

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace sortiva {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t DvdSize = 4707319808;

// 4000 videos of 1/16 to 1/6 of a DVD, odd sizes, no tolerance: seconds of
// search, since no odd count of them fills the group.
void WriteLongList(const fs::path& list)
{
    std::mt19937_64 rng(DvdSize);
    std::ofstream out(list);
    for (int i = 0; i < 4000; ++i)
        out << (std::uniform_int_distribution<std::uint64_t>(DvdSize / 16, DvdSize / 6)(rng) | 1)
            << "\tvideo" << i << ".mkv\n";
}

// Starts sortiva-cli on the list with standard output and error on the
// given descriptors.
pid_t Start(const fs::path& list, const fs::path& target, int out, int err)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
        _exit(120);
    const std::string items = list.string(), build = target.string();
    const std::string size = std::to_string(DvdSize);
    execl(SORTIVA_CLI, SORTIVA_CLI, "--items", items.c_str(), "--group-size", size.c_str(),
          "--unit", "bytes", "--tolerance", "none", "--build-path", build.c_str(),
          static_cast<char*>(nullptr));
    _exit(122);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SignalCase {
    const char* Name;
    int Signal;
    int Status;
};
void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.Name;
}

class CliGroupingStop : public ::testing::TestWithParam<SignalCase> {
protected:
    testing::TempFolder folder_{"grouping-stop"};
};

TEST_P(CliGroupingStop, ListsTheGroupsSoFarAndBuildsNothing)
{
    const SignalCase& c = GetParam();
    const fs::path& root = folder_.Path();
    WriteLongList(root / "list.txt");
    fs::create_directories(root / "out");
    const int out = open((root / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((root / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    ASSERT_GE(err, 0);
    const pid_t child = Start(root / "list.txt", root / "out", out, err);
    close(out);
    close(err);
    ASSERT_GT(child, 0);
    usleep(500000); // well into the search
    kill(child, c.Signal);
    const Clock::time_point signalled = Clock::now();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();

    const std::string listing = ReadFile(root / "out.txt");
    const std::string said = ReadFile(root / "err.txt");
    ASSERT_NE(listing.find("\nIn no group\n"), std::string::npos)
        << "the search ended before the signal came";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), c.Status);
    EXPECT_NE(listing.find("\n1.  "), std::string::npos) << "no group formed before the signal";
    EXPECT_NE(said.find(std::string("the search was stopped by ") + c.Name), std::string::npos)
        << said;
    EXPECT_EQ(said.find("Grouping"), std::string::npos) << "progress in a file: " << said;
    EXPECT_TRUE(fs::is_empty(root / "out"));
    // Listing 4,000 items and leaving: a search that heeds the signal at once.
    EXPECT_LT(seconds, 2.0);
}

const SignalCase SignalCases[] = {
    {"SIGINT", SIGINT, 130},
    {"SIGTERM", SIGTERM, 143},
};

INSTANTIATE_TEST_SUITE_P(, CliGroupingStop, ::testing::ValuesIn(SignalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Standard error on a terminal: after a second, a note on Ctrl-C and
// --time-limit, then the clock line.
TEST(CliGroupingProgress, ATerminalSeesTheClockTheGroupAndItsBestTotal)
{
    testing::TempFolder folder("grouping-terminal");
    const fs::path& root = folder.Path();
    WriteLongList(root / "list.txt");
    fs::create_directories(root / "out");
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    const int out = open("/dev/null", O_WRONLY);
    ASSERT_GE(side, 0);
    ASSERT_GE(out, 0);
    const pid_t child = Start(root / "list.txt", root / "out", out, side);
    close(side);
    close(out);
    ASSERT_GT(child, 0);

    std::string seen;
    bool signalled = false;
    const Clock::time_point start = Clock::now();
    for (;;) {
        pollfd wait{terminal, POLLIN, 0};
        if (poll(&wait, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t got = read(terminal, buffer, sizeof buffer);
            if (got <= 0)
                break; // the program has gone: the terminal hangs up
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        if (!signalled && (seen.find("Grouping 00:00:01") != std::string::npos ||
                           Clock::now() - start > std::chrono::seconds(60))) {
            kill(child, SIGINT);
            signalled = true;
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(terminal);
    EXPECT_NE(seen.find("Ctrl-C stops it and lists the groups formed so far"), std::string::npos)
        << seen;
    EXPECT_NE(seen.find("--time-limit MINUTES"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Grouping 00:00:01: group "), std::string::npos) << seen;
    EXPECT_NE(seen.find(", best so far "), std::string::npos) << seen;
    EXPECT_NE(seen.find("the search was stopped by SIGINT"), std::string::npos) << seen;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
}

} // namespace
} // namespace sortiva
