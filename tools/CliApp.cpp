#include "CliApp.h"

#include "CliMedium.h"
#include "CliOptions.h"
#include "GroupBuilder.h"
#include "GroupingRun.h"
#include "GroupListWriter.h"
#include "IndexTable.h"
#include "ItemListReader.h"
#include "ItemSize.h"
#include "OutputBuffer.h"
#include "ParseDecimal.h"
#include "PathStore.h"
#include "RunLimits.h"
#include "RunReport.h"
#include "Version.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <thread>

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

} // namespace

int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err)
{
    const auto fail = [&](const std::string& message) {
        err << "sortiva-cli: " << message << "\n";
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
    PathStore paths;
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
            output.Append(std::string("sortiva-cli ") + kVersion + "\n");
            return finish(0);
        }
        if (options.MediumList) {
            output.Append(MediumListText());
            return finish(0);
        }
        medium = ResolveCliMedium(options);
        (void)ReadRunLimits(options.Settings);
        if (options.BuildPath && !FolderExists(*options.BuildPath))
            return fail("--build-path: '" + *options.BuildPath + "' is not an existing folder");
        if (options.ListsPath && !FolderExists(*options.ListsPath))
            return fail("--lists: '" + *options.ListsPath + "' is not an existing folder");
        ListMedium listMedium;
        if (medium)
            listMedium = {&medium->Figures, &lengths, &tooLarge};
        if (options.ItemsFile) {
            if (*options.ItemsFile == "-") {
                ReadItemList(in, sizes, paths, listMedium);
            } else {
                const int fd = ::open(options.ItemsFile->c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    return fail("cannot read the items file '" + *options.ItemsFile + "'");
                ReadItemList(fd, sizes, paths, listMedium);
            }
        }
        // Paths given as arguments are measured as a drop measures them.
        firstMeasured = sizes.size();
        for (const std::string& path : options.Paths) {
            if (path.size() > PathStore::kMaxPathBytes)
                return fail("a path given as an argument is longer than 64 KiB");
            const ItemMeasure measure = medium ? ItemSize(path, medium->Figures) : ItemSize(path);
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
    } catch (const UsageError& e) {
        return fail(e.what());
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
            options.Settings.Medium = CliMediumRules(medium->Figures, paths, count, tooLarge);
    } catch (const PathStoreError& e) {
        return fail(listName() + ": " + e.what());
    }

    RunFlags flags;
    RunClock clock;
    flags.Running = true;
    RunResult result;
    {
        ClockTicker ticker(flags, clock, options.TimeOut);
        result = GroupingRun(items, options.Settings, flags, clock);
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

    // Lists and building go through the same code as the window's, on a
    // table with the real paths.
    std::optional<BuildReport> built;
    std::optional<ListReport> lists;
    try {
        // What the medium cannot keep is told before anything is built.
        if (!tooLarge.empty() || (medium && medium->Figures.FatNames)) {
            paths.Load();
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
        }
        if (options.BuildPath || options.ListsPath) {
            paths.Load();
            for (std::size_t i = 0; i < items.size(); ++i)
                items[i].Path.assign(paths.Path(StoreIndex(items[i])));
        }
        if (options.ListsPath) {
            ListRequest request;
            request.Folder = *options.ListsPath;
            request.Format = options.ListsFormat;
            request.NodeCount = result.Tree.Nodes.size();
            request.NotGroupedNumber = result.NotGroupedNumber;
            lists = WriteGroupLists(items, request);
            for (const auto& [path, name] : lists->Renamed)
                err << "sortiva-cli: note: " << path << " is listed as '" << name
                    << "' beside another item of that name\n";
            for (const std::string& stale : lists->Stale)
                err << "sortiva-cli: note: " << stale
                    << " is an earlier run's list of no group of this run, left as it is\n";
            for (const ListProblem& problem : lists->Problems) {
                err << "sortiva-cli: ";
                if (problem.Group != 0)
                    err << "list of group " << problem.Group << ": ";
                err << problem.Path << ": " << problem.What << "\n";
            }
        }
        if (options.BuildPath) {
            BuildRequest request;
            request.Target = *options.BuildPath;
            request.Move = options.BuildMove;
            request.NodeCount = result.Tree.Nodes.size();
            request.NotGroupedNumber = result.NotGroupedNumber;
            built = BuildGroups(items, request);
            for (const auto& [path, name] : built->Renamed)
                err << "sortiva-cli: note: " << path << " is built as '" << name
                    << "' beside another item of that name\n";
            for (const BuildProblem& problem : built->Problems)
                err << "sortiva-cli: group " << problem.Group << ": " << problem.Path << ": "
                    << problem.What << "\n";
        }
        // The table goes before the paths come back: on millions of items the
        // two together would double the peak.
        ItemTable().swap(items);
        paths.Load();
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
    } else {
        WriteListing(output, result, listed, paths, medium ? &*medium : nullptr);
    }
    // Anything not built or not listed is a failure, never reported as success.
    const bool failed = (built && !built->Problems.empty()) || (lists && !lists->Problems.empty());
    return finish(failed ? 1 : 0);
}

} // namespace sortiva
