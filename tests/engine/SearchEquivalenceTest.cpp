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
        const long long t = tolKind == 0 ? -1 : tolKind == 1 ? 0 : static_cast<long long>(rng() % (g / 3 + 2));
        const ByteCount f = rng() % 3 == 0 ? rng() % (g / 2 + 2) : 0;
        const RunSettings settings = ByteSettings(g, t, f);

        const auto moment = static_cast<Moment>(rng() % 4);
        const int k = static_cast<int>(rng() % 4);
        const bool stop = rng() % 2 == 0;

        const Outcome want = RunWith(table, settings, reference::LiteralFormGroups, moment, k, stop);
        const Outcome got = RunWith(table, settings, FormGroups, moment, k, stop);

        SCOPED_TRACE(::testing::Message() << "round " << round << " G=" << g << " T=" << t << " F=" << f);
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
        const Outcome want = RunWith(table, settings, reference::LiteralFormGroups, Moment::Never, 0, false);
        const Outcome got = RunWith(table, settings, FormGroups, Moment::Never, 0, false);
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ASSERT_EQ(got.Items, want.Items);
        ASSERT_EQ(got.Result.Tree.Nodes, want.Result.Tree.Nodes);
    }
}

} // namespace
} // namespace sortiva
