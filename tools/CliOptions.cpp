/*
 * Turns the command line into a CliOptions, or throws at the first thing found wrong.
 * ParseCliOptions walks the arguments, looks each option up in kOptions, pairs it with its value
 * and hands both to an OptionReader. Take checks one value by itself and stores it, either in the
 * CliOptions or as a panel value in values_. Finish runs once after the last Take, because the
 * meaning of the group size and the checks on combinations depend on options that may stand in any
 * order. It ends by converting values_ into the run.
 */
#include "CliOptions.h"

#include "MediumPresets.h"

#include "ParseDecimal.h"
#include "ShellSize.h"
#include "Units.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

namespace sortiva {

namespace {

// The result is the unit's index, which is what values_ stores; Finish uses the same index to look
// the name up again in UnitNames.
int ReadUnit(const std::string& option, const std::string& value)
{
    const auto unit = UnitIndex(value);
    if (!unit)
        throw UsageError(option + ": unknown unit '" + value + "' (bytes, Kb, Mb or Gb)");
    return *unit;
}

// A tolerance or merging mode: the item of its radio group.
int ReadMode(const std::string& option, const std::string& value)
{
    // The position in LimitItemNames is itself the stored value, so the order of those names must
    // stay that of the radio group.
    for (std::size_t item = 0; item < LimitItemNames.size(); ++item)
        if (value == LimitItemNames[item])
            return static_cast<int>(item);
    throw UsageError(option + ": unknown mode '" + value + "' (proportional, fixed or none)");
}

// The items of the panel's "Groups building" radio group.
constexpr std::string_view BuildModeNames[] = {"copy", "move"};

// Numbers are checked as they come, so that a typing error is reported
// instead of quietly meaning "no tolerance"; they are converted with the rest.
std::string ReadNumber(const std::string& option, const std::string& value)
{
    // Parsed only to see whether it throws: the number is dropped and the text itself goes on to
    // values_.
    try {
        (void)ParseDecimal(value);
    } catch (const ConversionError&) {
        throw UsageError(option + ": '" + value + "' is not a number");
    }
    return value;
}

// A medium's figure: a whole number of bytes.
ByteCount ReadBytes(const std::string& option, const std::string& value)
{
    // from_chars skips no blanks and stops at the first character that is not part of the number.
    // For "4096k" it stops at the 'k', short of the end, and the text is refused; a figure too
    // large for ByteCount is refused through ec.
    ByteCount bytes = 0;
    const char* end = value.data() + value.size();
    const auto [stop, ec] = std::from_chars(value.data(), end, bytes);
    if (value.empty() || ec != std::errc() || stop != end)
        throw UsageError(option + ": '" + value + "' is not a whole number of bytes");
    return bytes;
}

// One row of the option table. Long includes its dashes, Short does not, and Value tells the
// parser whether to fetch a value before calling Take.
struct OptionName {
    std::string_view Long;
    char Short; // 0: none
    bool Value; // takes one
};

// Each row needs a branch of the same long name in OptionReader::Take, which passes silently over
// a name it does not test for. Note '0' against 0: the first is the character typed as -0, the
// second means that there is no short form.
constexpr OptionName kOptions[] = {
    {"--help", 'h', false},         {"--version", 'V', false},     {"--json", 'j', false},
    {"--quiet", 'q', false},        {"--verbose", 'v', false},     {"--items", 0, true},
    {"--items0", '0', true},        {"--group-size", 's', true},   {"--unit", 0, true},
    {"--tolerance", 0, true},       {"--tolerance-coef", 0, true}, {"--tolerance-size", 0, true},
    {"--tolerance-unit", 0, true},  {"--merge", 0, true},          {"--merge-coef", 0, true},
    {"--merge-size", 0, true},      {"--merge-unit", 0, true},     {"--time-limit", 0, true},
    {"--build-path", 'o', true},    {"--build-mode", 0, true},     {"--medium", 'm', true},
    {"--block-size", 0, true},      {"--entry-overhead", 0, true}, {"--reserve", 0, true},
    {"--lists", 'l', true},         {"--list-format", 0, true},    {"--split-folders", 'S', false},
    {"--keep-paths-from", 0, true},
};

// Only the whole name matches, so a shortened form such as "--tol" is unknown. The pointer leads
// into the constant table and stays valid.
const OptionName* FindLong(std::string_view name)
{
    for (const OptionName& option : kOptions)
        if (option.Long == name)
            return &option;
    return nullptr;
}

// Testing for 0 first keeps a zero character from matching the rows that have no short form.
const OptionName* FindShort(char name)
{
    for (const OptionName& option : kOptions)
        if (option.Short != 0 && option.Short == name)
            return &option;
    return nullptr;
}

// Whether a size text ends in a unit of its own ("700M", "4.7 GB").
bool HasUnit(std::string_view text)
{
    // Trailing blanks go first, so that "4.7 GB " is judged by its 'B'.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // A text without a digit has no unit, whatever letter it ends in; ReadNumber then judges it.
    // An empty text has no digit either, and the && below then never reaches back(), which must
    // not be called on it.
    const bool number = text.find_first_of("0123456789") != std::string_view::npos;
    return number && ((text.back() >= 'a' && text.back() <= 'z') ||
                      (text.back() >= 'A' && text.back() <= 'Z'));
}

// Everything but the order-free checks: one option and its value at a time.
class OptionReader {
public:
    // Keeps a reference only, so the CliOptions must outlive the reader.
    explicit OptionReader(CliOptions& options) : options_(options) {}

    void Take(const OptionName& option, const std::string& value);
    // To be called once, after the last Take; until then the Run of the options is not filled in.
    void Finish();

private:
    CliOptions& options_;
    OptionValues values_; // the panel's options, as given
    // Held back as text, since only Finish knows whether --unit was given too.
    std::optional<std::string> groupSize_;
    // These three flags record that an option was typed, which its value cannot show:
    // "--build-mode copy" or "--list-format plain" leaves the same value as saying nothing, yet is
    // refused without the folder it belongs to.
    bool unitGiven_ = false;
    bool buildModeGiven_ = false;
    bool listFormatGiven_ = false;
};

// Stores one option, found by its long name even when the short one was typed. Options that name a
// file, a folder or a medium are refused the second time; for the other values, such as
// --group-size or --unit, the last one given wins. For an option without a value, `value` is empty
// and not looked at.
void OptionReader::Take(const OptionName& option, const std::string& value)
{
    const std::string name(option.Long);
    if (name == "--help") {
        options_.Help = true;
    } else if (name == "--version") {
        options_.Version = true;
    } else if (name == "--json") {
        options_.Json = true;
    } else if (name == "--quiet") {
        options_.Quiet = true;
    } else if (name == "--verbose") {
        options_.Verbose = true;
    } else if (name == "--split-folders") {
        values_.SetBoolean(Option::SplitFolders, true);
    } else if (name == "--items" || name == "--items0") {
        // Both spellings share this one field, so --items followed by --items0 is refused as well.
        if (options_.ItemsFile)
            throw UsageError("--items can be given only once", true);
        options_.ItemsFile = value;
        options_.ItemsNul = name == "--items0";
    } else if (name == "--keep-paths-from") {
        if (options_.KeepPathsFrom)
            throw UsageError("--keep-paths-from can be given only once", true);
        if (value.empty())
            throw UsageError("--keep-paths-from: the folder is empty");
        options_.KeepPathsFrom = value;
    } else if (name == "--group-size") {
        groupSize_ = value;
        options_.GroupSizeGiven = true;
        // Finish replaces this with the number and its unit when --unit is given.
        options_.GroupSizeTyped = value;
    } else if (name == "--unit") {
        values_.SetInteger(Option::Unit, ReadUnit(name, value));
        unitGiven_ = true;
    } else if (name == "--tolerance") {
        values_.SetInteger(Option::AcceptType, ReadMode(name, value));
    } else if (name == "--tolerance-coef") {
        // Stays a text here, as in the panel; ReadRunOptions converts it at the end of Finish.
        values_[Option::AcceptCoef] = ReadNumber(name, value);
    } else if (name == "--tolerance-size") {
        values_[Option::AcceptSize] = ReadNumber(name, value);
    } else if (name == "--tolerance-unit") {
        values_.SetInteger(Option::AcceptUnit, ReadUnit(name, value));
    } else if (name == "--merge") {
        values_.SetInteger(Option::SmallType, ReadMode(name, value));
    } else if (name == "--merge-coef") {
        values_[Option::SmallCoef] = ReadNumber(name, value);
    } else if (name == "--merge-size") {
        values_[Option::SmallSize] = ReadNumber(name, value);
    } else if (name == "--merge-unit") {
        values_.SetInteger(Option::SmallUnit, ReadUnit(name, value));
    } else if (name == "--time-limit") {
        // An empty text is refused by its own test, before ParseMinutes is asked.
        if (value.empty() || !ParseMinutes(value))
            throw UsageError(name + ": '" + value + "' is not a whole number of minutes");
        // One option sets two of the panel's values: the minutes and the switch that goes with
        // them.
        values_[Option::MaxTime] = value;
        values_.SetBoolean(Option::TimeOut, true);
    } else if (name == "--build-path") {
        if (options_.BuildPath)
            throw UsageError("--build-path can be given only once", true);
        options_.BuildPath = value;
    } else if (name == "--build-mode") {
        // As with the other modes, the position in the array is the stored value: copy is 0 and
        // move is 1, the value Finish tests for BuildMove.
        const auto* mode = std::find(std::begin(BuildModeNames), std::end(BuildModeNames), value);
        if (mode == std::end(BuildModeNames))
            throw UsageError(name + ": unknown mode '" + value + "' (copy or move)");
        values_.SetInteger(Option::GroupType, static_cast<int>(mode - std::begin(BuildModeNames)));
        buildModeGiven_ = true;
    } else if (name == "--medium") {
        // "list" and a name go to different fields, so both are tested; otherwise "-m list -m dvd"
        // would pass as two separate requests.
        if (options_.MediumName || options_.MediumList)
            throw UsageError("--medium can be given only once", true);
        if (value == "list")
            options_.MediumList = true;
        else if (value == "none" || FindMediumPreset(value))
            options_.MediumName = value;
        else
            throw UsageError(name + ": unknown medium '" + value + "' (--medium list shows them)");
    } else if (name == "--block-size") {
        // These three fields are optional values, so a typed 0 counts as a figure of its own and
        // differs from an option not given.
        options_.BlockSize = ReadBytes(name, value);
    } else if (name == "--entry-overhead") {
        options_.EntryOverhead = ReadBytes(name, value);
    } else if (name == "--reserve") {
        options_.Reserve = ReadBytes(name, value);
    } else if (name == "--lists") {
        if (options_.ListsPath)
            throw UsageError("--lists can be given only once", true);
        options_.ListsPath = value;
    } else if (name == "--list-format") {
        const auto known = ListFormatFromName(value);
        if (!known)
            throw UsageError(name + ": unknown format '" + value + "' (plain, nul or graft)");
        options_.ListsFormat = *known;
        listFormatGiven_ = true;
    }
}

// Settles what needs the whole command line. The order matters: the group size is put into values_
// first, then the requests that only show something leave, then the combinations are checked, and
// the conversion comes last.
void OptionReader::Finish()
{
    if (groupSize_) {
        // With --unit, a plain number in that unit, as the panel reads it
        // (--unit comes before or after); else a size as the shell writes it.
        if (unitGiven_) {
            // "-s 700M --unit Mb" would name two units, so it is refused rather than letting one
            // of them win.
            if (HasUnit(*groupSize_))
                throw UsageError("--group-size: '" + *groupSize_ +
                                 "' has a unit of its own; --unit is for a plain number");
            values_[Option::GroupSize] = ReadNumber("--group-size", *groupSize_);
            // For "-s 700 --unit Mb" this becomes the number, a space and the unit's name, so the
            // text can stand without the --unit option beside it.
            options_.GroupSizeTyped =
                *groupSize_ + " " +
                std::string(UnitNames[static_cast<std::size_t>(values_.Integer(Option::Unit))]);
        } else {
            try {
                // The suffix is worked into the number here: "700M" is 700 * 1048576, so values_
                // receives "734003200".
                const ShellSize size = ParseShellSize(*groupSize_);
                values_[Option::GroupSize] = std::to_string(size.Bytes);
                // True for a size such as "25000000", which was taken as bytes because nothing
                // else was said.
                options_.GroupSizeBare = !size.Suffix;
            } catch (const ShellSizeError& e) {
                throw UsageError(std::string("--group-size: ") + e.what());
            }
            // The number above already counts bytes; the panel's own starting unit, if left in
            // place, could scale it a second time.
            values_.SetInteger(Option::Unit, 0); // bytes
        }
    }
    // Copied before the early return below, so these two are set whichever way Finish ends without
    // an exception.
    options_.SplitFolders = values_.Boolean(Option::SplitFolders);
    options_.BuildMove = values_.Integer(Option::GroupType) == 1;
    // "--help" alone must work without a group size, so these requests skip the checks and leave
    // Run as it was constructed. Errors that Take found in other options have been thrown by then
    // all the same.
    if (options_.Help || options_.Version || options_.MediumList)
        return;
    // "-m dvd" passes because the preset brings a capacity; "-m none" has none to offer and still
    // needs --group-size.
    if (!options_.GroupSizeGiven && !(options_.MediumName && *options_.MediumName != "none"))
        throw UsageError("--group-size is required", true);
    if (buildModeGiven_ && !options_.BuildPath)
        throw UsageError("--build-mode needs --build-path", true);
    if (listFormatGiven_ && !options_.ListsPath)
        throw UsageError("--list-format needs --lists", true);
    if (options_.KeepPathsFrom && !options_.ItemsFile)
        throw UsageError("--keep-paths-from needs --items or --items0", true);
    // The lists name the items where they are: after a move, nowhere.
    if (options_.ListsPath && options_.BuildMove)
        throw UsageError("--lists cannot be combined with --build-mode move", true);
    if (options_.Quiet && options_.Verbose)
        throw UsageError("--quiet and --verbose ask for opposite things", true);
    // Last, so that a misused combination is reported before any failure of the conversion itself.
    options_.Run = ReadRunOptions(values_);
}

} // namespace

// Expects the arguments without the program name. Options and paths may be mixed; paths keep their
// order.
CliOptions ParseCliOptions(const std::vector<std::string>& args)
{
    CliOptions options;
    OptionReader reader(options);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The next argument as the value of `typed`.
        const auto next = [&](const std::string& typed) -> std::string {
            // Moves i forward, so the main loop will not see the value again. Whatever comes next
            // is taken, even if it begins with a dash: "--items --json" reads a file named
            // "--json", and "--items -" gets its "-".
            if (i + 1 >= args.size())
                throw UsageError(typed + " needs a value", true);
            return args[++i];
        };
        // Only a "--" in an option's place gets here; one that follows an option needing a value
        // has been taken as that value.
        if (arg == "--") {
            options.Paths.insert(options.Paths.end(), args.begin() + static_cast<long>(i) + 1,
                                 args.end());
            break;
        }
        if (arg.rfind("--", 0) == 0) {
            // The first '=' splits, so a value may contain others: "--lists=a=b" names the folder
            // "a=b". Without any '=', eq is npos and substr takes the whole argument.
            const auto eq = arg.find('=');
            const std::string name = arg.substr(0, eq);
            const OptionName* option = FindLong(name);
            if (!option)
                throw UsageError("unknown option '" + name + "'", true);
            if (!option->Value) {
                // Even "--json=" with nothing after it is refused.
                if (eq != std::string::npos)
                    throw UsageError(name + " takes no value", true);
                reader.Take(*option, {});
            } else {
                // next runs only when there is no '=', so "--unit=Mb" leaves the following
                // argument alone, and "--lists=" passes an empty value instead of taking one.
                reader.Take(*option, eq != std::string::npos ? arg.substr(eq + 1) : next(name));
            }
            continue;
        }
        // A lone "-" is too short for this branch and ends up among the paths.
        if (arg.size() > 1 && arg[0] == '-') {
            // Bundled flags; a value is the rest of the argument or the next one.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const std::string typed = std::string("-") + arg[k];
                const OptionName* option = FindShort(arg[k]);
                if (!option)
                    throw UsageError("unknown option '" + typed + "'", true);
                if (!option->Value) {
                    reader.Take(*option, {});
                    continue;
                }
                // In "-qjs700M", q and j are taken as flags and s gets "700M"; in "-qs 700M"
                // nothing is left after the s, so next supplies the value. An '=' has no special
                // meaning here and would be part of the value.
                reader.Take(*option, k + 1 < arg.size() ? arg.substr(k + 1) : next(typed));
                // The rest of the argument was the value, so its letters must not be read as more
                // flags.
                break;
            }
            continue;
        }
        options.Paths.push_back(arg);
    }
    // Reached after "--" as well, since that only breaks out of the loop.
    reader.Finish();
    return options;
}

// The text is a literal, so the caller has nothing to free. It contains '%' signs and must be
// printed as it is, never as a printf format. Names and defaults are written out by hand, so a
// change to kOptions or to a default has to be repeated here.
const char* CliUsage()
{
    // Kept within 80 columns, as a terminal shows it.
    return "Usage: sortiva-cli -s SIZE [OPTION]... [--items FILE] [--] [PATH]...\n"
           "  or:  sortiva-cli -m MEDIUM [OPTION]... [--items FILE] [--] [PATH]...\n"
           "Splits files and folders into groups whose totals come as close as possible\n"
           "to the group size, then lists them, writes one list per group or builds one\n"
           "folder per group.  sortiva-cli -S -m dvd -o discs -- ~/*\n"
           "\n"
           "What to group:\n"
           "  PATH...                  files and folders, measured as they are now\n"
           "  -S, --split-folders      a folder PATH larger than the group size, or\n"
           "                           holding a file the medium cannot store, stands\n"
           "                           for its contents, level by level, until each\n"
           "                           piece fits; pieces keep their path from the\n"
           "                           folder's name on (Videos/holiday-1.mkv)\n"
           "      --                   every argument after it is a PATH, even one\n"
           "                           that begins with '-'\n"
           "      --items FILE         one item a line: byte count, tab or space, path\n"
           "                           ('-' = standard input), before the PATHs\n"
           "  -0, --items0 FILE        the same with NUL after each item, as\n"
           "                           du -0 -sb and find -printf '%s\\t%p\\0' write it\n"
           "      --keep-paths-from DIR  build each listed item under its path below\n"
           "                           DIR (DIR/Photos/a.jpg as Sortiva.N/Photos/a.jpg)\n"
           "\n"
           "Group size:\n"
           "  -s, --group-size SIZE    bytes, or with a unit: K M G T, KiB MiB GiB TiB\n"
           "                           or Kb Mb Gb Tb (powers of 1024), KB MB GB TB\n"
           "                           (powers of 1000): 700M, 4.4Gb, 4.7GB, 25000000\n"
           "      --unit UNIT          makes SIZE a plain number in bytes, Kb, Mb or Gb\n"
           "  -m, --medium NAME        size items as they lie on this medium (cd700, dvd,\n"
           "                           diskette, fat32-32k...; 'list' shows them): the\n"
           "                           group size is its capacity less its reserve; with\n"
           "                           -s, another capacity of that kind\n"
           "      --block-size BYTES   a medium's allocation unit (block or cluster)\n"
           "      --entry-overhead BYTES  room each entry takes beyond its name\n"
           "      --reserve BYTES      room the medium keeps for itself\n"
           "                           (each replaces the preset's figure; without -m\n"
           "                           they describe a medium of one's own)\n"
           "\n"
           "The search:\n"
           "      --tolerance MODE     proportional (default), fixed or none\n"
           "      --tolerance-coef N   factor of the group size (default 0.001)\n"
           "      --tolerance-size N   fixed tolerance (default 500)\n"
           "      --tolerance-unit UNIT  its unit (default Kb)\n"
           "      --merge MODE         merging of small files: proportional (default),\n"
           "                           fixed or none\n"
           "      --merge-coef N       factor of the group size (default 0.0001)\n"
           "      --merge-size N       fixed merge limit (default 50)\n"
           "      --merge-unit UNIT    its unit (default Kb)\n"
           "      --time-limit MINUTES  take the best groups found by then\n"
           "\n"
           "Output:\n"
           "  -o, --build-path DIR     build one folder per group in DIR (Sortiva.1, ...),\n"
           "                           made if missing (its parent must exist)\n"
           "      --build-mode MODE    copy (default) or move the items into them\n"
           "                           (across file systems: copied, flushed to disk,\n"
           "                           then the sources removed)\n"
           "  -l, --lists DIR          write one list per group into DIR (Sortiva.1.list,\n"
           "                           ...), made if missing (its parent must exist)\n"
           "      --list-format FORMAT  plain (one path a line, default), nul or graft\n"
           "                           (for xorriso -as mkisofs -graft-points -path-list)\n"
           "  -j, --json               print one JSON object instead of the listing\n"
           "  -q, --quiet              no notes and no progress on standard error\n"
           "  -v, --verbose            name each file on standard error as it is built\n"
           "  -h, --help               show this text and end\n"
           "  -V, --version            show the version and end\n"
           "\n"
           "Without -j the groups are listed before anything is built. On a terminal,\n"
           "measuring and building show their progress on standard error.\n"
           "\n"
           "A build keeps what cp -a keeps (modes, owners as root, times, extended\n"
           "attributes, hard links, holes); FAT and exFAT keep no owners, modes or\n"
           "links (said once; a link is not built). Items inside the build folder's\n"
           "Sortiva.N folders are refused. SIGINT, SIGTERM or SIGHUP cancel a build\n"
           "(exit 130, 143, 129) and leave no partial file.\n"
           "\n"
           "Exit status:\n"
           "  0  done: every item is in a group, built or listed when asked\n"
           "  1  something was not built or listed, or the output could not be written\n"
           "  2  bad input (nothing was built or written)\n"
           "  3  done, but items were left out of the groups (\"Not grouped\": larger\n"
           "     than the group size, or holding a file the medium cannot store);\n"
           "     each is named on standard error\n"
           "  130, 143, 129  cancelled by SIGINT, SIGTERM, SIGHUP\n"
           "A signal's status comes before 1, and 1 before 3.\n";
}

} // namespace sortiva
