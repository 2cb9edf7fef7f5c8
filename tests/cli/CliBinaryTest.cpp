// The sortiva-cli program itself, for faults that lie in its standard streams
// and its memory rather than in the front it runs.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Outcome {
    int status = -1; // exit status; 128 + signal when killed
    std::string err;
};

// Runs the program with standard output on `output` and, when given, its
// address space limited to `memoryLimit` bytes.
Outcome RunProgram(std::vector<std::string> args, const char* output, rlim_t memoryLimit = 0)
{
    int errPipe[2];
    if (::pipe(errPipe) != 0)
        return {};
    args.insert(args.begin(), SORTIVA_CLI);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(output, O_WRONLY);
        if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(errPipe[1], STDERR_FILENO) < 0)
            ::_exit(120);
        ::close(errPipe[0]);
        if (memoryLimit > 0) {
            const rlimit limit{memoryLimit, memoryLimit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(121);
        }
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(122);
    }
    ::close(errPipe[1]);
    Outcome outcome;
    char buffer[4096];
    for (ssize_t got; (got = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
        outcome.err.append(buffer, static_cast<std::size_t>(got));
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

TEST(SortivaCliProgram, OutputThatCannotBeWrittenIsAFailure)
{
    const std::vector<std::string> cases[] = {
        {"--group-size", "1", "--items", "/dev/null"},
        {"--group-size", "1", "--items", "/dev/null", "--json"},
        {"--help"},
        {"--version"},
    };
    for (const auto& args : cases) {
        const Outcome outcome = RunProgram(args, "/dev/full");
        EXPECT_EQ(outcome.status, 1) << args.back();
        EXPECT_EQ(outcome.err,
                  "sortiva-cli: the output could not be written: No space left on device\n")
            << args.back();
    }
    // The same run with somewhere to write succeeds.
    EXPECT_EQ(RunProgram(cases[1], "/dev/null").status, 0);
}

TEST(SortivaCliProgram, ListWithoutLineEndsTakesBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory alone needs more address space than the limit.
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    // Before, /dev/zero was read as one line until memory ran out.
    const Outcome outcome =
        RunProgram({"--group-size", "1", "--items", "/dev/zero"}, "/dev/null", rlim_t{256} << 20);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "sortiva-cli: /dev/zero: line 1: longer than 64 KiB\n");
}

} // namespace
