#pragma once

#include "ItemTable.h"
#include "RunClock.h"
#include "RunFlags.h"
#include "RunOptions.h"
#include "RunState.h"
#include "SearchHooks.h"

#include <string>

namespace sortiva {

// The figures a run works with, as its options give them.
struct RunLimits {
    ByteCount GroupSize = 0;
    ByteCount LowerBound = 0;
    ByteCount MergeLimit = 0;
    std::uint32_t MaxMinutes = 0;
};

[[nodiscard]] RunLimits LimitsOf(const RunOptions& options);

struct RunResult {
    bool Ran = false; // false: no entry was left after compaction; nothing else happened
    RunLimits Limits;
    GroupTree Tree;
    ItemIndex NotGroupedNumber = 0;
    std::string ElapsedText; // "250 ms" for a run under a second, else empty
};

// What a run shows on the window while it works. Called on the run's thread;
// a window passes each call to its own thread and waits for it.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The clock starts and the Group button becomes Stop. The rest of the
    // run reaches the window at once, as the return value.
    virtual void RunStarted() {}
};

using SearchFunction = void (*)(RunState&);

// One grouping run over `items`, in the classic order of steps: compaction,
// sort, limits, merging, set-aside, search, "Not grouped", split; with the
// medium's rules (options.Medium), what it cannot hold is set aside first
// and groups are kept within its root's entries last. Leaves the
// table in its final order with every entry's group number; clears
// flags.Running at the end, whatever happens. `search` is FormGroups except in
// tests that compare it with a reference.
RunResult GroupingRun(ItemTable& items, const RunOptions& options, RunFlags& flags,
                      const RunClock& clock, RunObserver* observer = nullptr,
                      SearchHooks* hooks = nullptr, SearchFunction search = nullptr);

} // namespace sortiva
