#pragma once

#include "ByteCount.h"

#include <atomic>
#include <cstdint>

namespace sortiva {

// Values shared between the window thread and a run's worker. Each is a single
// value with one meaning, read and written atomically; no lock is held.
struct RunFlags {
    std::atomic<bool> Running{false};       // a run is in progress
    std::atomic<bool> StopRequested{false}; // end the search now
    std::atomic<bool> TimeUp{false};        // the time limit has passed
    std::atomic<std::int64_t> RunStart{0};  // milliseconds on the run's clock
    std::atomic<std::uint32_t> MaxMinutes{0};

    // What the search is doing, for a front to show while it waits: the
    // number the group being formed will get (0 before the search starts)
    // and the largest total found for it so far (0: none yet). Written by
    // the search when they change, never read by it.
    std::atomic<std::uint32_t> FormingGroup{0};
    std::atomic<ByteCount> BestSoFar{0};
};

} // namespace sortiva
