#pragma once

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace sortiva::testing {

// Runs a program (xorriso, mtools, the headless front) without a shell, its
// standard input from /dev/null. Standard output goes to `out` (made anew),
// or with `log` when `out` is empty; standard error is appended to `log`.
// The exit code, or -1 when it could not be started or did not exit.
inline int RunTool(const std::vector<std::string>& args, const std::filesystem::path& out,
                   const std::filesystem::path& log)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Everything the program said goes to `log`.
inline int RunTool(const std::vector<std::string>& args, const std::filesystem::path& log)
{
    return RunTool(args, {}, log);
}

// What a disc burnt from a graft list holds: xorriso makes `image` from
// the list and extracts it whole into `out`. The first exit code that is
// not 0, or 0; what xorriso said goes to `log`.
inline int ExtractGraftList(const std::filesystem::path& list, const std::filesystem::path& image,
                            const std::filesystem::path& out, const std::filesystem::path& log)
{
    const int made = RunTool({"xorriso", "-as", "mkisofs", "-r", "-J", "-graft-points",
                              "-path-list", list.string(), "-o", image.string()},
                             log);
    if (made != 0)
        return made;
    return RunTool(
        {"xorriso", "-osirrox", "on", "-indev", image.string(), "-extract", "/", out.string()},
        log);
}

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace sortiva::testing
