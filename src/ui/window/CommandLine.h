#pragma once

#include <string>
#include <vector>

namespace sortiva {

// What the window program's command line asks for: `sortiva [PATH...]`, as a
// file manager's "Open with" passes the chosen files and folders, plus
// --version and --help. An option the program does not know is reported and
// otherwise ignored, so that a launcher's extra arguments do no harm.
struct CommandLine {
    bool Exit = false; // print Output and end at once, before any window
    int ExitCode = 0;
    std::string Output;             // for standard output
    std::string Warning;            // for standard error; the program goes on
    std::vector<std::string> Paths; // absolute, in the given order, the system's own bytes
};

// arguments: argv as bytes, the program's name first. Relative paths are
// taken from folder (the current folder), as a file manager's drop would give
// them: absolute, without "." parts, doubled or trailing slashes.
[[nodiscard]] CommandLine ReadCommandLine(const std::vector<std::string>& arguments,
                                          const std::string& folder);

// argv as bytes.
[[nodiscard]] std::vector<std::string> RawArguments(int argc, char** argv);

} // namespace sortiva
