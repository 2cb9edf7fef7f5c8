#include "RunClock.h"

#include "RunFlags.h"

#include <chrono>
#include <cstdio>

namespace sortiva {

RunClock::RunClock()
    : now_([] {
          using namespace std::chrono;
          return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
      })
{
}

ElapsedParts SplitElapsed(std::int64_t elapsedMs)
{
    if (elapsedMs < 0)
        elapsedMs = 0;
    ElapsedParts parts;
    parts.Milliseconds = static_cast<int>(elapsedMs % 1000);
    const std::int64_t seconds = elapsedMs / 1000;
    parts.Seconds = static_cast<int>(seconds % 60);
    parts.Minutes = static_cast<int>(seconds / 60 % 60);
    parts.Hours = seconds / 3600;
    return parts;
}

std::string ClockText(const ElapsedParts& parts)
{
    char text[40];
    std::snprintf(text, sizeof text, "%02lld:%02d:%02d", static_cast<long long>(parts.Hours),
                  parts.Minutes, parts.Seconds);
    return text;
}

std::string ElapsedMsText(const ElapsedParts& parts)
{
    if (parts.Hours != 0 || parts.Minutes != 0 || parts.Seconds != 0)
        return {};
    return std::to_string(parts.Milliseconds) + " ms";
}

std::string ClockTick(RunFlags& flags, const RunClock& clock, bool timeOutChecked)
{
    const ElapsedParts parts = SplitElapsed(clock.NowMs() - flags.RunStart.load());
    if (timeOutChecked && parts.Hours * 60 + parts.Minutes >= flags.MaxMinutes.load())
        flags.TimeUp.store(true);
    return ClockText(parts);
}

} // namespace sortiva
