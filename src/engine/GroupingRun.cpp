/*
 * Drives a grouping run through one RunState that the preparation, merging, search and medium
 * steps read and change in turn, then moves its tree into the result. The order matters: the table
 * is sorted before steps that count on descending sizes, and entries set aside before the search
 * return to the table after it.
 */
#include "GroupingRun.h"

#include "CombinationSearch.h"
#include "ItemPreparation.h"
#include "MediumRules.h"
#include "SmallFilePackages.h"

namespace sortiva {

RunLimits LimitsOf(const RunOptions& options)
{
    return {options.GroupSize, LowerBoundOf(options), MergeLimitOf(options), options.MaxMinutes};
}

namespace {

struct ClearRunningAtExit {
    RunFlags& flags;
    ~ClearRunningAtExit() { flags.Running.store(false); }
};

} // namespace

RunResult GroupingRun(ItemTable& items, const RunOptions& options, RunFlags& flags,
                      const RunClock& clock, RunObserver* observer, SearchHooks* hooks,
                      SearchFunction search)
{
    ClearRunningAtExit clearRunning{flags};
    RunResult result;
    result.Limits = LimitsOf(options);

    // Stored before compaction and sorting, so the elapsed text counts them too.
    flags.RunStart.store(clock.NowMs());
    RunState state(items, flags);
    state.Hooks = hooks;

    CompactItems(state);
    SortBySize(state);
    // An empty table ends here: the stop and time flags keep their values and the observer is not
    // called.
    if (state.ItemCount == 0)
        return result;
    result.Ran = true;

    flags.StopRequested.store(false);
    flags.TimeUp.store(false);
    flags.MaxMinutes.store(result.Limits.MaxMinutes);
    if (observer)
        observer->RunStarted();

    state.GroupSize = result.Limits.GroupSize;
    state.LowerBound = result.Limits.LowerBound;
    state.MergeLimit = result.Limits.MergeLimit;
    SetAsideUnstorable(state, options.Medium);
    if (state.MergeLimit > 0)
        MergeSmallFiles(state);
    SetAsideOversized(state);
    const SearchFunction searchFunction = search ? search : FormGroups;
    searchFunction(state);
    ReturnSetAside(state);
    if (state.MergeLimit > 0)
        SplitPackages(state);
    // Runs before the tree is moved out, since it can still add groups and renumber "Not grouped".
    KeepRootEntries(state, options.Medium, searchFunction);

    result.Tree = std::move(state.Tree);
    result.NotGroupedNumber = state.NotGroupedNumber;
    result.ElapsedText = ElapsedMsText(SplitElapsed(clock.NowMs() - flags.RunStart.load()));
    return result;
}

} // namespace sortiva
