#include "CliOptions.h"

#include "MediumPresets.h"

#include "ParseDecimal.h"
#include "RunLimits.h"
#include "Units.h"

#include <charconv>

namespace sortiva {

namespace {

int ReadUnit(const std::string& option, const std::string& value)
{
    const auto unit = UnitIndex(value);
    if (!unit)
        throw UsageError(option + ": unknown unit '" + value + "' (bytes, Kb, Mb or Gb)");
    return *unit;
}

int ReadMode(const std::string& option, const std::string& value)
{
    if (value == "proportional")
        return Proportional;
    if (value == "fixed")
        return Fixed;
    if (value == "none")
        return NoLimit;
    throw UsageError(option + ": unknown mode '" + value + "' (proportional, fixed or none)");
}

// Numbers stay text, as in the options panel, but are checked here so that a
// typing error is reported instead of quietly meaning "no tolerance".
std::string ReadNumber(const std::string& option, const std::string& value)
{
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
    ByteCount bytes = 0;
    const char* end = value.data() + value.size();
    const auto [stop, ec] = std::from_chars(value.data(), end, bytes);
    if (value.empty() || ec != std::errc() || stop != end)
        throw UsageError(option + ": '" + value + "' is not a whole number of bytes");
    return bytes;
}

} // namespace

CliOptions ParseCliOptions(const std::vector<std::string>& args)
{
    CliOptions options;
    RunSettings& s = options.Settings;
    bool buildModeGiven = false;
    bool listFormatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (name.rfind("--", 0) == 0) {
            const auto eq = name.find('=');
            if (eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        }
        const auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= args.size())
                throw UsageError(name + " needs a value");
            return args[++i];
        };
        const auto flag = [&] {
            if (inlineValue)
                throw UsageError(name + " takes no value");
        };

        if (name == "--help" || name == "-h") {
            flag();
            options.Help = true;
        } else if (name == "--version") {
            flag();
            options.Version = true;
        } else if (name == "--json") {
            flag();
            options.Json = true;
        } else if (name == "--items") {
            if (options.ItemsFile)
                throw UsageError("--items can be given only once");
            options.ItemsFile = value();
        } else if (name == "--group-size") {
            s.GroupSizeText = ReadNumber(name, value());
            options.GroupSizeGiven = true;
        } else if (name == "--unit") {
            s.Unit = ReadUnit(name, value());
        } else if (name == "--tolerance") {
            s.AcceptType = ReadMode(name, value());
        } else if (name == "--tolerance-coef") {
            s.AcceptCoef = ReadNumber(name, value());
        } else if (name == "--tolerance-size") {
            s.AcceptSize = ReadNumber(name, value());
        } else if (name == "--tolerance-unit") {
            s.AcceptUnit = ReadUnit(name, value());
        } else if (name == "--merge") {
            s.SmallType = ReadMode(name, value());
        } else if (name == "--merge-coef") {
            s.SmallCoef = ReadNumber(name, value());
        } else if (name == "--merge-size") {
            s.SmallSize = ReadNumber(name, value());
        } else if (name == "--merge-unit") {
            s.SmallUnit = ReadUnit(name, value());
        } else if (name == "--time-limit") {
            const std::string minutes = value();
            if (minutes.empty() || !ParseMinutes(minutes))
                throw UsageError(name + ": '" + minutes + "' is not a whole number of minutes");
            s.MaxTimeText = minutes;
            options.TimeOut = true;
        } else if (name == "--build-path") {
            if (options.BuildPath)
                throw UsageError("--build-path can be given only once");
            options.BuildPath = value();
        } else if (name == "--build-mode") {
            const std::string mode = value();
            if (mode != "copy" && mode != "move")
                throw UsageError(name + ": unknown mode '" + mode + "' (copy or move)");
            options.BuildMove = mode == "move";
            buildModeGiven = true;
        } else if (name == "--medium") {
            if (options.MediumName || options.MediumList)
                throw UsageError("--medium can be given only once");
            const std::string medium = value();
            if (medium == "list")
                options.MediumList = true;
            else if (medium == "none" || FindMediumPreset(medium))
                options.MediumName = medium;
            else
                throw UsageError(name + ": unknown medium '" + medium +
                                 "' (--medium list shows them)");
        } else if (name == "--block-size") {
            options.BlockSize = ReadBytes(name, value());
        } else if (name == "--entry-overhead") {
            options.EntryOverhead = ReadBytes(name, value());
        } else if (name == "--reserve") {
            options.Reserve = ReadBytes(name, value());
        } else if (name == "--lists") {
            if (options.ListsPath)
                throw UsageError("--lists can be given only once");
            options.ListsPath = value();
        } else if (name == "--list-format") {
            const std::string format = value();
            const auto known = ListFormatFromName(format);
            if (!known)
                throw UsageError(name + ": unknown format '" + format + "' (plain, nul or graft)");
            options.ListsFormat = *known;
            listFormatGiven = true;
        } else if (name == "--") {
            for (++i; i < args.size(); ++i)
                options.Paths.push_back(args[i]);
        } else if (name.size() > 1 && name[0] == '-') {
            throw UsageError("unknown option '" + name + "'");
        } else {
            options.Paths.push_back(args[i]);
        }
    }
    if (options.Help || options.Version || options.MediumList)
        return options;
    if (!options.GroupSizeGiven && !(options.MediumName && *options.MediumName != "none"))
        throw UsageError("--group-size is required");
    if (buildModeGiven && !options.BuildPath)
        throw UsageError("--build-mode needs --build-path");
    if (listFormatGiven && !options.ListsPath)
        throw UsageError("--list-format needs --lists");
    // The lists name the items where they are: after a move, nowhere.
    if (options.ListsPath && options.BuildMove)
        throw UsageError("--lists cannot be combined with --build-mode move");
    return options;
}

const char* CliUsage()
{
    return "Usage: sortiva-cli --group-size NUMBER [options] [--items FILE] [PATH...]\n"
           "       sortiva-cli --medium NAME [options] [--items FILE] [PATH...]\n"
           "Splits items into groups whose totals come as close as possible to the group size.\n"
           "\n"
           "  --items FILE           one item per line: byte count, tab or space, path ('-' = "
           "stdin)\n"
           "  PATH...                files and folders to measure and group, after the item list\n"
           "  --group-size NUMBER    as typed in the group-size box ('.' or ',')\n"
           "  --unit UNIT            bytes, Kb, Mb (default) or Gb\n"
           "  --medium NAME          size items as they lie on this medium (cd700, dvd, "
           "fat32-32k...);\n"
           "                         the group size is its capacity less its reserve; with\n"
           "                         --group-size, another capacity of that kind; 'list' shows "
           "them\n"
           "  --block-size BYTES     a medium's allocation unit (block or cluster)\n"
           "  --entry-overhead BYTES room each file and folder's entry takes, beyond its name\n"
           "  --reserve BYTES        room the medium keeps for itself, beyond its tables\n"
           "                         (each replaces the preset's figure; without --medium they\n"
           "                         describe a medium of one's own)\n"
           "  --tolerance MODE       proportional (default), fixed or none\n"
           "  --tolerance-coef N     factor of the group size (default 0.001)\n"
           "  --tolerance-size N     fixed tolerance (default 500)\n"
           "  --tolerance-unit UNIT  its unit (default Kb)\n"
           "  --merge MODE           merging of small files: proportional (default), fixed or "
           "none\n"
           "  --merge-coef N         factor of the group size (default 0.0001)\n"
           "  --merge-size N         fixed merge limit (default 50)\n"
           "  --merge-unit UNIT      its unit (default Kb)\n"
           "  --time-limit MINUTES   commit the best groups found once this time has passed\n"
           "  --build-path DIR       then build one folder per group under DIR (Sortiva.1, ...),\n"
           "                         keeping what cp -a keeps (modes, owners as root, times,\n"
           "                         extended attributes, hard links, holes); FAT and exFAT\n"
           "                         keep no owners, modes or links (said once; a link is not\n"
           "                         built); items inside its Sortiva.N folders are refused;\n"
           "                         SIGINT, SIGTERM or SIGHUP cancel (exit 130, 143, 129)\n"
           "  --build-mode MODE      copy (default) or move the items into them (across file\n"
           "                         systems: copied, flushed to disk, then the sources removed)\n"
           "  --lists DIR            write one list per group into DIR (Sortiva.1.list, ...)\n"
           "  --list-format FORMAT   plain (one path a line, default), nul or graft (for xorriso\n"
           "                         -as mkisofs -graft-points -path-list)\n"
           "  --json                 print one JSON object instead of the listing\n"
           "  --help                 show this text\n"
           "  --version              show the version\n"
           "\n"
           "Exit status: 0 done; 1 something was not built or listed, or the output could not\n"
           "be written; 2 bad input (nothing was built or written).\n";
}

} // namespace sortiva
