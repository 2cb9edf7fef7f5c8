/*
 * Checks the path from option texts to a finished grouping. `With` builds the option values,
 * ReadRunOptions turns them into settings or throws, and LimitsOf derives the byte limits from
 * those. The later tests skip the texts: they hand GroupingRun a small table and ready settings,
 * and it rewrites that table in place and returns the tree, the number of "Not grouped" and the
 * elapsed text. Observers and hooks act from inside the run on the shared flags and a hand-moved
 * clock, so a stop or a timeout falls at a fixed point of the search.
 */
#include "ParseDecimal.h"
#include "RunFixtures.h"
#include "RunOptions.h"

#include <gtest/gtest.h>

#include <utility>

namespace sortiva {
namespace {

using testing::ByteSettings;
using testing::Captions;
using testing::Groups;
using testing::MakeTable;
using testing::ManualClock;
using testing::Paths;

struct LimitCase {
    const char* name;
    OptionValues values;
    ByteCount groupSize, lowerBound, mergeLimit;
};

// The option values as the panel holds them, the defaults but for the group
// size, its unit and `change`.
OptionValues With(std::string size, int unit, auto&& change)
{
    OptionValues v;
    v[Option::GroupSize] = std::move(size);
    v.SetInteger(Option::Unit, unit);
    change(v);
    return v;
}
constexpr auto Defaults = [](OptionValues&) {};

TEST(RunOptions, GroupSizeToleranceAndMergeLimit)
{
    // Units step by 1024, from bytes at 0 to Gb at 3. For the diskette 1.44 x 1048576 = 1509949.44
    // is cut to 1509949; the default tolerance, a thousandth, gives 1509, and the default merge
    // limit, a ten-thousandth, gives 150. Fractions are cut and not rounded: 150.99 stays 150.
    const LimitCase cases[] = {
        {"diskette, default options", With("1.44", 2, Defaults), 1509949, 1509949 - 1509, 150},
        {"comma typed", With("1,44", 2, Defaults), 1509949, 1509949 - 1509, 150},
        {"CD", With("650", 2, Defaults), 681574400, 681574400 - 681574, 68157},
        {"empty text", With("", 2, Defaults), 0, 0, 0},
        {"no unit selected", With("650", -1, Defaults), 0, 0, 0},
        {"past 4 GiB", With("5", 3, Defaults), 5368709120, 5368709120 - 5368709, 536870},
        {"proportional 0.125",
         With("1", 2, [](OptionValues& v) { v[Option::AcceptCoef] = "0.125"; }), 1048576, 917504,
         104},
        {"fixed 10 Kb",
         With("1", 2,
              [](OptionValues& v) {
                  v.SetInteger(Option::AcceptType, FixedItem);
                  v[Option::AcceptSize] = "10";
              }),
         1048576, 1048576 - 10240, 104},
        {"fixed tolerance above G means none",
         With("1", 1,
              [](OptionValues& v) {
                  v.SetInteger(Option::AcceptType, FixedItem);
                  // 2 Kb is 2048 bytes, more than the 1024 of G. Taken off an unsigned count it
                  // would wrap to a huge lower bound that no group could reach, so G itself is
                  // expected.
                  v[Option::AcceptSize] = "2";
              }),
         1024, 1024, 0},
        {"fixed tolerance beyond 64 bits means none",
         With("1", 3,
              [](OptionValues& v) {
                  v.SetInteger(Option::AcceptType, FixedItem);
                  // Valid as a number but too large for a ByteCount. A group size with this text
                  // is refused with SettingError; a tolerance falls back to none.
                  v[Option::AcceptSize] = "1e30";
              }),
         1073741824, 1073741824, 107374},
        {"fixed tolerance with no unit selected is 0",
         With("1", 1,
              [](OptionValues& v) {
                  v.SetInteger(Option::AcceptType, FixedItem);
                  v.SetInteger(Option::AcceptUnit, -1);
              }),
         1024, 1024, 0},
        {"tolerance none",
         With("1", 2, [](OptionValues& v) { v.SetInteger(Option::AcceptType, NoneItem); }), 1048576,
         1048576, 104},
        {"tolerance with no item selected",
         With("1", 2, [](OptionValues& v) { v.SetInteger(Option::AcceptType, -1); }), 1048576,
         1048576, 104},
        {"tolerance not a number",
         With("1", 2, [](OptionValues& v) { v[Option::AcceptCoef] = "x"; }), 1048576, 1048576, 104},
        {"negative tolerance",
         With("1", 2, [](OptionValues& v) { v[Option::AcceptCoef] = "-0.5"; }), 1048576, 1048576,
         104},
        // 0.001 in extended precision lies a hair below 1/1000, so 0.001 x 1000
        // truncates to a tolerance of 0, as the classic program computes it.
        {"merge 0.5 of 1000",
         With("1000", 0, [](OptionValues& v) { v[Option::SmallCoef] = "0.5"; }), 1000, 1000, 500},
        {"merge fixed 50 Kb",
         With("1", 2, [](OptionValues& v) { v.SetInteger(Option::SmallType, FixedItem); }), 1048576,
         1048576 - 1048, 51200},
        {"merge fixed beyond 64 bits merges everything",
         With("1", 2,
              [](OptionValues& v) {
                  v.SetInteger(Option::SmallType, FixedItem);
                  // The same overflow has the opposite outcome here: the merge limit saturates at
                  // ByteCountMax instead of dropping to 0.
                  v[Option::SmallSize] = "1e30";
              }),
         1048576, 1048576 - 1048, ByteCountMax},
        {"merge fixed below a byte is none",
         With("1", 2,
              [](OptionValues& v) {
                  v.SetInteger(Option::SmallType, FixedItem);
                  v[Option::SmallSize] = "0,5";
                  v.SetInteger(Option::SmallUnit, 0);
              }),
         1048576, 1048576 - 1048, 0},
        {"merge above G is allowed",
         With("1", 1, [](OptionValues& v) { v[Option::SmallCoef] = "3"; }), 1024, 1023, 3072},
        {"merge none",
         With("1", 2, [](OptionValues& v) { v.SetInteger(Option::SmallType, NoneItem); }), 1048576,
         1048576 - 1048, 0},
        {"merge not a number",
         With("1", 2, [](OptionValues& v) { v[Option::SmallCoef] = "1.2.3"; }), 1048576,
         1048576 - 1048, 0},
        {"negative merge", With("1", 2, [](OptionValues& v) { v[Option::SmallCoef] = "-1"; }),
         1048576, 1048576 - 1048, 0},
    };
    for (const LimitCase& c : cases) {
        const RunLimits limits = LimitsOf(ReadRunOptions(c.values));
        EXPECT_EQ(limits.GroupSize, c.groupSize) << c.name;
        EXPECT_EQ(limits.LowerBound, c.lowerBound) << c.name;
        EXPECT_EQ(limits.MergeLimit, c.mergeLimit) << c.name;
    }
}

// A proportional limit is taken of the group size the run fills, which a
// front may set after reading the options (a medium's usable size).
TEST(RunOptions, ProportionalLimitsFollowTheGroupSize)
{
    RunOptions options = ReadRunOptions(With("1", 1, Defaults));
    ASSERT_EQ(LimitsOf(options).LowerBound, 1023u);
    // Only the size changes; the limits must be worked out again from the coefficients. Values
    // frozen at reading, 1 and 0 bytes, would give a bound of 1048575 and a merge limit of 0
    // instead of 1047528 and 104.
    options.GroupSize = 1048576;
    EXPECT_EQ(LowerBoundOf(options), 1048576u - 1048u);
    EXPECT_EQ(MergeLimitOf(options), 104u);
}

TEST(RunOptions, BadValuesAreRefusedBeforeAnyRun)
{
    // The flag says which exception is due: true for ConversionError, false for SettingError. A
    // group size that is no number fails conversion, one that is negative or too large is a bad
    // setting, and the time limit reports SettingError even for "x".
    const std::pair<OptionValues, bool> cases[] = {
        {With("abc", 2, Defaults), true},
        {With("1.2.3", 2, Defaults), true},
        {With("-1", 2, Defaults), false},
        {With("1e30", 3, Defaults), false},
        {With("1", 2, [](OptionValues& v) { v[Option::MaxTime] = "x"; }), false},
        {With("1", 2, [](OptionValues& v) { v[Option::MaxTime] = "-1"; }), false},
    };
    for (const auto& [values, conversion] : cases) {
        if (conversion)
            EXPECT_THROW((void)ReadRunOptions(values), ConversionError);
        else
            EXPECT_THROW((void)ReadRunOptions(values), SettingError);
    }
    // An empty text counts as 0 minutes. Even 999 leaves TimeLimited false, because the switch is
    // Option::TimeOut and not the number.
    const std::pair<std::string, std::uint32_t> minutes[] = {{"", 0}, {"0", 0}, {"999", 999}};
    for (const auto& [text, value] : minutes) {
        const RunOptions options =
            ReadRunOptions(With("1", 2, [&](OptionValues& v) { v[Option::MaxTime] = text; }));
        EXPECT_EQ(options.MaxMinutes, value) << text;
        EXPECT_FALSE(options.TimeLimited);
    }
    EXPECT_TRUE(ReadRunOptions(With("1", 2, [](OptionValues& v) {
                    v.SetBoolean(Option::TimeOut, true);
                })).TimeLimited);
}

struct CountingObserver : RunObserver {
    int started = 0;
    void RunStarted() override { ++started; }
};

TEST(GroupingRun, EmptyTableEndsAtOnce)
{
    ItemTable items = MakeTable({4, 5});
    // The table is not empty on entry; it becomes so once the removed entries are dropped, and the
    // run must end there without calling RunStarted.
    items[0].Removed = items[1].Removed = true;
    RunFlags flags;
    // Set by the caller beforehand, so the check below proves that the early return clears it too.
    flags.Running = true;
    ManualClock clock;
    CountingObserver observer;
    const RunResult result =
        GroupingRun(items, ByteSettings(10, -1, 0), flags, clock.Clock(), &observer);
    EXPECT_FALSE(result.Ran);
    EXPECT_TRUE(items.empty());
    EXPECT_FALSE(flags.Running);
    EXPECT_EQ(observer.started, 0);
}

TEST(GroupingRun, WholeRunWithPackagesAndSetAside)
{
    // G 100, no tolerance, merge limit 10: the 4, 3, 3, 2 become packages of
    // 10 and 2; the 150 goes under "Not grouped"; a removed 50 is dropped.
    ItemTable items = MakeTable({60, 4, 150, 3, 50, 3, 2, 38});
    // This is "e". The last entry, "h", moves into its place before the sort, and that decides the
    // tie of the two 3s: "d" ends up ahead of "f". Closing the gap by shifting would put "f"
    // first.
    items[4].Removed = true;
    RunFlags flags;
    flags.Running = true;
    ManualClock clock;
    CountingObserver observer;
    const RunResult result =
        GroupingRun(items, ByteSettings(100, -1, 10), flags, clock.Clock(), &observer);

    EXPECT_TRUE(result.Ran);
    EXPECT_EQ(observer.started, 1);
    // Searched large entries, then the small files in merge order, then the set-aside.
    EXPECT_EQ(Paths(items), (std::vector<std::string>{"a", "h", "b", "d", "f", "g", "c"}));
    // 60 + 38 + package(2) = 100 fills group 1; package(4,3,3) is group 2.
    EXPECT_EQ(Groups(items), (std::vector<ItemIndex>{1, 1, 2, 2, 2, 1, 3}));
    EXPECT_EQ(Captions(result.Tree),
              (std::vector<std::string>{"Groups", "1.  100", "2.  10", "Not grouped"}));
    EXPECT_EQ(result.Tree.Nodes[3].Data, 150u);
    EXPECT_EQ(result.NotGroupedNumber, 3u);
    for (const FileItem& item : items)
        EXPECT_EQ(item.Package, 0u);
    EXPECT_FALSE(flags.Running);
}

struct StopAtFirstCycle : SearchHooks {
    void CycleStarted(RunFlags& f, std::size_t) override { f.StopRequested = true; }
};

TEST(GroupingRun, StopAtOnceStillRestoresTheTable)
{
    // The stop comes before the first evaluation, which is then the last:
    // 60 + 38 + package(1) = 99 does not reach G, so nothing is committed.
    ItemTable items = MakeTable({60, 4, 150, 3, 3, 1, 38});
    RunFlags flags;
    flags.Running = true;
    ManualClock clock;
    StopAtFirstCycle hooks;
    const RunResult result =
        GroupingRun(items, ByteSettings(100, -1, 10), flags, clock.Clock(), nullptr, &hooks);
    EXPECT_EQ(result.Tree.GroupCount(), 1u); // only "Not grouped"
    EXPECT_EQ(result.NotGroupedNumber, 1u);
    // The 3s come out as "e", "d": while sorting, the 4 of "b" changes places with "d", which
    // drops it behind "e".
    EXPECT_EQ(Paths(items), (std::vector<std::string>{"a", "g", "b", "e", "d", "f", "c"}));
    // 0 means in no group. With no group committed, "Not grouped" takes number 1.
    EXPECT_EQ(Groups(items), (std::vector<ItemIndex>{0, 0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(flags.StopRequested); // stays set until the next run
    EXPECT_FALSE(flags.Running);
}

// The clock is a hand-driven one: the first best combination arrives "61 s"
// into the run and the tick that follows passes the one-minute limit.
struct SlowSearch : SearchHooks {
    ManualClock& clock;
    RunClock run;
    explicit SlowSearch(ManualClock& c) : clock(c), run(c.Clock()) {}
    bool ticked = false;
    void BestReplaced(RunFlags& f, ByteCount) override
    {
        // Lets the first call through and turns the later ones away, so the clock jumps once
        // however often the best is replaced.
        if (std::exchange(ticked, true))
            return;
        clock.Now += 61000;
        EXPECT_EQ(ClockTick(f, run, true), "00:01:01");
    }
};

TEST(GroupingRun, TimeLimitWithAnInjectedClockCommitsTheBest)
{
    ItemTable items = MakeTable({70, 45, 28, 25, 24});
    RunOptions settings = ByteSettings(100, -1, 0);
    settings.MaxMinutes = 1;
    RunFlags flags;
    ManualClock clock;
    // Must come before the hooks are built, since their RunClock starts from the clock's time
    // then. The tick reads 62000 - 1000 = 61000 ms, or 00:01:01.
    clock.Now = 1000;
    SlowSearch hooks(clock);
    const RunResult result = GroupingRun(items, settings, flags, clock.Clock(), nullptr, &hooks);
    EXPECT_TRUE(flags.TimeUp);
    EXPECT_EQ(flags.MaxMinutes, 1u);
    // 70 + 28 = 98 is the best fill below 100 and becomes group 1; the remaining 45 + 25 + 24 = 94
    // make group 2. No combination gives exactly 100, so with no tolerance nothing counts as full.
    EXPECT_EQ(Groups(items), (std::vector<ItemIndex>{1, 2, 1, 2, 2}));
    EXPECT_EQ(result.ElapsedText, ""); // longer than a second: the clock text stays
}

TEST(GroupingRun, ShortRunReportsMilliseconds)
{
    ItemTable items = MakeTable({5});
    RunFlags flags;
    ManualClock clock;
    struct Quarter : SearchHooks {
        ManualClock& c;
        explicit Quarter(ManualClock& m) : c(m) {}
        void CycleStarted(RunFlags&, std::size_t) override { c.Now += 125; }
    } hooks(clock);
    const RunResult result =
        GroupingRun(items, ByteSettings(10, -1, 0), flags, clock.Clock(), nullptr, &hooks);
    EXPECT_EQ(result.ElapsedText, "250 ms"); // two cycles of 125 ms
}

TEST(GroupingRun, SizesPast4GiBAreTrueByteCounts)
{
    const ByteCount gib = 1073741824;
    // Cut to 32 bits, the 6 GiB file would look like 2 GiB and fit, and the 5 GiB group would
    // shrink to 1 GiB. With true counts the 6 is set aside, 3 + 2 fills group 1 and the other 3 is
    // left for group 2.
    ItemTable items = MakeTable({3 * gib, 3 * gib, 2 * gib, 6 * gib});
    RunOptions settings;
    settings.GroupSize = 5 * gib;
    RunFlags flags;
    ManualClock clock;
    const RunResult result = GroupingRun(items, settings, flags, clock.Clock());
    EXPECT_EQ(Captions(result.Tree),
              (std::vector<std::string>{"Groups", "1.  5.0 Gb", "2.  3.0 Gb", "Not grouped"}));
    EXPECT_EQ(result.Tree.Nodes[1].Data, 5 * gib);
    EXPECT_EQ(result.Tree.Nodes[3].Data, 6 * gib);
}

} // namespace
} // namespace sortiva
