#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace sortiva {

struct RunFlags;

// The time source of a run, in milliseconds. Injectable so that tests drive
// the time limit step by step instead of sleeping.
class RunClock {
public:
    using NowFunction = std::function<std::int64_t()>;
    RunClock(); // the monotonic system clock
    explicit RunClock(NowFunction now) : now_(std::move(now)) {}
    [[nodiscard]] std::int64_t NowMs() const { return now_(); }

private:
    NowFunction now_;
};

// An elapsed time split for display. Hours are total hours, so a run of a day
// or more reads "25:03:07" rather than wrapping to "01:03:07".
struct ElapsedParts {
    std::int64_t Hours = 0;
    int Minutes = 0;
    int Seconds = 0;
    int Milliseconds = 0;
};

[[nodiscard]] ElapsedParts SplitElapsed(std::int64_t elapsedMs);
// "00:01:07": hours, minutes and seconds, two digits each at least.
[[nodiscard]] std::string ClockText(const ElapsedParts& parts);
// "250 ms" for a run under one second; empty otherwise (the clock text stays).
[[nodiscard]] std::string ElapsedMsText(const ElapsedParts& parts);

// One tick of the run clock: returns the clock text of the time since
// RunStart and sets TimeUp when the limit applies and whole minutes
// (hours * 60 + minutes) have reached MaxMinutes. TimeUp is never cleared here.
std::string ClockTick(RunFlags& flags, const RunClock& clock, bool timeOutChecked);

} // namespace sortiva
