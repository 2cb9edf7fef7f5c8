// FormGroups against the literal search on many random tables: the same
// groups, the same members, the same tree, the same flags and the same
// moments in the same order (every cycle, every replacement of the best and
// every group), also when a stop or a time limit arrives in the middle of a
// search.

#include "Collections.h"
#include "CombinationSearch.h"
#include "Medium.h"
#include "MediumPresets.h"
#include "RunFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <utility>

namespace sortiva {
namespace {

using testing::ByteSettings;
using testing::MakeTable;
using testing::ManualClock;

enum class Moment { Never, CycleStarted, BestReplaced, GroupCommitted };

using Events = std::vector<std::pair<Moment, ByteCount>>;

// Records every moment that both searches share, with its value (the cycle,
// the new best total, the group number), and sets a flag at the k-th
// occurrence of one of them.
class FlagAtMoment : public SearchHooks {
public:
    FlagAtMoment(Moment moment, int k, bool stop) : moment_(moment), k_(k), stop_(stop) {}
    void CycleStarted(RunFlags& f, std::size_t cycle) override
    {
        Hit(f, Moment::CycleStarted, cycle);
    }
    void BestReplaced(RunFlags& f, ByteCount sum) override { Hit(f, Moment::BestReplaced, sum); }
    void GroupCommitted(RunFlags& f, ItemIndex number) override
    {
        Hit(f, Moment::GroupCommitted, number);
    }
    Events Seen;

private:
    void Hit(RunFlags& f, Moment m, ByteCount value)
    {
        Seen.emplace_back(m, value);
        if (m != moment_ || seen_++ != k_)
            return;
        (stop_ ? f.StopRequested : f.TimeUp) = true;
    }
    Moment moment_;
    int k_;
    bool stop_;
    int seen_ = 0;
};

struct Outcome {
    ItemTable Items;
    RunResult Result;
    bool StopRequested;
    bool TimeUp;
    Events Seen;
};

Outcome RunWith(const ItemTable& table, const RunOptions& settings, SearchFunction search,
                Moment moment, int k, bool stop)
{
    Outcome out{table, {}, false, false, {}};
    RunFlags flags;
    ManualClock clock;
    FlagAtMoment hooks(moment, k, stop);
    out.Result = GroupingRun(out.Items, settings, flags, clock.Clock(), nullptr, &hooks, search);
    out.StopRequested = flags.StopRequested;
    out.TimeUp = flags.TimeUp;
    out.Seen = std::move(hooks.Seen);
    return out;
}

// The literal search with a cap on its work, for tables where it may run
// for hours: CappedLiteral notes how many moments had passed when it gave up.
thread_local std::uint64_t literalCap = 0;
thread_local const FlagAtMoment* literalHooks = nullptr;
thread_local std::size_t momentsBeforeGivingUp = 0;

void CappedLiteral(RunState& state)
{
    if (!reference::LiteralFormGroupsWithin(state, literalCap) && momentsBeforeGivingUp == 0)
        momentsBeforeGivingUp = literalHooks->Seen.size();
}

struct Cut {
    Moment At = Moment::Never;
    int K = 0;
};

// Where a run is cut so that the literal search finishes it: nowhere when it
// finishes within `cap` steps, else at the last moment it reached. A time
// limit there leaves the first combination of every later cycle; a stop
// ends the search.
Cut CutWhereTheLiteralGivesUp(const ItemTable& table, const RunOptions& settings, std::uint64_t cap)
{
    ItemTable items = table;
    RunFlags flags;
    ManualClock clock;
    FlagAtMoment hooks(Moment::Never, 0, false);
    literalCap = cap;
    literalHooks = &hooks;
    momentsBeforeGivingUp = 0;
    (void)GroupingRun(items, settings, flags, clock.Clock(), nullptr, &hooks, CappedLiteral);
    literalHooks = nullptr;
    if (momentsBeforeGivingUp == 0)
        return {};
    const Moment last = hooks.Seen[momentsBeforeGivingUp - 1].first;
    const auto k = std::count_if(
        hooks.Seen.begin(), hooks.Seen.begin() + static_cast<std::ptrdiff_t>(momentsBeforeGivingUp),
        [last](const auto& e) { return e.first == last; });
    return {last, static_cast<int>(k) - 1};
}

#define EXPECT_SAME_RUN(got, want)                                                                 \
    do {                                                                                           \
        ASSERT_EQ((got).Items, (want).Items);                                                      \
        ASSERT_EQ((got).Result.Tree.Nodes, (want).Result.Tree.Nodes);                              \
        ASSERT_EQ((got).Result.NotGroupedNumber, (want).Result.NotGroupedNumber);                  \
        ASSERT_EQ((got).StopRequested, (want).StopRequested);                                      \
        ASSERT_EQ((got).TimeUp, (want).TimeUp);                                                    \
        ASSERT_TRUE((got).Seen == (want).Seen);                                                    \
    } while (false)

std::vector<ByteCount> RandomSizes(std::mt19937_64& rng, ByteCount g)
{
    std::uniform_int_distribution<int> count(0, 13);
    std::uniform_int_distribution<int> kind(0, 3);
    const int n = count(rng);
    const int k = kind(rng);
    std::vector<ByteCount> sizes;
    std::vector<ByteCount> palette;
    for (int i = 0; i < 3; ++i)
        palette.push_back(std::uniform_int_distribution<ByteCount>(0, g)(rng));
    for (int i = 0; i < n; ++i) {
        switch (k) {
        case 0: // anything, some above the group size
            sizes.push_back(std::uniform_int_distribution<ByteCount>(0, g + g / 4)(rng));
            break;
        case 1: // few distinct sizes: many ties
            sizes.push_back(palette[std::uniform_int_distribution<int>(0, 2)(rng)]);
            break;
        case 2: // small items, zeros among them
            sizes.push_back(std::uniform_int_distribution<ByteCount>(0, g / 5 + 1)(rng) *
                            (rng() % 4 != 0));
            break;
        default: // the hard mix: 1/16 to 1/6 of the group size
            sizes.push_back(std::uniform_int_distribution<ByteCount>(g / 16, g / 6 + 1)(rng));
            break;
        }
    }
    return sizes;
}

TEST(SearchEquivalence, RandomTablesGiveTheLiteralResult)
{
    std::mt19937_64 rng(20261215);
    int withGroups = 0, stoppedOrTimed = 0;
    for (int round = 0; round < 6000; ++round) {
        const ByteCount g = std::uniform_int_distribution<ByteCount>(1, 300)(rng);
        const std::vector<ByteCount> sizes = RandomSizes(rng, g);
        ItemTable table = MakeTable(sizes);
        for (FileItem& item : table)
            item.Removed = rng() % 10 == 0;

        const int tolKind = static_cast<int>(rng() % 3);
        const long long t = tolKind == 0   ? -1
                            : tolKind == 1 ? 0
                                           : static_cast<long long>(rng() % (g / 3 + 2));
        const ByteCount f = rng() % 3 == 0 ? rng() % (g / 2 + 2) : 0;
        const RunOptions settings = ByteSettings(g, t, f);

        const auto moment = static_cast<Moment>(rng() % 4);
        const int k = static_cast<int>(rng() % 4);
        const bool stop = rng() % 2 == 0;

        const Outcome want =
            RunWith(table, settings, reference::LiteralFormGroups, moment, k, stop);
        const Outcome got = RunWith(table, settings, FormGroups, moment, k, stop);

        SCOPED_TRACE(::testing::Message()
                     << "round " << round << " G=" << g << " T=" << t << " F=" << f);
        EXPECT_SAME_RUN(got, want);
        withGroups += want.Result.Tree.Nodes.size() > 1;
        stoppedOrTimed += want.StopRequested || want.TimeUp;
    }
    // The generator must really reach the interesting cases.
    EXPECT_GT(withGroups, 3000);
    EXPECT_GT(stoppedOrTimed, 1000);
}

// Larger tables of the hard mix, where the pruning does most of its work.
TEST(SearchEquivalence, HardMixTablesGiveTheLiteralResult)
{
    std::mt19937_64 rng(7);
    for (int round = 0; round < 150; ++round) {
        const ByteCount g = std::uniform_int_distribution<ByteCount>(1000, 1000000)(rng);
        std::vector<ByteCount> sizes;
        const int n = 16 + static_cast<int>(rng() % 7);
        for (int i = 0; i < n; ++i)
            sizes.push_back(std::uniform_int_distribution<ByteCount>(g / 16, g / 6)(rng));
        const ItemTable table = MakeTable(sizes);
        const long long t = rng() % 2 ? -1 : static_cast<long long>(g / 1000);
        const RunOptions settings = ByteSettings(g, t, 0);
        const Outcome want =
            RunWith(table, settings, reference::LiteralFormGroups, Moment::Never, 0, false);
        const Outcome got = RunWith(table, settings, FormGroups, Moment::Never, 0, false);
        SCOPED_TRACE(::testing::Message() << "round " << round);
        EXPECT_SAME_RUN(got, want);
    }
}

// Medium files with no tolerance, in the shapes that the search's exact bounds
// work on: no cycle can stop early, so every pass is searched to its end.
enum class Shape {
    Continuous,      // large group sizes: almost every total is distinct
    OddSizesEvenG,   // no odd number of files fills the group exactly
    CommonStep,      // sizes on a grid (sectors, blocks), with or without an offset, and a
                     // few files off it
    FewSizes,        // runs of equal sizes
    NearTies,        // a few sizes, each give or take a few bytes: rooms repeat
    SmallFilesAmong, // a few small files that can top a group up
    Count
};

struct HardTable {
    std::vector<ByteCount> Sizes;
    ByteCount G = 0;
};

HardTable MakeHardTable(std::mt19937_64& rng, Shape shape, int n)
{
    const auto draw = [&rng](ByteCount lo, ByteCount hi) {
        return std::uniform_int_distribution<ByteCount>(lo, hi)(rng);
    };
    HardTable t;
    switch (shape) {
    case Shape::Continuous:
        t.G = draw(1000000, 1000000000000);
        for (int i = 0; i < n; ++i)
            t.Sizes.push_back(draw(t.G / 16, t.G / 6));
        break;
    case Shape::OddSizesEvenG:
        t.G = draw(500000, 50000000000) * 2;
        for (int i = 0; i < n; ++i)
            t.Sizes.push_back(draw(t.G / 16, t.G / 6) | 1);
        break;
    case Shape::CommonStep: {
        const ByteCount steps[] = {2, 3, 512, 2048, 4096, 65536};
        const ByteCount step = steps[rng() % std::size(steps)];
        const ByteCount offset = rng() % 2 ? 0 : draw(0, step - 1);
        t.G = draw(step * 64, step * 100000);
        // Now and then a few files off the grid: the step then holds only
        // for the sizes after the last of them.
        const int offGrid = rng() % 2 ? 0 : 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < n; ++i) {
            const ByteCount shift = i < offGrid ? draw(1, step) : 0;
            t.Sizes.push_back(
                std::min(t.G, draw(t.G / 16, t.G / 6) / step * step + offset + shift));
        }
        break;
    }
    case Shape::FewSizes: {
        t.G = draw(1000, 10000000000);
        std::vector<ByteCount> palette(2 + rng() % 4);
        for (ByteCount& size : palette)
            size = draw(t.G / 16, t.G / 5);
        for (int i = 0; i < n; ++i)
            t.Sizes.push_back(palette[rng() % palette.size()]);
        break;
    }
    case Shape::NearTies: {
        t.G = draw(10000, 10000000000);
        std::vector<ByteCount> palette(2 + rng() % 4);
        for (ByteCount& size : palette)
            size = draw(t.G / 16, t.G / 5);
        for (int i = 0; i < n; ++i)
            t.Sizes.push_back(palette[rng() % palette.size()] + draw(0, 3));
        break;
    }
    default:
        t.G = draw(100000, 100000000000);
        for (int i = 0; i < n; ++i)
            t.Sizes.push_back(rng() % 5 == 0 ? draw(0, t.G / 50) : draw(t.G / 16, t.G / 6));
        break;
    }
    return t;
}

// Up to 24 medium files per table, no tolerance or one of a few bytes; stops
// and time limits at the k-th of many moments (a cycle here replaces its best
// a dozen times and more).
TEST(SearchEquivalence, MediumFilesWithNoOrTinyToleranceGiveTheLiteralResult)
{
    std::mt19937_64 rng(4707319808);
    int belowG = 0, stoppedOrTimed = 0;
    for (int round = 0; round < 720; ++round) {
        const auto shape = static_cast<Shape>(round % static_cast<int>(Shape::Count));
        const HardTable t = MakeHardTable(rng, shape, 8 + static_cast<int>(rng() % 17));
        const ItemTable table = MakeTable(t.Sizes);
        const long long tolerance =
            rng() % 4 == 0 ? static_cast<long long>(rng() % (t.G / 100000 + 2)) : -1;
        const RunOptions settings = ByteSettings(t.G, tolerance, 0);
        // Half the rounds run to the end; the others stop or time out.
        const auto moment = rng() % 2 ? Moment::Never : static_cast<Moment>(1 + rng() % 3);
        const int k = static_cast<int>(rng() % (moment == Moment::BestReplaced ? 24 : 3));
        const bool stop = rng() % 2 == 0;

        const Outcome want =
            RunWith(table, settings, reference::LiteralFormGroups, moment, k, stop);
        const Outcome got = RunWith(table, settings, FormGroups, moment, k, stop);

        SCOPED_TRACE(::testing::Message()
                     << "round " << round << " shape " << static_cast<int>(shape)
                     << " n=" << t.Sizes.size() << " G=" << t.G << " T=" << tolerance);
        EXPECT_SAME_RUN(got, want);
        for (std::size_t node = 1; node < want.Result.Tree.Nodes.size(); ++node)
            belowG += want.Result.Tree.Nodes[node].Data < t.G;
        stoppedOrTimed += want.StopRequested || want.TimeUp;
    }
    // Groups short of G are cycles whose every pass was searched to its end.
    EXPECT_GT(belowG, 900) << belowG;
    EXPECT_GT(stoppedOrTimed, 150) << stoppedOrTimed;
}

// Tables in the shapes where a bound's extent or reach is easiest to get
// wrong. The literal search is exponential, so the long tables are cut short
// where it would run for hours: the run stops, or turns to committing what it
// has, after its first few groups, which is where those tables differ.
enum class Family {
    // Hundreds of sizes on one residue of a small step in a narrow band, a
    // third of the group size each; the only exact fill is three sizes off
    // the residue, planted among them. Suffixes of equal totals reach far.
    NarrowBandPlantedFill,
    // The same without a planted fill, the group size off the reachable
    // residue: every cycle searches its passes to their end.
    NarrowBandNoFill,
    // A thousand and more sizes from a small palette, ties everywhere.
    ThousandsOfTies,
    // Files as a medium stores them: whole blocks and directory entries
    // (names of a few lengths), the group size what a capacity leaves.
    MediumSizes,
    // Almost every free item fits into one group: passes of 40 to 60 items,
    // deeper than any table, the sizes on a grid with an offset that the
    // group size is off, as on a diskette.
    DeepPassesOnAGrid,
    // 60 to 200 sizes on a grid of sectors with an entry's offset, one to
    // three of them off it (tiny files or others of their size), the group
    // size on a residue that only sizes off the grid reach: no subtree that
    // holds one of those has a common step.
    GridWithSizesOffIt,
    // 100 to 489 even sizes and one odd, an odd group size: only groups
    // holding the odd size can fill it.
    EvenSizesAndOneOdd,
    Count
};

const char* FamilyName(Family f)
{
    static const char* const names[] = {
        "NarrowBandPlantedFill", "NarrowBandNoFill",   "ThousandsOfTies",   "MediumSizes",
        "DeepPassesOnAGrid",     "GridWithSizesOffIt", "EvenSizesAndOneOdd"};
    return names[static_cast<int>(f)];
}

struct FamilyTable {
    std::vector<ByteCount> Sizes;
    ByteCount G = 0;
    long long Tolerance = -1;
    Moment At = Moment::Never;
    int K = 0;
    bool Stop = false;
    // Cut where the literal search gives up after this many steps instead.
    std::uint64_t LiteralCap = 0;
};

// Stops or a time limit at one of the first groups: the literal search then
// needs one or two full cycles, and the rest commit their first combination.
void CutShort(std::mt19937_64& rng, FamilyTable& t, int lastGroup)
{
    t.At = Moment::GroupCommitted;
    t.K = static_cast<int>(rng() % static_cast<unsigned>(lastGroup + 1));
    t.Stop = rng() % 2 == 0;
}

FamilyTable MakeFamilyTable(std::mt19937_64& rng, Family family)
{
    const auto draw = [&rng](ByteCount lo, ByteCount hi) {
        return std::uniform_int_distribution<ByteCount>(lo, hi)(rng);
    };
    FamilyTable t;
    switch (family) {
    case Family::NarrowBandPlantedFill:
    case Family::NarrowBandNoFill: {
        const ByteCount steps[] = {2, 4, 8, 64, 512};
        const ByteCount step = steps[rng() % std::size(steps)];
        const ByteCount residue = draw(1, step - 1);
        const ByteCount third = draw(500, 5000) * step;
        const ByteCount above = draw(20, 120); // distinct sizes above a third
        const ByteCount below = draw(20, 120); // and below it, repeated
        const auto n = static_cast<std::size_t>(draw(366, 520));
        for (ByteCount a = 1; a <= above; ++a)
            t.Sizes.push_back(third + step * a + residue);
        while (t.Sizes.size() + 3 < n)
            t.Sizes.push_back(third - step * below + step * (t.Sizes.size() % below) + residue);
        // Three items on the residue hit its multiples only: a group size off
        // them is never filled by three of them.
        t.G = 3 * third + step * draw(0, below / 2);
        if ((3 * residue) % step == 0)
            t.G += 1;
        if (family == Family::NarrowBandPlantedFill) {
            // Off the residue, each just under the band above or inside the
            // band below, summing to the group size exactly.
            const ByteCount first = third + step * draw(0, 1);
            const ByteCount second = third - step * draw(1, below / 2);
            t.Sizes.push_back(first);
            t.Sizes.push_back(second);
            t.Sizes.push_back(t.G - first - second);
        }
        t.Tolerance = rng() % 4 == 0 ? static_cast<long long>(draw(0, 2)) : -1;
        CutShort(rng, t, 1);
        break;
    }
    case Family::ThousandsOfTies: {
        t.G = draw(10000, 10000000);
        std::vector<ByteCount> palette(2 + rng() % 5);
        for (ByteCount& size : palette)
            size = draw(t.G / 5, t.G / 3);
        std::sort(palette.begin(), palette.end());
        // The largest size and two others fill a group, or nearly: the
        // literal search finds that early, and so ends its cycle.
        t.G = palette.back() + palette[rng() % palette.size()] + palette[rng() % palette.size()] +
              draw(0, 2);
        const auto n = static_cast<std::size_t>(draw(1000, 2000));
        for (std::size_t i = 0; i < n; ++i)
            t.Sizes.push_back(palette[rng() % palette.size()] + (rng() % 8 == 0 ? draw(0, 3) : 0));
        t.Tolerance = rng() % 3 == 0 ? static_cast<long long>(draw(0, 3)) : -1;
        CutShort(rng, t, 2);
        break;
    }
    case Family::MediumSizes: {
        Medium m;
        const ByteCount units[] = {512, 2048, 4096};
        m.AllocationUnit = units[rng() % std::size(units)];
        m.EntryOverhead = 32 * draw(0, 2);
        m.NameOverhead = rng() % 2 ? 32 : 0;
        m.NameChunk = m.NameOverhead ? 13 : 0;
        m.Reserve = draw(0, 4) * m.AllocationUnit + draw(0, 511);
        m.ReserveUnits = draw(0, 2);
        const ByteCount capacity = m.AllocationUnit * draw(60, 3000);
        t.G = UsableGroupSize(m, capacity);
        const int n = 10 + static_cast<int>(rng() % 15);
        for (int i = 0; i < n; ++i) {
            const ByteCount length = draw(0, 20) == 0 ? draw(0, 100) : draw(t.G / 14, t.G / 5);
            t.Sizes.push_back(
                std::min(t.G, FileOnMedium(m, length, static_cast<std::size_t>(draw(5, 40)))));
        }
        t.Tolerance = rng() % 4 == 0 ? static_cast<long long>(draw(0, m.AllocationUnit)) : -1;
        if (rng() % 2)
            CutShort(rng, t, 3);
        break;
    }
    case Family::GridWithSizesOffIt: {
        const ByteCount steps[] = {512, 2048, 4096};
        const ByteCount step = steps[rng() % std::size(steps)];
        const ByteCount offset = rng() % 2 ? 64 : draw(0, step - 1);
        // 8 to 40 sizes to a group.
        const ByteCount units = draw(200, 3000);
        t.G = step * units + draw(0, step - 1);
        const ByteCount lo = std::max<ByteCount>(1, units / 40), hi = std::max(lo, units / 8);
        const auto n = static_cast<std::size_t>(draw(60, 200));
        const auto off = static_cast<std::size_t>(draw(1, 3));
        const bool tiny = rng() % 2 == 0;
        for (std::size_t i = 0; i < n; ++i) {
            ByteCount size = step * draw(lo, hi) + offset;
            if (i < off)
                size = tiny ? draw(1, 300) : size + draw(1, step - 1);
            t.Sizes.push_back(std::min(size, t.G));
        }
        t.Tolerance = rng() % 3 == 0 ? -1 : static_cast<long long>(draw(0, step / 4));
        t.LiteralCap = 3000000;
        t.Stop = rng() % 2 == 0;
        break;
    }
    case Family::EvenSizesAndOneOdd: {
        t.G = draw(20000, 60000) | 1;
        const ByteCount bands[][2] = {
            {t.G / 32, t.G / 6}, {200, 1500}, {600, 3000}, {t.G / 5, t.G / 3}};
        const auto& band = bands[rng() % std::size(bands)];
        const auto n = static_cast<std::size_t>(draw(100, 489));
        for (std::size_t i = 0; i + 1 < n; ++i)
            t.Sizes.push_back(draw(band[0], band[1]) & ~ByteCount{1});
        t.Sizes.push_back(rng() % 2 ? draw(1, 40) * 2 + 1 : draw(band[0], band[1]) | 1);
        t.Tolerance = rng() % 4 == 0 ? static_cast<long long>(draw(0, 4)) : -1;
        t.LiteralCap = 3000000;
        t.Stop = rng() % 2 == 0;
        break;
    }
    default: {
        const ByteCount step = rng() % 2 ? 512 : 4096;
        const ByteCount offset = draw(1, step - 1);
        const int n = 50 + static_cast<int>(rng() % 7);
        ByteCount sum = 0;
        for (int i = 0; i < n; ++i) {
            t.Sizes.push_back(step * draw(2, 30) + offset);
            sum += t.Sizes.back();
        }
        // Room for all but the smallest one to four, on a residue of the step
        // that may or may not be the one of a reachable total: passes of
        // all but a few items, which the literal search still enumerates.
        std::vector<ByteCount> ascending = t.Sizes;
        std::sort(ascending.begin(), ascending.end());
        const auto leftOut = static_cast<std::ptrdiff_t>(1 + rng() % 4);
        sum -= std::accumulate(ascending.begin(), ascending.begin() + leftOut, ByteCount{0});
        t.G = sum / step * step + draw(0, step - 1);
        t.Tolerance = rng() % 4 == 0 ? static_cast<long long>(draw(0, step / 8)) : -1;
        if (rng() % 2)
            CutShort(rng, t, 1);
        break;
    }
    }
    return t;
}

// Fewer rounds where every step is checked (sanitizers) or unoptimised, in
// the same shapes.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr int Scale = 4;
#else
constexpr int Scale = 1;
#endif

struct FamilyCase {
    Family Shape;
    int Rounds;
};

int Rounds(const FamilyCase& c)
{
    return std::max(1, c.Rounds / Scale);
}

void PrintTo(const FamilyCase& c, std::ostream* os)
{
    *os << FamilyName(c.Shape) << ", " << Rounds(c) << " tables";
}

class FamilyEquivalence : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(FamilyEquivalence, GivesTheLiteralResult)
{
    const FamilyCase c = GetParam();
    std::mt19937_64 rng(9001 + static_cast<unsigned>(c.Shape));
    for (int round = 0; round < Rounds(c); ++round) {
        const FamilyTable t = MakeFamilyTable(rng, c.Shape);
        const ItemTable table = MakeTable(t.Sizes);
        const RunOptions settings = ByteSettings(t.G, t.Tolerance, 0);
        Cut cut{t.At, t.K};
        if (t.LiteralCap != 0)
            cut = CutWhereTheLiteralGivesUp(table, settings, t.LiteralCap);
        const Outcome want =
            RunWith(table, settings, reference::LiteralFormGroups, cut.At, cut.K, t.Stop);
        const Outcome got = RunWith(table, settings, FormGroups, cut.At, cut.K, t.Stop);
        SCOPED_TRACE(::testing::Message()
                     << FamilyName(c.Shape) << " round " << round << " n=" << t.Sizes.size()
                     << " G=" << t.G << " T=" << t.Tolerance << " cut at moment "
                     << static_cast<int>(cut.At) << " #" << cut.K);
        EXPECT_SAME_RUN(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FamilyEquivalence,
                         ::testing::Values(FamilyCase{Family::NarrowBandPlantedFill, 300},
                                           FamilyCase{Family::NarrowBandNoFill, 60},
                                           FamilyCase{Family::ThousandsOfTies, 60},
                                           FamilyCase{Family::MediumSizes, 600},
                                           FamilyCase{Family::DeepPassesOnAGrid, 100},
                                           FamilyCase{Family::GridWithSizesOffIt, 60},
                                           FamilyCase{Family::EvenSizesAndOneOdd, 60}),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) {
                             return std::string(FamilyName(info.param.Shape));
                         });

// Photos, music and videos onto every medium preset with the default options,
// sizes as each medium stores them; many photo folders onto CDs and DVDs,
// where a first fit that misses the tolerance by more than the sidecars can
// fill leaves a cycle that the literal search decides in a few steps and a
// search that only proves can spend minutes on. The literal search often
// runs for hours on the last cycles (what is left over, which no group
// within the tolerance can take): those runs are cut where it gives up, so
// that every cycle before is compared in full.
struct CollectionCase {
    reference::CollectionKind Kind;
    bool EveryMedium; // else CDs and DVDs only
    int Seeds;
};

void PrintTo(const CollectionCase& c, std::ostream* os)
{
    *os << reference::CollectionName(c.Kind) << (c.EveryMedium ? " on every medium" : " on discs");
}

class CollectionEquivalence : public ::testing::TestWithParam<CollectionCase> {};

TEST_P(CollectionEquivalence, GivesTheLiteralResult)
{
    const CollectionCase c = GetParam();
    std::vector<const MediumPreset*> media;
    for (const MediumPreset& preset : MediumPresets())
        if (c.EveryMedium || preset.Name == "cd650" || preset.Name == "cd700" ||
            preset.Name == "dvd")
            media.push_back(&preset);
    const int seeds = std::max(1, c.Seeds / Scale);
    int cycles = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
        const auto files = reference::MakeCollection(c.Kind, static_cast<std::uint64_t>(seed));
        for (const MediumPreset* preset : media) {
            const reference::CollectionRun run = reference::RunOnMedium(files, *preset);
            const Cut cut = CutWhereTheLiteralGivesUp(run.Items, run.Options, 5000000);
            const bool stop = (seed + preset->Name.size()) % 2 == 0;
            const Outcome want =
                RunWith(run.Items, run.Options, reference::LiteralFormGroups, cut.At, cut.K, stop);
            const Outcome got = RunWith(run.Items, run.Options, FormGroups, cut.At, cut.K, stop);
            SCOPED_TRACE(::testing::Message()
                         << reference::CollectionName(c.Kind) << " " << seed << " on "
                         << preset->Name << ", " << run.Items.size() << " files, cut at moment "
                         << static_cast<int>(cut.At) << " #" << cut.K);
            EXPECT_SAME_RUN(got, want);
            cycles += static_cast<int>(
                std::count_if(want.Seen.begin(), want.Seen.end(),
                              [](const auto& e) { return e.first == Moment::CycleStarted; }));
        }
    }
    // Most runs hold more than a group or two.
    EXPECT_GT(cycles, 2 * seeds * static_cast<int>(media.size())) << cycles;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CollectionEquivalence,
    ::testing::Values(CollectionCase{reference::CollectionKind::Photos, false, 40},
                      CollectionCase{reference::CollectionKind::Photos, true, 2},
                      CollectionCase{reference::CollectionKind::Music, true, 3},
                      CollectionCase{reference::CollectionKind::Videos, true, 3}),
    [](const ::testing::TestParamInfo<CollectionCase>& info) {
        return std::string(reference::CollectionName(info.param.Kind)) +
               (info.param.EveryMedium ? "OnEveryMedium" : "OnDiscs");
    });

} // namespace
} // namespace sortiva
