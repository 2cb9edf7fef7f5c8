// FormGroups against the literal search on many random tables: the same
// groups, the same members, the same tree, the same flags, also when a stop
// or a time limit arrives in the middle of a search.

#include "CombinationSearch.h"
#include "Medium.h"
#include "RunFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <random>
#include <string>

namespace sortiva {
namespace {

using testing::ByteSettings;
using testing::MakeTable;
using testing::ManualClock;

enum class Moment { Never, CycleStarted, BestReplaced, GroupCommitted };

// Sets a flag at the k-th occurrence of a moment that both searches share.
class FlagAtMoment : public SearchHooks {
public:
    FlagAtMoment(Moment moment, int k, bool stop) : moment_(moment), k_(k), stop_(stop) {}
    void CycleStarted(RunFlags& f, std::size_t) override { Hit(f, Moment::CycleStarted); }
    void BestReplaced(RunFlags& f, ByteCount) override { Hit(f, Moment::BestReplaced); }
    void GroupCommitted(RunFlags& f, ItemIndex) override { Hit(f, Moment::GroupCommitted); }

private:
    void Hit(RunFlags& f, Moment m)
    {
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
};

Outcome RunWith(const ItemTable& table, const RunOptions& settings, SearchFunction search,
                Moment moment, int k, bool stop)
{
    Outcome out{table, {}, false, false};
    RunFlags flags;
    ManualClock clock;
    FlagAtMoment hooks(moment, k, stop);
    out.Result = GroupingRun(out.Items, settings, flags, clock.Clock(), nullptr, &hooks, search);
    out.StopRequested = flags.StopRequested;
    out.TimeUp = flags.TimeUp;
    return out;
}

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
        ASSERT_EQ(got.Items, want.Items);
        ASSERT_EQ(got.Result.Tree.Nodes, want.Result.Tree.Nodes);
        ASSERT_EQ(got.Result.NotGroupedNumber, want.Result.NotGroupedNumber);
        ASSERT_EQ(got.StopRequested, want.StopRequested);
        ASSERT_EQ(got.TimeUp, want.TimeUp);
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
        ASSERT_EQ(got.Items, want.Items);
        ASSERT_EQ(got.Result.Tree.Nodes, want.Result.Tree.Nodes);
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
        ASSERT_EQ(got.Items, want.Items);
        ASSERT_EQ(got.Result.Tree.Nodes, want.Result.Tree.Nodes);
        ASSERT_EQ(got.StopRequested, want.StopRequested);
        ASSERT_EQ(got.TimeUp, want.TimeUp);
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
    Count
};

const char* FamilyName(Family f)
{
    static const char* const names[] = {"NarrowBandPlantedFill", "NarrowBandNoFill",
                                        "ThousandsOfTies", "MediumSizes", "DeepPassesOnAGrid"};
    return names[static_cast<int>(f)];
}

struct FamilyTable {
    std::vector<ByteCount> Sizes;
    ByteCount G = 0;
    long long Tolerance = -1;
    Moment At = Moment::Never;
    int K = 0;
    bool Stop = false;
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
        const Outcome want =
            RunWith(table, settings, reference::LiteralFormGroups, t.At, t.K, t.Stop);
        const Outcome got = RunWith(table, settings, FormGroups, t.At, t.K, t.Stop);
        SCOPED_TRACE(::testing::Message()
                     << FamilyName(c.Shape) << " round " << round << " n=" << t.Sizes.size()
                     << " G=" << t.G << " T=" << t.Tolerance);
        ASSERT_EQ(got.Items, want.Items);
        ASSERT_EQ(got.Result.Tree.Nodes, want.Result.Tree.Nodes);
        ASSERT_EQ(got.StopRequested, want.StopRequested);
        ASSERT_EQ(got.TimeUp, want.TimeUp);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FamilyEquivalence,
                         ::testing::Values(FamilyCase{Family::NarrowBandPlantedFill, 300},
                                           FamilyCase{Family::NarrowBandNoFill, 60},
                                           FamilyCase{Family::ThousandsOfTies, 60},
                                           FamilyCase{Family::MediumSizes, 600},
                                           FamilyCase{Family::DeepPassesOnAGrid, 100}),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) {
                             return std::string(FamilyName(info.param.Shape));
                         });

} // namespace
} // namespace sortiva
