// Grouping runs of everyday collections (tests/oracle/Collections.h: photos,
// music, videos) onto media with the default options, Sortiva's search
// against the literal one on the same tables, one table a row:
//   build/bench/sortiva_collection_bench                       (cd650, cd700, dvd; seeds 1 to 12)
//   build/bench/sortiva_collection_bench --media all --seeds 4 --literal 30
// Sortiva's time is the median of three whole runs (preparation included),
// each stopped after --limit seconds (default 60) if it gets that far; the
// literal search gets one run of at most --literal seconds (default 10).
// A run that is stopped shows its time as "> N". Where both
// finish, their groups must be the same, or the row says so. The last lines
// name the slowest table for Sortiva and the largest ratio.

#include "Collections.h"
#include "CombinationSearch.h"
#include "LiteralSearch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sortiva {
namespace {

using Clock = std::chrono::steady_clock;

// The outcome of one run. Items is the table as the run left it, so the results of two searches
// can be compared whole.
struct Timed {
    double Seconds = 0;
    // False once the watching thread has asked the run to stop; Seconds is then only a lower bound
    // for the full search.
    bool Finished = true;
    ItemTable Items;
    std::size_t Groups = 0;
};

// One run; with a limit, a second thread stops it after that many seconds.
Timed RunOnce(const reference::CollectionRun& run, SearchFunction search, double limit)
{
    Timed timed;
    // The run works on its own copy, so the three repeats and the literal search all start from
    // the same untouched table.
    timed.Items = run.Items;
    RunFlags flags;
    RunClock clock;
    std::mutex mutex;
    std::condition_variable done;
    // Guarded by mutex. It also covers a run that ends before the watching thread has begun to
    // wait: the predicate is checked first, so the missed notification does no harm.
    bool over = false;
    std::thread watch;
    // With a limit of 0 or less no thread is started and the search runs as long as it needs.
    if (limit > 0)
        watch = std::thread([&] {
            std::unique_lock lock(mutex);
            // With a predicate, wait_for returns the predicate's value: false only when the limit
            // has passed and the run has not yet reported its end.
            if (!done.wait_for(lock, std::chrono::duration<double>(limit), [&] { return over; }))
                flags.StopRequested = true;
        });
    // Taken after the thread is started, and read again before it is joined, so neither step
    // counts in the time.
    const Clock::time_point start = Clock::now();
    const RunResult result =
        GroupingRun(timed.Items, run.Options, flags, clock, nullptr, nullptr, search);
    timed.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (watch.joinable()) {
        {
            std::lock_guard lock(mutex);
            over = true;
        }
        done.notify_one();
        // The thread uses flags, mutex and done by reference, so it must end before they go out of
        // scope. Joining first also settles StopRequested before it is read below.
        watch.join();
    }
    timed.Finished = !flags.StopRequested;
    timed.Groups = result.Tree.GroupCount();
    return timed;
}

// The thresholds are in seconds, the text in milliseconds: 0.0042 gives "4.200", 0.25 gives
// "250.0" and 12.3 gives "12300".
std::string Milliseconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text,
                  seconds < 0.01 ? "%.3f"
                  : seconds < 1  ? "%.1f"
                                 : "%.0f",
                  seconds * 1000);
    return text;
}

int Main(int argc, char** argv)
{
    std::vector<std::string> media{"cd650", "cd700", "dvd"};
    int seeds = 12;
    double literalLimit = 10;
    double limit = 60;
    // Arguments are read in pairs, a name and its value, hence the step of 2.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--media") == 0) {
            media.clear();
            if (std::strcmp(argv[i + 1], "all") == 0) {
                for (const MediumPreset& preset : MediumPresets())
                    media.emplace_back(preset.Name);
            } else {
                // Cuts the list at its commas: "cd650,dvd" gives "cd650" with p moved past the
                // comma, then "dvd" with p on the terminating zero, which ends the loop.
                for (const char* p = argv[i + 1]; *p;) {
                    const char* comma = std::strchr(p, ',');
                    media.emplace_back(p, comma ? comma : p + std::strlen(p));
                    p = comma ? comma + 1 : p + std::strlen(p);
                }
            }
        } else if (std::strcmp(argv[i], "--seeds") == 0) {
            seeds = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--literal") == 0) {
            literalLimit = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--limit") == 0) {
            limit = std::atof(argv[i + 1]);
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--media LIST|all] [--seeds N] [--literal SECONDS] [--limit SECONDS]\n",
                argv[0]);
            return 2;
        }
    }

    std::printf("%-12s %-12s %6s %6s %12s %12s %10s\n", "collection", "medium", "files", "groups",
                "sortiva ms", "literal ms", "ratio");
    double slowest = 0, largestRatio = 0;
    std::string slowestRow, ratioRow;
    int differ = 0;
    for (const auto kind : {reference::CollectionKind::Photos, reference::CollectionKind::Music,
                            reference::CollectionKind::Videos}) {
        for (int seed = 1; seed <= seeds; ++seed) {
            // Made once for each kind and seed, so the rows for different media put the same files
            // on each medium.
            const auto files = reference::MakeCollection(kind, static_cast<std::uint64_t>(seed));
            for (const std::string& name : media) {
                const MediumPreset* preset = FindMediumPreset(name);
                if (!preset) {
                    std::fprintf(stderr, "no medium %s\n", name.c_str());
                    return 2;
                }
                const reference::CollectionRun run = reference::RunOnMedium(files, *preset);
                std::vector<double> times;
                Timed ours;
                // The first run is made in any case. Once one is stopped the repeats end, as
                // another could take the whole limit again.
                for (int r = 0; r < 3 && (r == 0 || ours.Finished); ++r) {
                    ours = RunOnce(run, FormGroups, limit);
                    times.push_back(ours.Seconds);
                }
                std::sort(times.begin(), times.end());
                // Of three times this is index 1, the middle one. If the second run was stopped
                // there are two, and index 1 is the longer; a single time is index 0.
                const double sortiva = times[times.size() / 2];
                const Timed literal = RunOnce(run, reference::LiteralFormGroups, literalLimit);
                const std::string collection =
                    std::string(reference::CollectionName(kind)) + " " + std::to_string(seed);
                std::string literalText = Milliseconds(literal.Seconds);
                std::string ratioText;
                // Above 1 means Sortiva was faster: 2 s against 0.5 s gives 4. The lower bound of
                // 1e-9 keeps a time of zero from dividing.
                const double ratio = literal.Seconds / std::max(sortiva, 1e-9);
                if (!literal.Finished) {
                    literalText = "> " + Milliseconds(literalLimit);
                    // The literal search would have taken longer, so the ratio is a lower bound
                    // too. The cast drops the fraction, which keeps it one: 10 s against 0.003 s
                    // shows "> 3333".
                    ratioText = "> " + std::to_string(static_cast<long long>(ratio));
                } else {
                    char text[32];
                    std::snprintf(text, sizeof text, ratio < 10 ? "%.2f" : "%.0f", ratio);
                    ratioText = text;
                }
                // A stopped run of Sortiva has neither a full time nor final groups, so there is
                // no ratio to show and nothing to compare.
                if (!ours.Finished)
                    ratioText = "";
                else if (literal.Finished && literal.Items != ours.Items) {
                    ratioText += " DIFFERENT";
                    ++differ;
                }
                const std::string sortivaText =
                    ours.Finished ? Milliseconds(sortiva) : "> " + Milliseconds(limit);
                // Kept as text, since the same row may be printed again in the closing lines. The
                // widths match those of the heading.
                char row[200];
                std::snprintf(row, sizeof row, "%-12s %-12s %6zu %6zu %12s %12s %10s",
                              collection.c_str(), name.c_str(), run.Items.size(), ours.Groups,
                              sortivaText.c_str(), literalText.c_str(), ratioText.c_str());
                std::printf("%s\n", row);
                // A row can take minutes, so each is written out at once even when the output goes
                // to a pipe or a file.
                std::fflush(stdout);
                // Stopped runs take part with the time they reached, so a table that hits the
                // limit can be named here.
                if (sortiva > slowest) {
                    slowest = sortiva;
                    slowestRow = row;
                }
                // The inverse, Sortiva's time over the literal one's. It starts from 0, so a row
                // is kept even if Sortiva was faster on every table; it is then the one with the
                // smallest lead.
                if (ours.Finished && literal.Finished && 1 / ratio > largestRatio) {
                    largestRatio = 1 / ratio;
                    ratioRow = row;
                }
            }
        }
    }
    std::printf("\nslowest for Sortiva:\n%s\n", slowestRow.c_str());
    if (!ratioRow.empty())
        std::printf("most slower than the literal search (finished ones):\n%s\n", ratioRow.c_str());
    if (differ != 0)
        std::printf("%d tables gave different groups\n", differ);
    // Status 1 lets a script notice differing groups; 2 is kept for bad arguments.
    return differ == 0 ? 0 : 1;
}

} // namespace
} // namespace sortiva

int main(int argc, char** argv)
{
    return sortiva::Main(argc, argv);
}
