#include "RunClock.h"
#include "RunFlags.h"

#include <gtest/gtest.h>

namespace sortiva {
namespace {

TEST(RunClock, ShowsElapsedTimeAsTheStatusBarDoes)
{
    const std::pair<std::int64_t, const char*> clock[] = {
        {0, "00:00:00"},          {67000, "00:01:07"},    {3599999, "00:59:59"},
        {3600000, "01:00:00"},    {90187000, "25:03:07"}, // a day and more: total hours
        {360000000, "100:00:00"},
    };
    for (auto [ms, text] : clock)
        EXPECT_EQ(ClockText(SplitElapsed(ms)), text) << ms;

    EXPECT_EQ(ElapsedMsText(SplitElapsed(250)), "250 ms");
    EXPECT_EQ(ElapsedMsText(SplitElapsed(0)), "0 ms");
    EXPECT_EQ(ElapsedMsText(SplitElapsed(999)), "999 ms");
    EXPECT_EQ(ElapsedMsText(SplitElapsed(1000)), ""); // the last clock text stays
}

struct TickCase {
    std::int64_t elapsedMs;
    std::uint32_t maxMinutes;
    bool timeOutChecked;
    bool timeUp;
};

TEST(RunClock, SetsTimeUpOnWholeMinutesOnly)
{
    const TickCase cases[] = {
        {59999, 1, true, false},                               // 59 s: not yet a whole minute
        {60000, 1, true, true},      {60000, 1, false, false}, // the limit is off
        {1000, 0, true, true},                                 // a limit of 0: the first tick
        {7199000, 120, true, false}, {7200000, 120, true, true},
        {90187000, 999, true, true}, // past a day, minutes still count
    };
    for (const TickCase& c : cases) {
        RunFlags flags;
        flags.RunStart = 5000;
        flags.MaxMinutes = c.maxMinutes;
        std::int64_t now = 5000 + c.elapsedMs;
        const RunClock clock([&] { return now; });
        (void)ClockTick(flags, clock, c.timeOutChecked);
        EXPECT_EQ(flags.TimeUp.load(), c.timeUp) << c.elapsedMs << " ms, limit " << c.maxMinutes;
    }
}

TEST(RunClock, TimeUpStaysSetWhenTheLimitIsSwitchedOff)
{
    RunFlags flags;
    flags.MaxMinutes = 1;
    std::int64_t now = 60000;
    const RunClock clock([&] { return now; });
    EXPECT_EQ(ClockTick(flags, clock, true), "00:01:00");
    now += 1000;
    EXPECT_EQ(ClockTick(flags, clock, false), "00:01:01");
    EXPECT_TRUE(flags.TimeUp);
}

} // namespace
} // namespace sortiva
