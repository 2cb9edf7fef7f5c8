// Stop and the time limit set from another thread while the search works in
// each of its long loops, as the window's Stop button and clock set them:
// the run ends within 100 ms of the flag and keeps what the flag says. A
// stop keeps the groups committed before it and drops the best combination
// of the cycle; the time limit commits that combination at once and then
// the first combination of every later cycle. Both are checked against the
// same search with the flag set at the replacement of the best it had
// reached, which the equivalence tests compare with the literal search.

#include "CombinationSearch.h"
#include "RunFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <random>
#include <thread>

namespace sortiva {
namespace {

using testing::ByteSettings;
using testing::MakeTable;
using Clock = std::chrono::steady_clock;

// 120 odd sizes of 1/16 to 1/6 of a DVD and no tolerance: no odd count of
// them fills the group, exact fills are rare, and the search spends a
// noticeable time in each of its loops (the literal search: hours).
constexpr ByteCount DvdSize = 4707319808;

std::vector<ByteCount> DvdSizes()
{
    std::mt19937_64 rng(DvdSize);
    std::vector<ByteCount> sizes;
    for (int i = 0; i < 120; ++i)
        sizes.push_back(std::uniform_int_distribution<ByteCount>(DvdSize / 16, DvdSize / 6)(rng) |
                        1);
    return sizes;
}

// Holds the search at its first reading of the flags in one loop until the
// test thread lets it go, and counts the replacements of the best the search
// made before it heeded the flag set meanwhile.
class PauseInLoop : public SearchHooks {
public:
    explicit PauseInLoop(SearchLoop loop) : loop_(loop) {}

    void FlagsRead(RunFlags&, SearchLoop loop) override
    {
        std::unique_lock lock(mutex_);
        if (loop != loop_ || paused_)
            return;
        paused_ = true;
        wake_.notify_all();
        wake_.wait(lock, [this] { return released_; });
    }
    void BestReplaced(RunFlags&, ByteCount) override
    {
        std::lock_guard lock(mutex_);
        ++replaced_;
    }
    void GroupCommitted(RunFlags&, ItemIndex) override
    {
        std::lock_guard lock(mutex_);
        if (released_ && replacedAtCommit_ < 0)
            replacedAtCommit_ = replaced_;
    }

    bool WaitPaused(std::chrono::seconds limit)
    {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, limit, [this] { return paused_; });
    }
    void Release()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }
    int Replaced()
    {
        std::lock_guard lock(mutex_);
        return replaced_;
    }
    int ReplacedAtCommit()
    {
        std::lock_guard lock(mutex_);
        return replacedAtCommit_;
    }

private:
    const SearchLoop loop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool paused_ = false;
    bool released_ = false;
    int replaced_ = 0;
    int replacedAtCommit_ = -1;
};

// Sets a flag at the k-th replacement of the best (0 = the first).
class FlagAtReplacement : public SearchHooks {
public:
    FlagAtReplacement(int k, bool stop) : k_(k), stop_(stop) {}
    void BestReplaced(RunFlags& f, ByteCount) override
    {
        if (seen_++ == k_)
            (stop_ ? f.StopRequested : f.TimeUp) = true;
    }

private:
    int k_;
    bool stop_;
    int seen_ = 0;
};

struct LoopCase {
    const char* Name;
    SearchLoop Loop;
    bool Stop;
};

void PrintTo(const LoopCase& c, std::ostream* os)
{
    *os << c.Name;
}

class FlagInLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(FlagInLoop, EndsTheRunWithin100MsAndKeepsWhatTheFlagSays)
{
    const LoopCase c = GetParam();
    const ItemTable table = MakeTable(DvdSizes());
    const RunOptions settings = ByteSettings(DvdSize, -1, 0);

    ItemTable items = table;
    RunFlags flags;
    RunClock clock;
    PauseInLoop hooks(c.Loop);
    RunResult result;
    std::atomic<Clock::rep> ended{0};
    std::thread worker([&] {
        result = GroupingRun(items, settings, flags, clock, nullptr, &hooks);
        ended = Clock::now().time_since_epoch().count();
    });
    const bool paused = hooks.WaitPaused(std::chrono::seconds(120));
    if (!paused)
        flags.StopRequested = true; // end the run that never got there
    (c.Stop ? flags.StopRequested : flags.TimeUp) = true;
    const Clock::time_point flagged = Clock::now();
    hooks.Release();
    worker.join();
    ASSERT_TRUE(paused) << "the search never read the flags in this loop";

    const auto latency = Clock::duration(ended.load()) - flagged.time_since_epoch();
    const double ms = std::chrono::duration<double, std::milli>(latency).count();
    EXPECT_LT(latency, std::chrono::milliseconds(100)) << ms << " ms";
    RecordProperty("latency_us", static_cast<int>(ms * 1000));

    // The flag counts from the last replacement the search made before it
    // heeded it: a time limit commits that best, a stop drops it.
    const int replaced = c.Stop ? hooks.Replaced() : hooks.ReplacedAtCommit();
    ASSERT_GT(replaced, 0);
    ItemTable expected = table;
    RunFlags expectedFlags;
    FlagAtReplacement at(replaced - 1, c.Stop);
    const RunResult want =
        GroupingRun(expected, settings, expectedFlags, clock, nullptr, &at, FormGroups);
    EXPECT_EQ(items, expected);
    EXPECT_EQ(result.Tree.Nodes, want.Tree.Nodes);
    EXPECT_EQ(flags.StopRequested.load(), expectedFlags.StopRequested.load());
    EXPECT_EQ(flags.TimeUp.load(), expectedFlags.TimeUp.load());
    if (!c.Stop) { // every item is in a group: the time limit only shortens the search
        for (const FileItem& item : items)
            EXPECT_NE(item.Group, 0u) << "item " << item.Id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, FlagInLoop,
    ::testing::Values(LoopCase{"StopInThePlainWalk", SearchLoop::PlainWalk, true},
                      LoopCase{"TimeUpInThePlainWalk", SearchLoop::PlainWalk, false},
                      LoopCase{"StopInTheBoundedWalk", SearchLoop::BoundedWalk, true},
                      LoopCase{"TimeUpInTheBoundedWalk", SearchLoop::BoundedWalk, false},
                      LoopCase{"StopInTheBranchAndBound", SearchLoop::Maximum, true},
                      LoopCase{"TimeUpInTheBranchAndBound", SearchLoop::Maximum, false},
                      LoopCase{"StopInThePairSweep", SearchLoop::PairMaximum, true},
                      LoopCase{"TimeUpInThePairSweep", SearchLoop::PairMaximum, false},
                      LoopCase{"StopWhileBuildingTables", SearchLoop::Tables, true},
                      LoopCase{"TimeUpWhileBuildingTables", SearchLoop::Tables, false}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.Name); });

// Says when the search first reads the flags, and goes on.
class Started : public SearchHooks {
public:
    void FlagsRead(RunFlags&, SearchLoop) override
    {
        std::lock_guard lock(mutex_);
        if (!started_) {
            started_ = true;
            wake_.notify_all();
        }
    }
    bool Wait(std::chrono::seconds limit)
    {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, limit, [this] { return started_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool started_ = false;
};

// The time limit through the clock, as sortiva-cli and the window tick it:
// a limit of 0 minutes passes at the first tick, and a search that would
// run for seconds ends just after it.
TEST(TimeLimit, ClockTickEndsALongSearchAtOnce)
{
    ItemTable items = MakeTable(DvdSizes());
    RunOptions settings = ByteSettings(DvdSize, -1, 0);
    RunFlags flags;
    RunClock clock;
    Started started;
    std::atomic<Clock::rep> ticked{0};
    std::thread ticker([&] {
        const bool searching = started.Wait(std::chrono::seconds(120));
        (void)ClockTick(flags, clock, true);
        ticked = Clock::now().time_since_epoch().count();
        if (!searching)
            flags.StopRequested = true;
    });
    (void)GroupingRun(items, settings, flags, clock, nullptr, &started);
    const Clock::time_point ended = Clock::now();
    ticker.join();
    ASSERT_TRUE(flags.TimeUp);
    ASSERT_FALSE(flags.StopRequested);
    EXPECT_LT(ended.time_since_epoch() - Clock::duration(ticked.load()),
              std::chrono::milliseconds(100));
    for (const FileItem& item : items)
        EXPECT_NE(item.Group, 0u) << "item " << item.Id;
}

} // namespace
} // namespace sortiva
