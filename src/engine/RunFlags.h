#pragma once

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
};

} // namespace sortiva
