#include "CliApp.h"

#include "CancelSignals.h"
#include "CliMedium.h"
#include "CliOptions.h"
#include "CliProgress.h"
#include "EarlierOutputs.h"
#include "FolderSplit.h"
#include "GroupBuilder.h"
#include "GroupingRun.h"
#include "GroupListWriter.h"
#include "IndexTable.h"
#include "ItemListReader.h"
#include "ItemSize.h"
#include "ListRecord.h"
#include "MediumPresets.h"
#include "OutputBuffer.h"
#include "ParseDecimal.h"
#include "PathStore.h"
#include "RunReport.h"
#include "SizeText.h"
#include "Version.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>

namespace sortiva {

namespace {

// Ticks the run clock once a second while the run goes on, as the window's
// timer does, so that a time limit works the same without a window.
class ClockTicker {
public:
    ClockTicker(RunFlags& flags, const RunClock& clock, bool timeOut)
        : thread_([this, &flags, &clock, timeOut] {
              std::unique_lock lock(mutex_);
              while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; }))
                  (void)ClockTick(flags, clock, timeOut);
          })
    {
    }
    ~ClockTicker()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// A file the medium cannot hold keeps its whole item out of the groups.
MediumProblem TooLarge(std::string path, std::string_view item)
{
    std::string what = "a file of 4 GiB or more, which the medium cannot hold: ";
    what += path == item ? std::string("not grouped")
                         : "its item " + std::string(item) + " is not grouped";
    return {0, std::move(path), std::move(what)};
}

// "700 bytes", "5368709120 bytes (5.0 Gb)".
std::string Bytes(ByteCount size)
{
    const std::string bytes = std::to_string(size) + (size == 1 ? " byte" : " bytes");
    return size < 1000000 ? bytes : bytes + " (" + SizeToText(size) + ")";
}

// Paths, one a line after `head`, each its own line so that a script can
// read them.
void NameEach(std::ostream& err, const std::string& head, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        err << "sortiva-cli: " << head << path << "\n";
}

// An output folder given to `option` that is there must be a folder; one
// that is missing is made later, by MakeOutputFolder. Empty when fine, else
// why not.
std::string CheckOutputFolder(const char* option, const std::string& path)
{
    struct stat state = {};
    if (::stat(path.c_str(), &state) == 0 && !S_ISDIR(state.st_mode))
        return std::string(option) + ": '" + path + "' is not a folder";
    return {};
}

// Makes the output folder when it is missing, as mkdir makes it: the folder
// itself, never a parent (a missing parent is more often a typing error or a
// medium not mounted than a wish for a new tree). Says what it made unless
// quiet. Empty when the folder is there, else why not.
std::string MakeOutputFolder(const char* option, const std::string& path, bool quiet,
                             std::ostream& err)
{
    if (::mkdir(path.c_str(), 0777) == 0) {
        if (!quiet)
            err << "sortiva-cli: note: made the folder '" << path << "' (" << option << ")\n";
        return {};
    }
    const int error = errno;
    struct stat state = {};
    if (error == EEXIST && ::stat(path.c_str(), &state) == 0 && S_ISDIR(state.st_mode))
        return {};
    std::string why = std::string(option) + ": cannot make '" + path + "': " + std::strerror(error);
    if (error == ENOENT)
        why += " (the folder it goes in must exist)";
    return why;
}

// A group size typed as a disc's or diskette's label in binary units
// ("4.7G", "1.44M", "25 GiB") is more than that medium holds: groups of that
// size would not fit on one. Says so and names the preset that fits. Only
// without a medium, which counts the room files take on it besides.
void WarnAboveAPreset(const CliOptions& options, ByteCount groupSize, std::ostream& err)
{
    constexpr std::pair<std::string_view, std::string_view> labels[] = {
        {"diskette", "1.44"}, {"cd650", "650"}, {"cd700", "700"}, {"dvd", "4.7"},
        {"dvd-dl", "8.5"},    {"bd25", "25"},   {"bd50", "50"}};
    std::string number;
    for (const char c : options.GroupSizeTyped) {
        if ((c < '0' || c > '9') && c != '.' && c != ',')
            break;
        number += c == ',' ? '.' : c;
    }
    for (const auto& [name, label] : labels) {
        const MediumPreset* preset = FindMediumPreset(name);
        if (!preset || number != label || groupSize <= preset->Capacity)
            continue;
        err << "sortiva-cli: warning: the group size " << options.GroupSizeTyped << " is "
            << Bytes(groupSize) << ", more than a " << preset->DisplayName << " holds ("
            << preset->Capacity << " bytes): -m " << preset->Name
            << " groups for that medium, counting the room files take on it\n";
    }
}

// Every item larger than the group size: nothing can be grouped. A size
// without a unit is bytes, which is rarely what was meant.
void WarnSmallerThanEveryItem(const CliOptions& options, const RunResult& result,
                              const std::vector<ResultItem>& items, std::ostream& err)
{
    if (items.empty())
        return;
    ByteCount smallest = ByteCountMax;
    for (const ResultItem& item : items)
        smallest = std::min(smallest, item.Size);
    const ByteCount groupSize = result.Limits.GroupSize;
    if (smallest <= groupSize)
        return;
    err << "sortiva-cli: warning: the group size, " << Bytes(groupSize)
        << ", is smaller than every item (the smallest takes " << Bytes(smallest)
        << "): nothing is grouped";
    if (options.GroupSizeBare && groupSize != 0)
        err << "; a size without a unit is in bytes (" << options.GroupSizeTyped << "M is "
            << options.GroupSizeTyped << " MiB)";
    err << "\n";
}

// Items the run left in no group: "Not grouped", or never reached.
std::size_t LeftOut(const RunResult& result, const std::vector<ResultItem>& items)
{
    const std::size_t nodes = result.Tree.Nodes.size();
    std::size_t count = 0;
    for (const ResultItem& item : items)
        if (!InGroupNode(item.Group, nodes) ||
            (result.NotGroupedNumber != 0 && item.Group == result.NotGroupedNumber))
            ++count;
    return count;
}

// What a finished build made, as the window's note says it.
void SayBuilt(const BuildReport& report, const std::string& target, bool move, std::ostream& err)
{
    const std::size_t folders = report.Folders.size();
    err << "sortiva-cli: built " << folders << " group folder" << (folders == 1 ? "" : "s")
        << " in " << target << " (items " << (move ? "moved" : "copied") << ")";
    if (!report.Problems.empty())
        err << "; " << report.Problems.size() << " not built, named above";
    err << "\n";
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err, bool errIsTerminal)
{
    const auto fail = [&](const std::string& message) {
        err << "sortiva-cli: " << message << "\n";
        return 2;
    };
    const auto usage = [&](const std::string& message) {
        err << "sortiva-cli: " << message << "\nTry 'sortiva-cli --help' for more information.\n";
        return 2;
    };
    OutputBuffer output(out);
    // Output that cannot be written is a failure like any other.
    const auto finish = [&](int status) {
        if (output.Flush())
            return status;
        err << "sortiva-cli: the output could not be written";
        if (output.Error() != 0)
            err << ": " << std::strerror(output.Error());
        err << "\n";
        return 1;
    };

    CliOptions options;
    std::optional<MediumChoice> medium;
    std::vector<ByteCount> sizes;
    // With a medium the sizes are on it; the plain lengths are kept here for
    // the report, 8 bytes an item, by number in the path store.
    std::vector<ByteCount> lengths;
    std::vector<std::size_t> tooLarge; // items the medium cannot hold, by number
    std::vector<MediumProblem> mediumProblems;
    std::size_t firstMeasured = 0; // items listed before it, measured from it on
    // Pieces of split folders: what of their paths a build keeps, by number.
    std::unordered_map<std::size_t, std::uint32_t> kept;
    PathStore paths;
    std::string keepPrefix; // listed items keep their path after it
    std::optional<CliProgress> progress;
    const auto listName = [&] {
        return options.ItemsFile && *options.ItemsFile != "-" ? *options.ItemsFile
                                                              : std::string("items");
    };
    try {
        options = ParseCliOptions(args);
        if (options.Help) {
            output.Append(CliUsage());
            return finish(0);
        }
        if (options.Version) {
            // As GNU programs print it: the version is after the last space.
            output.Append(std::string("sortiva-cli (Sortiva) ") + kVersion + "\n");
            return finish(0);
        }
        if (options.MediumList) {
            output.Append(MediumListText());
            return finish(0);
        }
        medium = ResolveCliMedium(options);
        progress.emplace(err, errIsTerminal && !options.Quiet, options.Verbose);
        // Output folders that are missing are made once the input has been read.
        for (const auto& [option, path] : {std::pair{"--build-path", options.BuildPath},
                                           std::pair{"--lists", options.ListsPath}})
            if (path)
                if (const std::string why = CheckOutputFolder(option, *path); !why.empty())
                    return fail(why);
        if (!medium && options.GroupSizeGiven)
            WarnAboveAPreset(options, options.Run.GroupSize, err);
        ListMedium listMedium;
        if (medium)
            listMedium = {&medium->Figures, &lengths, &tooLarge, {}};
        if (options.KeepPathsFrom)
            listMedium.KeepFrom = keepPrefix = KeepPrefix(*options.KeepPathsFrom);
        if (options.ItemsFile) {
            const char lineEnd = options.ItemsNul ? '\0' : '\n';
            if (*options.ItemsFile == "-") {
                ReadItemList(in, sizes, paths, listMedium, lineEnd);
            } else {
                const int fd = ::open(options.ItemsFile->c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    return fail("cannot read the items file '" + *options.ItemsFile + "'");
                ReadItemList(fd, sizes, paths, listMedium, lineEnd);
            }
        }
        // A path that is not there is a typing error, not an empty item:
        // refused before anything is measured, as ls and du refuse it.
        for (const std::string& path : options.Paths) {
            if (path.size() > PathStore::kMaxPathBytes)
                return fail("a path given as an argument is longer than 64 KiB");
            struct stat state = {};
            if (::lstat(path.c_str(), &state) != 0)
                return fail(path + ": " + std::strerror(errno));
        }
        // Paths given as arguments are measured as a drop measures them.
        firstMeasured = sizes.size();
        ByteCount measured = 0;
        std::uint64_t files = 0;
        const Medium plain;
        const ByteCount groupSize = options.SplitFolders ? options.Run.GroupSize : ByteCountMax;
        for (std::size_t i = 0; i < options.Paths.size(); ++i) {
            progress->Measuring(i + 1, options.Paths.size(), measured, files);
            for (ItemPiece& piece : SplitItem(options.Paths[i], options.SplitFolders, groupSize,
                                              medium ? medium->Figures : plain, &*progress)) {
                const std::string& path = piece.Path;
                const ItemMeasure& measure = piece.Measure;
                if (piece.Kept != 0)
                    kept.emplace(sizes.size(), piece.Kept);
                measured += measure.Size;
                files += measure.Files;
                if (!measure.Complete || !measure.LargeFiles.empty())
                    progress->Clear();
                if (!measure.Complete)
                    err << "sortiva-cli: warning: " << path << " is measured incompletely ("
                        << measure.Problem << ")\n";
                if (medium && medium->Figures.MaxFileLength != 0 && !measure.LargeFiles.empty()) {
                    tooLarge.push_back(sizes.size());
                    for (const std::string& large : measure.LargeFiles)
                        mediumProblems.push_back(TooLarge(large, path));
                }
                if (medium) {
                    sizes.push_back(measure.OnMedium);
                    lengths.push_back(measure.Size);
                } else {
                    sizes.push_back(measure.Size);
                }
                paths.AddCopy(path);
            }
        }
        progress->Clear();
        for (const auto& [option, path] : {std::pair{"--build-path", options.BuildPath},
                                           std::pair{"--lists", options.ListsPath}})
            if (path)
                if (const std::string why = MakeOutputFolder(option, *path, options.Quiet, err);
                    !why.empty())
                    return fail(why);
    } catch (const UsageError& e) {
        return e.Hint() ? usage(e.what()) : fail(e.what());
    } catch (const ItemListError& e) {
        return fail(listName() + ": " + e.what());
    } catch (const PathStoreError& e) {
        return fail(listName() + ": " + e.what());
    } catch (const ConversionError& e) {
        return fail(std::string("group size: ") + e.what());
    } catch (const SettingError& e) {
        return fail(e.what());
    }
    // Every total the run forms is at most the sum of all sizes, which the
    // item list's reader keeps within 64 bits; measured paths are added here.
    if (!options.Paths.empty()) {
        ByteCount total = 0;
        for (const ByteCount size : sizes) {
            if (size > ByteCountMax - total)
                return fail("the sizes add up to more than 16 EiB");
            total += size;
        }
    }

    // The engine's table holds item numbers; the paths stay in the store.
    ItemTable items = MakeIndexTable(sizes);
    const std::size_t count = sizes.size();
    std::vector<ByteCount>().swap(sizes);
    try {
        if (medium)
            options.Run.Medium = CliMediumRules(medium->Figures, paths, count, tooLarge);
    } catch (const PathStoreError& e) {
        return fail(listName() + ": " + e.what());
    }

    RunFlags flags;
    RunClock clock;
    flags.Running = true;
    RunResult result;
    {
        ClockTicker ticker(flags, clock, options.Run.TimeLimited);
        result = GroupingRun(items, options.Run, flags, clock);
    }
    std::vector<ResultItem> listed;
    try {
        listed =
            ReadIndexTable(items, count, options.Json ? ResultOrder::Table : ResultOrder::ByGroup,
                           result.Tree.Nodes.size());
    } catch (const std::logic_error& e) {
        err << "sortiva-cli: internal error: " << e.what() << "; nothing was built or written\n";
        return 1;
    }

    const RunGroups groups{result.Tree.Nodes.size(), result.NotGroupedNumber};
    // Lists and building go through the same code as the window's, on a
    // table with the real paths.
    std::optional<BuildReport> built;
    std::optional<ListReport> lists;
    EarlierLists earlierLists;
    std::vector<std::string> removeProblems;
    try {
        // Without a build the table goes before the paths come back: on
        // millions of items the two together would double the peak.
        if (!options.BuildPath && !options.ListsPath)
            ItemTable().swap(items);
        paths.Load();

        // What does not fit is said first, where a long build cannot hide it.
        for (const std::size_t number : tooLarge)
            if (number < firstMeasured)
                mediumProblems.push_back(
                    TooLarge(std::string(paths.Path(number)), paths.Path(number)));
        if (medium) {
            std::vector<MediumProblem> names =
                CheckGroupsForMedium(medium->Figures, listed, paths, firstMeasured, result);
            mediumProblems.insert(mediumProblems.end(), names.begin(), names.end());
        }
        for (const MediumProblem& problem : mediumProblems)
            err << MediumProblemText(problem);
        WarnSmallerThanEveryItem(options, result, listed, err);
        // An item that fits the size but not the medium was named just above.
        for (const ResultItem& item : listed)
            if (item.Group == result.NotGroupedNumber && result.NotGroupedNumber != 0 &&
                item.Size > result.Limits.GroupSize)
                err << "sortiva-cli: not grouped: " << paths.Path(item.Path) << ": "
                    << Bytes(item.Size) << ", more than the group size, "
                    << Bytes(result.Limits.GroupSize) << "\n";

        // An earlier run's lists beside this run's would read as one set:
        // those the program wrote go, anything else stops the run.
        if (options.ListsPath) {
            earlierLists = SortEarlierLists(*options.ListsPath,
                                            EarlierOutputs(*options.ListsPath, ".list", groups));
            if (!earlierLists.Foreign.empty()) {
                NameEach(err,
                         "not written by sortiva-cli, or changed since, of no group of this run: ",
                         earlierLists.Foreign);
                return fail("--lists: '" + *options.ListsPath +
                            "' holds lists that are not this run's; remove them or choose another "
                            "folder (nothing was written)");
            }
        }

        // The groups are shown before the long part begins.
        if (!options.Json) {
            WriteListing(output, result, listed, paths, medium ? &*medium : nullptr);
            (void)output.Flush();
        }

        if (options.BuildPath || options.ListsPath)
            for (std::size_t i = 0; i < items.size(); ++i) {
                const ItemIndex number = StoreIndex(items[i]);
                items[i].Path.assign(paths.Path(number));
                if (const auto piece = kept.find(number); piece != kept.end())
                    items[i].Kept = piece->second;
                // The reader checked that each listed path goes on past the prefix.
                if (!keepPrefix.empty() && number < firstMeasured)
                    items[i].Kept =
                        static_cast<std::uint32_t>(items[i].Path.size() - keepPrefix.size());
            }
        if (options.ListsPath) {
            ListRequest request;
            request.Folder = *options.ListsPath;
            request.Format = options.ListsFormat;
            request.NodeCount = result.Tree.Nodes.size();
            request.NotGroupedNumber = result.NotGroupedNumber;
            removeProblems = RemoveLists(earlierLists.Ours);
            for (const std::string& problem : removeProblems)
                err << "sortiva-cli: " << problem << "\n";
            if (!options.Quiet)
                NameEach(err, "note: an earlier run's list, of no group of this run, removed: ",
                         earlierLists.Ours);
            lists = WriteGroupLists(items, request);
            if (!options.Quiet && lists->Problems.empty())
                err << "sortiva-cli: wrote " << lists->Written.size() << " list"
                    << (lists->Written.size() == 1 ? "" : "s") << " in " << *options.ListsPath
                    << "\n";
            if (std::string why; !RecordLists(*options.ListsPath, lists->Written, why))
                err << "sortiva-cli: warning: " << *options.ListsPath << "/" << kListRecordName
                    << ": " << why << "; a later run will not remove these lists\n";
            if (!options.Quiet)
                for (const auto& [path, name] : lists->Renamed)
                    err << "sortiva-cli: note: " << path << " is listed as '" << name
                        << "' beside another item of that name\n";
            NameEach(err,
                     "warning: list of an earlier run, of no group of this run: ", lists->Stale);
            for (const ListProblem& problem : lists->Problems) {
                err << "sortiva-cli: ";
                if (problem.Group != 0)
                    err << "list of group " << problem.Group << ": ";
                err << problem.Path << ": " << problem.What << "\n";
            }
        }
        if (options.BuildPath) {
            // Folders a build does not touch are still there when the target
            // is burnt or copied whole.
            NameEach(err, "warning: not of this run, left as it is: ",
                     EarlierOutputs(*options.BuildPath, "", groups));
            BuildRequest request;
            request.Target = *options.BuildPath;
            request.Move = options.BuildMove;
            request.NodeCount = result.Tree.Nodes.size();
            request.NotGroupedNumber = result.NotGroupedNumber;
            ByteCount total = 0;
            std::size_t groupCount = 0;
            for (std::size_t number = 1; number < groups.Nodes; ++number)
                groupCount += groups.Has(number) ? 1 : 0;
            for (const ResultItem& item : listed)
                total += groups.Has(item.Group) ? item.Size : 0;
            progress->Building(total, groupCount);
            CancelSignals signals(&*progress); // cancel as the window's Cancel does
            built = BuildGroups(items, request, &signals);
            progress->Clear();
            if (!options.Quiet)
                for (const auto& [path, name] : built->Renamed)
                    err << "sortiva-cli: note: " << path << " is built as '" << name
                        << "' beside another item of that name\n";
            for (const BuildProblem& problem : built->Problems)
                err << "sortiva-cli: group " << problem.Group << ": " << problem.Path << ": "
                    << problem.What << "\n";
            for (const std::string& note : built->Notes)
                err << "sortiva-cli: note: " << note << "\n";
            if (signals.Received() != 0) {
                err << "sortiva-cli: " << signals.Message() << "\n";
                return finish(signals.ExitStatus());
            }
            if (!options.Quiet)
                SayBuilt(*built, *options.BuildPath, options.BuildMove, err);
        }
        ItemTable().swap(items);
    } catch (const PathStoreError& e) {
        return fail(listName() + ": " + e.what());
    }

    if (options.Json) {
        RunExtras extras;
        extras.Medium = medium ? &*medium : nullptr;
        extras.Lengths = &lengths;
        extras.Build = built ? &*built : nullptr;
        extras.Lists = lists ? &*lists : nullptr;
        extras.MediumProblems = &mediumProblems;
        WriteRunJson(output, result, listed, paths, extras);
    }
    // Anything not built or not listed is a failure, never reported as success;
    // items left out of the groups have a status of their own.
    const bool failed = (built && !built->Problems.empty()) ||
                        (lists && !lists->Problems.empty()) || !removeProblems.empty();
    return finish(failed ? 1 : LeftOut(result, listed) != 0 ? kLeftOutStatus : 0);
}

} // namespace sortiva
