#include "GroupingRun.h"

#include "CombinationSearch.h"
#include "ItemPreparation.h"
#include "MediumRules.h"
#include "RunLimits.h"
#include "SmallFilePackages.h"

namespace sortiva {

RunLimits ReadRunLimits(const RunSettings& settings)
{
    RunLimits limits;
    limits.GroupSize = ComputeGroupSize(settings);
    limits.LowerBound = ComputeLowerBound(settings, limits.GroupSize);
    limits.MergeLimit = ComputeMergeLimit(settings, limits.GroupSize);
    const auto minutes = ParseMinutes(settings.MaxTimeText);
    if (!minutes)
        throw SettingError("the time limit must be a whole number of minutes");
    limits.MaxMinutes = *minutes;
    limits.MaxTimeWasEmpty = settings.MaxTimeText.empty();
    return limits;
}

namespace {

struct ClearRunningAtExit {
    RunFlags& flags;
    ~ClearRunningAtExit() { flags.Running.store(false); }
};

} // namespace

RunResult GroupingRun(ItemTable& items, const RunSettings& settings, RunFlags& flags,
                      const RunClock& clock, RunObserver* observer, SearchHooks* hooks,
                      SearchFunction search)
{
    ClearRunningAtExit clearRunning{flags};
    RunResult result;
    result.Limits = ReadRunLimits(settings);

    flags.RunStart.store(clock.NowMs());
    RunState state(items, flags);
    state.Hooks = hooks;
    state.DecimalSeparator = settings.DecimalSeparator;

    CompactItems(state);
    SortBySize(state);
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
    SetAsideUnstorable(state, settings.Medium);
    if (state.MergeLimit > 0)
        MergeSmallFiles(state);
    SetAsideOversized(state);
    const SearchFunction searchFunction = search ? search : FormGroups;
    searchFunction(state);
    ReturnSetAside(state);
    if (state.MergeLimit > 0)
        SplitPackages(state);
    KeepRootEntries(state, settings.Medium, searchFunction);

    result.Tree = std::move(state.Tree);
    result.NotGroupedNumber = state.NotGroupedNumber;
    result.ElapsedText = ElapsedMsText(SplitElapsed(clock.NowMs() - flags.RunStart.load()));
    return result;
}

} // namespace sortiva
