#include "CliApp.h"

#include "CancelSignals.h"
#include "CliMedium.h"
#include "CliOptions.h"
#include "CliProgress.h"
#include "EarlierOutputs.h"
#include "GroupBuilder.h"
#include "GroupingRun.h"
#include "GroupListWriter.h"
#include "IndexTable.h"
#include "Intake.h"
#include "ItemListReader.h"
#include "ListRecord.h"
#include "MediumPresets.h"
#include "OutputBuffer.h"
#include "ParseDecimal.h"
#include "PathStore.h"
#include "RunReport.h"
#include "SizeText.h"
#include "StoreItemPaths.h"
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
// timer does, so that a time limit works the same without a window, and
// shows the clock, the group being formed and its best total so far on the
// progress line. A signal that came before the run began (which clears the
// stop flag as it starts) is passed on to the search within a tenth of a
// second.
class ClockTicker {
public:
    ClockTicker(RunFlags& flags, const RunClock& clock, bool timeOut, const CancelSignals& signals,
                CliProgress& progress, ByteCount groupSize)
        : thread_([this, &flags, &clock, timeOut, &signals, &progress, groupSize] {
              std::unique_lock lock(mutex_);
              for (int tenths = 1;
                   !wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; });
                   ++tenths) {
                  if (signals.Received() != 0)
                      flags.StopRequested = true;
                  if (tenths % 10 == 0)
                      progress.Grouping(ClockTick(flags, clock, timeOut), flags.FormingGroup.load(),
                                        flags.BestSoFar.load(), groupSize, timeOut);
              }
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

// Everything one run of the headless front reads, finds and makes, handed
// from stage to stage; it lives for one RunCli.
struct CliRun {
    CliRun(std::istream& in, std::ostream& out, std::ostream& err, bool errIsTerminal)
        : In(in), Output(out), Err(err), ErrIsTerminal(errIsTerminal)
    {
    }

    std::istream& In;
    OutputBuffer Output;
    std::ostream& Err;
    const bool ErrIsTerminal;

    CliOptions Options;
    std::optional<MediumChoice> Medium;
    std::optional<CliProgress> Progress;
    PathStore Paths;
    std::vector<ByteCount> Sizes; // by number in Paths, until the table is made
    // With a medium the sizes are on it; the plain lengths are kept here for
    // the report, 8 bytes an item, by number in the path store.
    std::vector<ByteCount> Lengths;
    std::vector<std::size_t> TooLarge; // items the medium cannot hold, by number
    std::vector<MediumProblem> MediumProblems;
    std::size_t FirstMeasured = 0; // items listed before it, measured from it on
    // Pieces of split folders: what of their paths a build keeps, by number.
    std::unordered_map<std::size_t, std::uint32_t> Kept;
    std::string KeepPrefix; // listed items keep their path after it

    ItemTable Items; // the engine's table: ids are numbers in Paths
    // The paths by id, for the medium's rules, the lists and the build;
    // valid after Paths.Load().
    StoreItemPaths PathsById{Paths, Kept, KeepPrefix, FirstMeasured};
    RunResult Result;
    std::vector<ResultItem> Listed;

    std::optional<BuildReport> Built;
    std::optional<ListReport> Lists;
    std::vector<std::string> RemoveProblems;
    int StoppedBy = 0; // the signal that stopped the search, 0 when none
    const char* StopSignal = "";

    // Bad input: said on Err, status 2.
    int Fail(const std::string& message)
    {
        Err << "sortiva-cli: " << message << "\n";
        return 2;
    }
    int Usage(const std::string& message)
    {
        Err << "sortiva-cli: " << message << "\nTry 'sortiva-cli --help' for more information.\n";
        return 2;
    }
    // Output that cannot be written is a failure like any other.
    int Finish(int status)
    {
        if (Output.Flush())
            return status;
        Err << "sortiva-cli: the output could not be written";
        if (Output.Error() != 0)
            Err << ": " << std::strerror(Output.Error());
        Err << "\n";
        return 1;
    }
    [[nodiscard]] std::string ListName() const
    {
        return Options.ItemsFile && *Options.ItemsFile != "-" ? *Options.ItemsFile
                                                              : std::string("items");
    }
    [[nodiscard]] RunGroups Groups() const
    {
        return {Result.Tree.Nodes.size(), Result.NotGroupedNumber};
    }
};

// Each stage returns the exit status when the run ends there, or nothing to
// go on with the next.
using Stage = std::optional<int>;

// The progress of the intake of the paths given as arguments, on the line
// of sortiva-cli's progress.
class MeasuringLine : public IntakeProgress {
public:
    explicit MeasuringLine(CliProgress& progress) : progress_(progress) {}
    void Starting(std::size_t number, std::size_t count, const std::string&, ByteCount measured,
                  std::uint64_t files) override
    {
        progress_.Measuring(number, count, measured, files);
    }
    bool Continue(const ItemMeasure& sofar, const std::string& folder) override
    {
        return progress_.Continue(sofar, folder);
    }

private:
    CliProgress& progress_;
};

// The command line, the medium, the output folders that must be folders, the
// item list; the paths given must exist. Prints what --help, --version and
// --medium list ask for, and ends there.
Stage Read(CliRun& run, const std::vector<std::string>& args)
{
    CliOptions& options = run.Options;
    options = ParseCliOptions(args);
    if (options.Help) {
        run.Output.Append(CliUsage());
        return run.Finish(0);
    }
    if (options.Version) {
        // As GNU programs print it: the version is after the last space.
        run.Output.Append(std::string("sortiva-cli (Sortiva) ") + kVersion + "\n");
        return run.Finish(0);
    }
    if (options.MediumList) {
        run.Output.Append(MediumListText());
        return run.Finish(0);
    }
    run.Medium = ResolveCliMedium(options);
    run.Progress.emplace(run.Err, run.ErrIsTerminal && !options.Quiet, options.Verbose);
    // Output folders that are missing are made once the input has been read.
    for (const auto& [option, path] :
         {std::pair{"--build-path", options.BuildPath}, std::pair{"--lists", options.ListsPath}})
        if (path)
            if (const std::string why = CheckOutputFolder(option, *path); !why.empty())
                return run.Fail(why);
    if (!run.Medium && options.GroupSizeGiven)
        WarnAboveAPreset(options, options.Run.GroupSize, run.Err);
    ListMedium listMedium;
    if (run.Medium)
        listMedium = {&run.Medium->Figures, &run.Lengths, &run.TooLarge, {}};
    if (options.KeepPathsFrom)
        listMedium.KeepFrom = run.KeepPrefix = KeepPrefix(*options.KeepPathsFrom);
    if (options.ItemsFile) {
        const char lineEnd = options.ItemsNul ? '\0' : '\n';
        if (*options.ItemsFile == "-") {
            ReadItemList(run.In, run.Sizes, run.Paths, listMedium, lineEnd);
        } else {
            const int fd = ::open(options.ItemsFile->c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return run.Fail("cannot read the items file '" + *options.ItemsFile + "'");
            ReadItemList(fd, run.Sizes, run.Paths, listMedium, lineEnd);
        }
    }
    // A path that is not there is a typing error, not an empty item:
    // refused before anything is measured, as ls and du refuse it.
    for (const std::string& path : options.Paths) {
        if (path.size() > PathStore::kMaxPathBytes)
            return run.Fail("a path given as an argument is longer than 64 KiB");
        struct stat state = {};
        if (::lstat(path.c_str(), &state) != 0)
            return run.Fail(path + ": " + std::strerror(errno));
    }
    return std::nullopt;
}

// One piece of a measured path into the run's tables, with what measuring
// found of it said on Err.
void Take(CliRun& run, const ItemPiece& piece)
{
    const std::string& path = piece.Path;
    const ItemMeasure& measure = piece.Measure;
    if (piece.Kept != 0)
        run.Kept.emplace(run.Sizes.size(), piece.Kept);
    if (!measure.Complete || !measure.LargeFiles.empty())
        run.Progress->Clear();
    if (!measure.Complete)
        run.Err << "sortiva-cli: warning: " << path << " is measured incompletely ("
                << measure.Problem << ")\n";
    if (run.Medium && HoldsUnstorable(measure, run.Medium->Figures)) {
        run.TooLarge.push_back(run.Sizes.size());
        for (const std::string& large : measure.LargeFiles)
            run.MediumProblems.push_back(TooLarge(large, path));
    }
    run.Sizes.push_back(measure.OnMedium); // the plain length without a medium
    if (run.Medium)
        run.Lengths.push_back(measure.Size);
    run.Paths.AddCopy(path);
}

// The paths given as arguments, measured as a drop measures them; then the
// output folders are made.
Stage Measure(CliRun& run)
{
    const CliOptions& options = run.Options;
    run.FirstMeasured = run.Sizes.size();
    IntakeRequest request;
    request.Split = options.SplitFolders;
    request.GroupSize = options.Run.GroupSize;
    if (run.Medium)
        request.Target = run.Medium->Figures;
    MeasuringLine line(*run.Progress);
    Intake(&line).TakeIn(options.Paths, request, [&run](const std::vector<ItemPiece>& pieces) {
        for (const ItemPiece& piece : pieces)
            Take(run, piece);
    });
    run.Progress->Clear();
    for (const auto& [option, path] :
         {std::pair{"--build-path", options.BuildPath}, std::pair{"--lists", options.ListsPath}})
        if (path)
            if (const std::string why = MakeOutputFolder(option, *path, options.Quiet, run.Err);
                !why.empty())
                return run.Fail(why);
    // Every total the run forms is at most the sum of all sizes, which the
    // item list's reader keeps within 64 bits; measured paths are added here.
    if (!options.Paths.empty()) {
        ByteCount total = 0;
        for (const ByteCount size : run.Sizes) {
            if (size > ByteCountMax - total)
                return run.Fail("the sizes add up to more than 16 EiB");
            total += size;
        }
    }
    return std::nullopt;
}

// The grouping run, on a table of item numbers; the paths stay in the store.
Stage Group(CliRun& run)
{
    CliOptions& options = run.Options;
    const std::optional<MediumChoice>& medium = run.Medium;
    ItemTable& items = run.Items;
    RunResult& result = run.Result;
    items = MakeIndexTable(run.Sizes);
    const std::size_t count = run.Sizes.size();
    std::vector<ByteCount>().swap(run.Sizes);
    if (medium)
        options.Run.Medium =
            CliMediumRules(medium->Figures, run.Paths, run.PathsById, count, run.TooLarge);

    RunFlags flags;
    RunClock clock;
    flags.Running = true;
    {
        // A signal stops the search as the window's Stop does; what it
        // formed until then is listed, and nothing is built or written.
        CancelSignals signals(nullptr, &flags.StopRequested);
        ClockTicker ticker(flags, clock, options.Run.TimeLimited, signals, *run.Progress,
                           options.Run.GroupSize);
        result = GroupingRun(items, options.Run, flags, clock);
        run.StoppedBy = signals.Received();
        run.StopSignal = signals.SignalName();
    }
    run.Progress->Clear();
    if (run.StoppedBy != 0) {
        options.BuildPath.reset();
        options.ListsPath.reset();
    }
    try {
        run.Listed =
            ReadIndexTable(items, count, options.Json ? ResultOrder::Table : ResultOrder::ByGroup,
                           result.Tree.Nodes.size());
    } catch (const std::logic_error& e) {
        run.Err << "sortiva-cli: internal error: " << e.what()
                << "; nothing was built or written\n";
        return 1;
    }
    // Without a build the table goes before the paths come back: on
    // millions of items the two together would double the peak.
    if (!options.BuildPath && !options.ListsPath)
        ItemTable().swap(items);
    return std::nullopt;
}

// What the medium cannot keep as the groups hold it, and what is left out
// of the groups, said first, where a long build cannot hide it.
Stage CheckMedium(CliRun& run)
{
    const RunResult& result = run.Result;
    PathStore& paths = run.Paths;
    paths.Load();
    std::string scratch;
    for (const std::size_t number : run.TooLarge)
        if (number < run.FirstMeasured) {
            std::string path(paths.Path(number, scratch));
            run.MediumProblems.push_back(TooLarge(path, path));
        }
    if (run.Medium) {
        std::vector<MediumProblem> names = CheckGroupsForMedium(
            run.Medium->Figures, run.Listed, run.PathsById, run.FirstMeasured, result);
        run.MediumProblems.insert(run.MediumProblems.end(), names.begin(), names.end());
    }
    for (const MediumProblem& problem : run.MediumProblems)
        run.Err << MediumProblemText(problem);
    WarnSmallerThanEveryItem(run.Options, result, run.Listed, run.Err);
    // An item that fits the size but not the medium was named just above.
    for (const ResultItem& item : run.Listed)
        if (item.Group == result.NotGroupedNumber && result.NotGroupedNumber != 0 &&
            item.Size > result.Limits.GroupSize)
            run.Err << "sortiva-cli: not grouped: " << paths.Path(item.Id, scratch) << ": "
                    << Bytes(item.Size) << ", more than the group size, "
                    << Bytes(result.Limits.GroupSize) << "\n";
    return std::nullopt;
}

// The listing of the groups on the output, before the long part begins;
// then the lists are written, the paths looked up by the table's ids. An
// earlier run's lists beside this run's would read as one set: those the
// program wrote go, anything else stops the run before anything is listed.
Stage Lists(CliRun& run)
{
    const CliOptions& options = run.Options;
    const RunResult& result = run.Result;
    PathStore& paths = run.Paths;
    EarlierLists earlierLists;
    if (options.ListsPath) {
        earlierLists = SortEarlierLists(*options.ListsPath,
                                        EarlierOutputs(*options.ListsPath, ".list", run.Groups()));
        if (!earlierLists.Foreign.empty()) {
            NameEach(run.Err,
                     "not written by sortiva-cli, or changed since, of no group of this run: ",
                     earlierLists.Foreign);
            return run.Fail("--lists: '" + *options.ListsPath +
                            "' holds lists that are not this run's; remove them or choose "
                            "another folder (nothing was written)");
        }
    }

    if (!options.Json) {
        WriteListing(run.Output, result, run.Listed, paths, run.Medium ? &*run.Medium : nullptr);
        (void)run.Output.Flush();
    }

    if (!options.ListsPath)
        return std::nullopt;

    std::ostream& err = run.Err;
    ListRequest request;
    request.Folder = *options.ListsPath;
    request.Format = options.ListsFormat;
    request.NodeCount = result.Tree.Nodes.size();
    request.NotGroupedNumber = result.NotGroupedNumber;
    run.RemoveProblems = RemoveLists(earlierLists.Ours);
    for (const std::string& problem : run.RemoveProblems)
        err << "sortiva-cli: " << problem << "\n";
    if (!options.Quiet)
        NameEach(err, "note: an earlier run's list, of no group of this run, removed: ",
                 earlierLists.Ours);
    std::optional<ListReport>& lists = run.Lists;
    lists = WriteGroupLists(run.Items, run.PathsById, request);
    if (!options.Quiet && lists->Problems.empty())
        err << "sortiva-cli: wrote " << lists->Written.size() << " list"
            << (lists->Written.size() == 1 ? "" : "s") << " in " << *options.ListsPath << "\n";
    if (std::string why; !RecordLists(*options.ListsPath, lists->Written, why))
        err << "sortiva-cli: warning: " << *options.ListsPath << "/" << kListRecordName << ": "
            << why << "; a later run will not remove these lists\n";
    if (!options.Quiet)
        for (const auto& [path, name] : lists->Renamed)
            err << "sortiva-cli: note: " << path << " is listed as '" << name
                << "' beside another item of that name\n";
    NameEach(err, "warning: list of an earlier run, of no group of this run: ", lists->Stale);
    for (const ListProblem& problem : lists->Problems) {
        err << "sortiva-cli: ";
        if (problem.Group != 0)
            err << "list of group " << problem.Group << ": ";
        err << problem.Path << ": " << problem.What << "\n";
    }
    return std::nullopt;
}

// The group folders, built through the same code as the window's; SIGINT,
// SIGTERM and SIGHUP cancel it as the window's Cancel does.
Stage Build(CliRun& run)
{
    const CliOptions& options = run.Options;
    const RunResult& result = run.Result;
    const RunGroups groups = run.Groups();
    std::ostream& err = run.Err;
    std::optional<CliProgress>& progress = run.Progress;
    std::optional<BuildReport>& built = run.Built;
    ItemTable& items = run.Items;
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
        for (const ResultItem& item : run.Listed)
            total += groups.Has(item.Group) ? item.Size : 0;
        progress->Building(total, groupCount);
        CancelSignals signals(&*progress); // cancel as the window's Cancel does
        built = BuildGroups(items, run.PathsById, request, &signals);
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
            return run.Finish(signals.ExitStatus());
        }
        if (!options.Quiet)
            SayBuilt(*built, *options.BuildPath, options.BuildMove, err);
    }
    ItemTable().swap(items);
    return std::nullopt;
}

// The JSON object when asked for, and the exit status: anything not built or
// not listed is a failure, never reported as success; items left out of the
// groups have a status of their own.
int Report(CliRun& run)
{
    if (run.Options.Json) {
        RunExtras extras;
        extras.Medium = run.Medium ? &*run.Medium : nullptr;
        extras.Lengths = &run.Lengths;
        extras.Build = run.Built ? &*run.Built : nullptr;
        extras.Lists = run.Lists ? &*run.Lists : nullptr;
        extras.MediumProblems = &run.MediumProblems;
        WriteRunJson(run.Output, run.Result, run.Listed, run.Paths, extras);
    }
    if (run.StoppedBy != 0) {
        run.Err << "sortiva-cli: the search was stopped by " << run.StopSignal
                << ": the groups it formed are listed, the other items are in no group; nothing "
                   "was built or written\n";
        return run.Finish(128 + run.StoppedBy);
    }
    const bool failed = (run.Built && !run.Built->Problems.empty()) ||
                        (run.Lists && !run.Lists->Problems.empty()) || !run.RemoveProblems.empty();
    return run.Finish(failed ? 1 : LeftOut(run.Result, run.Listed) != 0 ? kLeftOutStatus : 0);
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err, bool errIsTerminal)
{
    CliRun run(in, out, err, errIsTerminal);
    try {
        // Each stage in turn, until one ends the run.
        Stage end = Read(run, args);
        for (Stage (*stage)(CliRun&) : {Measure, Group, CheckMedium, Lists, Build})
            if (!end)
                end = stage(run);
        if (end)
            return *end;
    } catch (const UsageError& e) {
        return e.Hint() ? run.Usage(e.what()) : run.Fail(e.what());
    } catch (const ItemListError& e) {
        return run.Fail(run.ListName() + ": " + e.what());
    } catch (const PathStoreError& e) {
        return run.Fail(run.ListName() + ": " + e.what());
    } catch (const ConversionError& e) {
        return run.Fail(std::string("group size: ") + e.what());
    } catch (const SettingError& e) {
        return run.Fail(e.what());
    }
    return Report(run);
}

} // namespace sortiva
