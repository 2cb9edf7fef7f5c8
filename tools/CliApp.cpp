#include "CliApp.h"

#include "CliOptions.h"
#include "GroupBuilder.h"
#include "GroupingRun.h"
#include "ItemListReader.h"
#include "ItemSize.h"
#include "ParseDecimal.h"
#include "RunLimits.h"
#include "RunReport.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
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

} // namespace

int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err)
{
    const auto fail = [&](const std::string& message) {
        err << "sortiva-cli: " << message << "\n";
        return 2;
    };

    CliOptions options;
    ItemTable items;
    try {
        options = ParseCliOptions(args);
        if (options.Help) {
            out << CliUsage();
            return 0;
        }
        (void)ReadRunLimits(options.Settings);
        if (options.BuildPath && !FolderExists(*options.BuildPath))
            return fail("--build-path: '" + *options.BuildPath + "' is not an existing folder");
        if (options.ItemsFile) {
            if (*options.ItemsFile == "-") {
                ReadItemList(in, items);
            } else {
                std::ifstream file(*options.ItemsFile, std::ios::binary);
                if (!file)
                    return fail("cannot read the items file '" + *options.ItemsFile + "'");
                ReadItemList(file, items);
            }
        }
        // Paths given as arguments are measured as a drop measures them.
        for (const std::string& path : options.Paths) {
            const ItemMeasure measure = ItemSize(path);
            if (!measure.Complete)
                err << "sortiva-cli: warning: " << path << " is measured incompletely ("
                    << measure.Problem << ")\n";
            TFileItem item;
            item.Path = path;
            item.Size = measure.Size;
            items.push_back(std::move(item));
        }
    } catch (const UsageError& e) {
        return fail(e.what());
    } catch (const ItemListError& e) {
        return fail((options.ItemsFile && *options.ItemsFile != "-" ? *options.ItemsFile
                                                                    : std::string("items")) +
                    ": " + e.what());
    } catch (const ConversionError& e) {
        return fail(std::string("group size: ") + e.what());
    } catch (const SettingError& e) {
        return fail(e.what());
    }

    RunFlags flags;
    RunClock clock;
    flags.Running = true;
    RunResult result;
    {
        ClockTicker ticker(flags, clock, options.TimeOut);
        result = GroupingRun(items, options.Settings, flags, clock);
    }

    // Building goes through the same code as the window's Build.
    std::optional<BuildReport> built;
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

    if (options.Json) {
        auto json = RunToJson(result, items);
        if (built)
            json["build"] = BuildToJson(*built);
        out << json.dump() << "\n";
    } else {
        WriteListing(out, result, items);
    }
    // Anything not built is a failure, never reported as success.
    return built && !built->Problems.empty() ? 1 : 0;
}

} // namespace sortiva
