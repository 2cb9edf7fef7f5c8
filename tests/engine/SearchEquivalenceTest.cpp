// FormGroups against the literal search on many random tables: the same
// groups, the same members, the same tree, the same flags, also when a stop
// or a time limit arrives in the middle of a search.

#include "CombinationSearch.h"
#include "RunFixtures.h"

#include <gtest/gtest.h>

#include <random>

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

Outcome RunWith(const ItemTable& table, const RunSettings& settings, SearchFunction search,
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
        for (TFileItem& item : table)
            item.Removed = rng() % 10 == 0;

        const int tolKind = static_cast<int>(rng() % 3);
        const long long t = tolKind == 0   ? -1
                            : tolKind == 1 ? 0
                                           : static_cast<long long>(rng() % (g / 3 + 2));
        const ByteCount f = rng() % 3 == 0 ? rng() % (g / 2 + 2) : 0;
        const RunSettings settings = ByteSettings(g, t, f);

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
        const RunSettings settings = ByteSettings(g, t, 0);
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
        const RunSettings settings = ByteSettings(t.G, tolerance, 0);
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

} // namespace
} // namespace sortiva
