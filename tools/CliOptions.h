#pragma once

#include "ByteCount.h"
#include "ListFormat.h"
#include "RunOptions.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sortiva {

// A command line that cannot be run. Misuse of the options themselves (an
// unknown one, a value missing, a combination that makes no sense) comes
// with a hint at --help, as GNU programs give it; a bad value is said alone.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message, bool hint = false)
        : std::runtime_error(message), hint_(hint)
    {
    }
    [[nodiscard]] bool Hint() const { return hint_; }

private:
    bool hint_;
};

struct CliOptions {
    // The run as asked for; with a medium, ResolveCliMedium makes its group
    // size what the medium's reserve leaves.
    RunOptions Run;
    bool GroupSizeGiven = false;
    std::string GroupSizeTyped;           // --group-size as typed
    bool GroupSizeBare = false;           // a number without a unit: bytes
    std::optional<std::string> ItemsFile; // "-" = standard input
    bool ItemsNul = false;                // its records end in NUL, not LF
    // Each listed item is built under its path below this folder.
    std::optional<std::string> KeepPathsFrom;
    std::vector<std::string> Paths;       // to be measured
    bool SplitFolders = false;            // folders that do not fit stand for their contents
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
    bool Quiet = false;   // no notes, no progress
    bool Verbose = false; // each file named as it is built
    bool Help = false;
    bool Version = false;
};

// Reads the command line (without the program name). Long options are named
// after the options panel, and those of its options are bound to them by
// OptionTable: they start at the panel's defaults and are converted as the
// panel's texts are. Their values follow as the next argument or after "=".
// The common ones have a short form too: flags may be bundled ("-qj"), a
// value follows as the next argument or joined ("-s700M"). "--" ends the
// options. The group size is a shell size (ParseShellSize), or with --unit a
// plain number in that unit, as the panel reads it.
// Throws UsageError with a one-line message for anything it does not know,
// and for what it would otherwise have to ignore: a second item list or build
// folder, a build mode without a build folder, a list format without
// --lists, lists of paths that a move takes away, --unit beside a size with
// its own unit, --keep-paths-from without an item list. --group-size is
// required unless a preset medium gives the capacity. Throws SettingError for
// a group size that is no size (negative, or beyond 64 bits).
[[nodiscard]] CliOptions ParseCliOptions(const std::vector<std::string>& args);

[[nodiscard]] const char* CliUsage();

} // namespace sortiva
