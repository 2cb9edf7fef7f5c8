#pragma once

#include "ByteCount.h"
#include "ListFormat.h"
#include "RunSettings.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sortiva {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CliOptions {
    RunSettings Settings;
    bool GroupSizeGiven = false;
    std::optional<std::string> ItemsFile; // "-" = standard input
    std::vector<std::string> Paths;       // to be measured
    bool TimeOut = false;                 // --time-limit given
    std::optional<std::string> BuildPath; // build the group folders there
    bool BuildMove = false;               // else copy
    // --medium: a preset's name, or "none"; MediumList for "list".
    std::optional<std::string> MediumName;
    bool MediumList = false;
    // A medium's figures of one's own, each replacing the preset's.
    std::optional<ByteCount> BlockSize;
    std::optional<ByteCount> EntryOverhead;
    std::optional<ByteCount> Reserve;
    std::optional<std::string> ListsPath; // write one list per group there
    ListFormat ListsFormat = ListFormat::Plain;
    bool Json = false;
    bool Help = false;
    bool Version = false;
};

// Reads the command line (without the program name). Options are named after
// the options panel; values follow as the next argument or after "=".
// Throws UsageError with a one-line message for anything it does not know,
// and for what it would otherwise have to ignore: a second item list or build
// folder, a build mode without a build folder, a list format without
// --lists, lists of paths that a move takes away. --group-size is required
// unless a preset medium gives the capacity.
[[nodiscard]] CliOptions ParseCliOptions(const std::vector<std::string>& args);

[[nodiscard]] const char* CliUsage();

} // namespace sortiva
