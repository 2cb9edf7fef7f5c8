#include "CombinationSearch.h"

#include "CommonStep.h"
#include "FreeEntries.h"
#include "RangeMemo.h"
#include "SuffixSums.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace sortiva {

void CommitGroup(RunState& state)
{
    state.GroupNode = state.Tree.AddChild({}, ImageGroup);
    SetGroupCaption(state.Tree, state.GroupNode, state.Best.Sum);
    for (ItemIndex k = 0; k < state.Best.Count; ++k)
        state.Items[state.Best.Indices[k]].Group = state.GroupNode;
    state.Best.Sum = 0;
    if (state.Hooks)
        state.Hooks->GroupCommitted(state.Flags, state.GroupNode);
}

namespace {

// One search of a run. A cycle that the first fit does not decide is searched
// by two walks over the same order of combinations, sharing Best:
//  - the plain walk does what the order itself does, with only the tests
//    that cost a few instructions: taken entries are not in its list, the
//    last position and the first position that leaves room for the rest are
//    found by a search that costs the logarithm of the distance the order
//    would step over, an item as large as the one before it at its depth is
//    skipped (its subtree holds only totals that one gave), and a depth ends
//    when its next item and the largest items after it cannot pass Best.
//  - the bounded walk proves, before it enters a subtree, what the subtree
//    can reach (exact maxima by a branch and bound, tables of totals, what
//    the sizes' grid allows, remembered proofs), so that on hard tables it
//    enters very few; but a proof may cost more than the subtree it saves.
// The walks take turns in slices of steps (a step is about one node of the
// plain walk), the bounded walk BoundedShare times as many, each slice twice
// as long as the one before, and the plain walk continues from where the
// bounded walk stands when that is further on, since everything before it is
// done. (The other way round, the bounded walk would land deep in a subtree
// whose root it would have proved at once, and prove its items one by one:
// a third more work on a diskette.) Both evaluate
// every combination of the order they do not prove unable to replace Best,
// in the order's sequence, with the same shared Best: whichever decides the
// cycle decides it as the order does.
//
// The bound on the cost. Let P be the steps the plain walk alone would need
// for a cycle and B those the bounded walk needs in its slices (a proof cut
// short by the end of a slice is asked again in the next, what it finished
// remembered). P is at most a constant
// times the order's own steps: every step of the plain walk is an item the
// order places or steps over, and its searches cost the logarithm of
// distances the order walks one item at a time. With b = FirstSlice and
// s = BoundedShare, the k-th slices are b 2^(k-1) and s b 2^(k-1) steps. If
// the plain walk ends the cycle in its k-th slice, its slices before did not,
// so P >= b (2^(k-1) - 1), and the bounded walk spent s b (2^(k-1) - 1) <= s P:
// the cycle cost at most (1 + s) P. If the bounded walk ends it in its k-th
// slice, B >= s b (2^(k-1) - 1) and the plain walk spent b (2^k - 1) <= 2 B / s
// + b: the cycle cost at most (1 + 2 / s) B + b. Either way both bounds hold
// (the walk that did not finish needed more than it was given), so on every
// table a cycle costs at most nine times the plain walk alone and at most a
// quarter more than the bounded walk, plus the bounded walk's preparation
// (linear in the free items, as the order's own count of a cycle's pass range
// is). When the plain walk jumps to where the bounded one stands, it skips a
// stretch of the order that is done and costs on the rest what it would
// have, or less since Best is only higher: the jump never lengthens it. A
// slice ends at the
// next reading of the flags, so it may run over by PollSteps.
//
// Every loop charges its steps; every PollSteps steps the shared flags are
// read: a stop unwinds at once, the time limit commits Best at once.
class Search {
public:
    explicit Search(RunState& state)
        : st_(state), n_(state.ItemCount), g_(state.GroupSize), free_(state.ItemCount),
          inBest_(state.ItemCount, 0)
    {
        sizes_.reserve(n_);
        for (std::size_t i = 0; i < n_; ++i)
            sizes_.push_back(state.Items[i].Size);
    }

    void Run();

private:
    // Why the walks unwind.
    enum class Halt { None, Slice, Committed, Stopped };

    struct Frame {
        std::size_t First;    // first free position tried at this depth
        std::size_t Position; // free position tried at this depth
        std::size_t Last;     // last free position allowed at this depth
        ByteCount Sum;        // total of the positions before this depth
        ByteCount Ceiling;    // no combination under this frame totals more
    };
    // A place in the order: the pass (number of items) and, within it, the
    // positions of the combination being built.
    struct Walk {
        bool Bounded = false;
        std::size_t Length = 0;
        bool InPass = false;    // the pass of Length has begun
        bool Exhausted = false; // every pass is done
        std::vector<Frame> Stack;
    };

    // Sizes are sorted descending: the first index >= from whose size fits room.
    [[nodiscard]] std::size_t FirstFitting(std::size_t from, ByteCount room) const
    {
        auto it = std::partition_point(sizes_.begin() + static_cast<std::ptrdiff_t>(from),
                                       sizes_.end(), [room](ByteCount s) { return s > room; });
        return static_cast<std::size_t>(it - sizes_.begin());
    }
    [[nodiscard]] std::size_t FirstFittingFree(std::size_t from, ByteCount room) const
    {
        auto it = std::partition_point(freeSize_.begin() + static_cast<std::ptrdiff_t>(from),
                                       freeSize_.end(), [room](ByteCount s) { return s > room; });
        return static_cast<std::size_t>(it - freeSize_.begin());
    }
    std::size_t Gallop(std::size_t from, ByteCount room);
    // Sum of the k free sizes from free position p on (the k largest there).
    [[nodiscard]] ByteCount Top(std::size_t p, std::size_t k) const
    {
        return prefix_[p + k] - prefix_[p];
    }
    // Sum of the k smallest free sizes.
    [[nodiscard]] ByteCount Bottom(std::size_t k) const { return prefix_[m_] - prefix_[m_ - k]; }

    bool Stopped() const { return st_.Flags.StopRequested.load(std::memory_order_relaxed); }
    bool TimeUp() const { return st_.Flags.TimeUp.load(std::memory_order_relaxed); }

    // Counts n steps of work in a loop; the flags are read when it is their
    // turn. True when the search must unwind.
    bool Spend(std::uint64_t n, SearchLoop loop)
    {
        steps_ += n;
        if (steps_ >= nextCheck_)
            Check(loop);
        return halt_ != Halt::None;
    }
    // Counts steps where unwinding is not possible; the next Spend checks.
    void Charge(std::uint64_t n) { steps_ += n; }
    void Check(SearchLoop loop);
    void ApplyFlags();

    void CountPassRange(ByteCount& firstFitSum);
    void CompleteCombination(ByteCount sum);
    void TopUp();
    void Commit();
    void CollectFree();
    void PrepareBounded();
    void SearchCycle();
    bool Slice(Walk& walk, const Walk& other, std::uint64_t budget);
    void Advance(Walk& walk);
    void OpenFrame(Walk& walk, std::size_t from, ByteCount sum, ByteCount ceiling);
    void Evaluate(const Walk& walk, std::size_t lastPosition, ByteCount sum);
    std::optional<ByteCount> Bound(std::size_t q, std::size_t after, ByteCount sum);
    static bool Ahead(const Walk& a, const Walk& b);

    // A bound on every total of k free items from position p on that fits in
    // room: the largest of them, or less where the sizes' grid says so.
    [[nodiscard]] ByteCount Reach(std::size_t p, std::size_t k, ByteCount room) const
    {
        return step_.Reachable(p, k, std::min(room, Top(p, k)));
    }
    std::optional<ByteCount> MaxAbove(std::size_t p, std::size_t k, ByteCount room,
                                      ByteCount atLeast);
    std::optional<ByteCount> MaxPairAbove(std::size_t p, ByteCount room, ByteCount atLeast);
    // Where the tables of k items begin from p on; builds what the cycle's
    // work has earned when they do not begin at p yet.
    std::size_t Tabled(std::size_t p, std::size_t k)
    {
        return sums_.Has(p, k) ? p : BuildTables(p, k);
    }
    std::size_t BuildTables(std::size_t p, std::size_t k);

    RunState& st_;
    const std::size_t n_;
    const ByteCount g_;
    std::vector<ByteCount> sizes_;
    FreeEntries free_;
    std::vector<unsigned char> inBest_;
    std::vector<ItemIndex> candidate_; // item indices of the combination under construction
    bool groupFound_ = false;
    ItemIndex minFiles_ = 0, maxFiles_ = 0;

    std::uint64_t steps_ = 0;
    std::uint64_t nextCheck_ = 0;
    std::uint64_t sliceEnd_ = NoSliceEnd;
    Halt halt_ = Halt::None;

    // The free items of a cycle that needs the full search, compacted.
    std::vector<ByteCount> freeSize_;
    std::vector<ItemIndex> freeIndex_;
    std::vector<ByteCount> prefix_;
    std::size_t m_ = 0;
    Walk plain_, bounded_;

    // What only the bounded walk uses, made when it first runs in a cycle.
    bool boundedReady_ = false;
    RangeMemo maxima_;     // exact maxima: [maximum, largest room known to give it]
    RangeMemo empty_;      // totals that MaxAbove proved no choice of items reaches
    RangeMemo gaps_;       // the same, proved by the walk itself
    SuffixSums sums_;      // every total of a few items from a suffix, while cheap
    CommonStep step_;      // what the free sizes' grid lets k of them reach
    std::size_t work_ = 0; // steps of the branch and bound in this cycle

    static constexpr std::uint64_t NoSliceEnd = std::numeric_limits<std::uint64_t>::max();
    // The flags are read every this many steps: some tens of microseconds.
    static constexpr std::uint64_t PollSteps = 2048;
    // The plain walk's first slice; most cycles of everyday tables end in it.
    static constexpr std::uint64_t FirstSlice = 1024;
    // The bounded walk's slices are this many times the plain walk's: where
    // only the bounds finish, the plain walk adds at most a quarter (its
    // slices total twice its last one, an eighth of the bounded walk's);
    // where the bounds cost more than they save, the search costs at most
    // nine times the plain walk alone.
    static constexpr std::uint64_t BoundedShare = 8;

    // The tables of SuffixSums may be made from this many totals per step of
    // branch and bound done so far in the cycle: a hard cycle earns large
    // tables, an easy one never pays for building them.
    static constexpr std::size_t TablesPerStep = 4;
    // At most this many totals are built at one time, so that building them
    // never keeps a stop waiting.
    static constexpr std::size_t TablesAtOnce = std::size_t{1} << 16;
    // A proof that found nothing is remembered when it took this many steps;
    // remembering every cheap one would cost more than it saves.
    static constexpr std::size_t RememberedProof = 64;

    // Subtrees of up to this many further items are bounded exactly by
    // MaxAbove, whose recursion is this deep at most; deeper ones by the
    // grid, the largest items and the gaps the walk proves.
    static constexpr std::size_t ExactDepth = 48;
};

// The flags as the order reads them after an evaluation: the time limit
// commits Best (or stops the search when there is none), a stop ends it.
void Search::ApplyFlags()
{
    if (TimeUp() && !groupFound_) {
        if (st_.Best.Sum > 0)
            Commit();
        else
            st_.Flags.StopRequested.store(true);
    }
    if (Stopped())
        halt_ = Halt::Stopped;
    else if (groupFound_)
        halt_ = Halt::Committed;
}

// Between evaluations, a flag that has come since is taken as though it had
// come just after the last one.
void Search::Check(SearchLoop loop)
{
    nextCheck_ = std::min(steps_ + PollSteps, sliceEnd_);
    if (halt_ != Halt::None)
        return;
    ApplyFlags();
    if (halt_ == Halt::None && steps_ >= sliceEnd_)
        halt_ = Halt::Slice;
    if (halt_ == Halt::None && st_.Hooks)
        st_.Hooks->FlagsRead(st_.Flags, loop);
}

// The first index >= from whose free size fits room, found by doubling the
// distance and then halving it: its cost grows with the logarithm of the
// distance, where the order steps over each item of it.
std::size_t Search::Gallop(std::size_t from, ByteCount room)
{
    if (from >= m_ || freeSize_[from] <= room)
        return from;
    std::size_t below = from; // its size is above room
    std::size_t jump = 1;
    std::uint64_t probes = 1;
    while (below + jump < m_ && freeSize_[below + jump] > room) {
        below += jump;
        jump *= 2;
        ++probes;
    }
    const auto end = freeSize_.begin() + static_cast<std::ptrdiff_t>(std::min(below + jump, m_));
    Charge(2 * probes);
    const auto it = std::partition_point(freeSize_.begin() + static_cast<std::ptrdiff_t>(below + 1),
                                         end, [room](ByteCount s) { return s > room; });
    return static_cast<std::size_t>(it - freeSize_.begin());
}

// First fit from the largest free item gives MinFiles and, being the first
// combination the search evaluates, its sum and members (left in candidate_);
// greedy from the smallest gives MaxFiles. Taken entries are stepped over
// through the free index.
void Search::CountPassRange(ByteCount& firstFitSum)
{
    candidate_.clear();
    ByteCount tally = 0;
    for (std::size_t i = free_.NextAtOrAfter(0); i < n_;) {
        i = free_.NextAtOrAfter(std::max(i, FirstFitting(i, g_ - tally)));
        if (i >= n_)
            break;
        tally += sizes_[i];
        candidate_.push_back(static_cast<ItemIndex>(i));
        i = free_.NextAtOrAfter(i + 1);
    }
    firstFitSum = tally;
    minFiles_ = std::max<ItemIndex>(static_cast<ItemIndex>(candidate_.size()), 1);

    tally = 0;
    ItemIndex count = 0;
    for (std::size_t i = n_ == 0 ? n_ : free_.PreviousAtOrBefore(n_ - 1); i < n_;) {
        if (sizes_[i] > g_ - tally)
            break; // every free entry further on is at least as large
        tally += sizes_[i];
        ++count;
        if (i == 0)
            break;
        i = free_.PreviousAtOrBefore(i - 1);
    }
    maxFiles_ = count;
}

void Search::CompleteCombination(ByteCount sum)
{
    Combination& best = st_.Best;
    best.Count = static_cast<ItemIndex>(candidate_.size());
    best.Sum = sum;
    best.Indices.assign(candidate_.begin(), candidate_.end());
    st_.Flags.BestSoFar.store(sum, std::memory_order_relaxed);
    if (st_.Hooks)
        st_.Hooks->BestReplaced(st_.Flags, sum);
    if (sum < st_.LowerBound)
        return;
    TopUp();
    Commit();
}

// Adds free items from the smallest up while the total stays strictly below
// GroupSize; the first one that does not stops it.
void Search::TopUp()
{
    Combination& best = st_.Best;
    for (ItemIndex k = 0; k < best.Count; ++k)
        inBest_[best.Indices[k]] = 1;
    const ItemIndex members = best.Count;
    for (std::size_t i = n_ == 0 ? n_ : free_.PreviousAtOrBefore(n_ - 1); i < n_;) {
        if (!inBest_[i]) {
            if (best.Sum + sizes_[i] >= g_)
                break;
            best.Indices.push_back(static_cast<ItemIndex>(i));
            ++best.Count;
            best.Sum += sizes_[i];
        }
        if (i == 0)
            break;
        i = free_.PreviousAtOrBefore(i - 1);
    }
    for (ItemIndex k = 0; k < members; ++k)
        inBest_[best.Indices[k]] = 0;
}

void Search::Commit()
{
    const Combination& best = st_.Best;
    for (ItemIndex k = 0; k < best.Count; ++k)
        free_.Take(best.Indices[k]);
    CommitGroup(st_);
    groupFound_ = true;
}

// The largest total of exactly k free items from position p on that fits in
// room, when that total is at least atLeast; nothing when it is smaller or no
// k items fit. Branch and bound over the first item, in descending order: the
// floor cuts every branch that cannot beat it. The choices whose first item
// stands where SuffixSums has a table are one look-up. Exact maxima are kept
// per (p, k) for ranges of room, costly proofs of nothing as empty ranges of
// totals, which also lower the room of a later question. When the search
// must unwind, the answer is room (it prunes nothing) and nothing unfinished
// is remembered.
std::optional<ByteCount> Search::MaxAbove(std::size_t p, std::size_t k, ByteCount room,
                                          ByteCount atLeast)
{
    const auto above = [atLeast](ByteCount v) -> std::optional<ByteCount> {
        return v >= atLeast ? std::optional<ByteCount>(v) : std::nullopt;
    };
    if (k == 0)
        return above(0);
    if (atLeast > room || p + k > m_ || Bottom(k) > room)
        return std::nullopt;
    const ByteCount top = Top(p, k);
    if (top <= room)
        return above(top);
    if (top < atLeast)
        return std::nullopt;
    if (k == 1)
        return above(freeSize_[std::max(p, FirstFittingFree(p, room))]);
    const std::size_t tabled = Tabled(p, k);
    if (halt_ != Halt::None)
        return room;
    if (tabled == p)
        return sums_.MaxWithin(p, k, atLeast, room);
    if (k == 2)
        return MaxPairAbove(p, room, atLeast);

    const ByteCount asked = room;
    // Lowered first, so that a question asked with the room a parent passes
    // on finds the answer that parent's own search stored.
    room = step_.Reachable(p, k, room);
    if (room < atLeast)
        return std::nullopt;
    for (;;) {
        const RangeMemo::Range* known = maxima_.Empty() ? nullptr : maxima_.Containing(p, k, room);
        if (known)
            return above(known->Lo);
        const RangeMemo::Range* none = empty_.Empty() ? nullptr : empty_.Containing(p, k, room);
        if (!none)
            break;
        if (none->Lo <= atLeast)
            return std::nullopt;
        room = step_.Reachable(p, k, none->Lo - 1); // nothing from there up to the room asked
        if (room < atLeast)
            return std::nullopt;
    }

    const std::size_t workBefore = work_;
    std::optional<ByteCount> best;
    if (tabled + k <= m_)
        best = sums_.MaxWithin(tabled, k, atLeast, room);
    const ByteCount need = Bottom(k - 1);
    // From here on the k - 1 partners of the first item are one table each.
    const std::size_t partnersTabled = k - 1 >= 2 ? Tabled(p + 1, k - 1) - 1 : m_;
    if (halt_ != Halt::None)
        return room;
    const std::size_t first = std::max(p, FirstFittingFree(p, room - need));
    for (std::size_t q = first; q < tabled && q + k <= m_; ++q) {
        if (best && *best == room)
            break;
        // An item as large as the one before it gives nothing new: its
        // partners were all partners of the one before.
        if (q > first && freeSize_[q] == freeSize_[q - 1])
            continue;
        ++work_;
        if (Spend(1, SearchLoop::Maximum))
            return room;
        const ByteCount floor = best ? *best + 1 : atLeast;
        if (freeSize_[q] + Top(q + 1, k - 1) < floor)
            break; // later items are smaller, and so are their best partners
        const ByteCount rest = floor > freeSize_[q] ? floor - freeSize_[q] : 0;
        std::optional<ByteCount> tail;
        if (q >= partnersTabled) {
            tail = sums_.MaxWithin(q + 1, k - 1, rest, room - freeSize_[q]);
        } else {
            tail = MaxAbove(q + 1, k - 1, room - freeSize_[q], rest);
            if (halt_ != Halt::None)
                return room;
        }
        if (tail)
            best = freeSize_[q] + *tail;
    }
    if (best)
        maxima_.Add(p, k, *best, asked, false);
    else if (work_ - workBefore >= RememberedProof)
        empty_.Add(p, k, atLeast, asked, true);
    return best;
}

// MaxAbove for two items: as the first item gets smaller, the room for the
// second grows, so its best partner only moves towards the front. One sweep.
std::optional<ByteCount> Search::MaxPairAbove(std::size_t p, ByteCount room, ByteCount atLeast)
{
    std::optional<ByteCount> best;
    std::size_t q = std::max(p, FirstFittingFree(p, room - freeSize_[m_ - 1]));
    if (q + 2 > m_)
        return best;
    std::size_t partner = std::max(q + 1, FirstFittingFree(q + 1, room - freeSize_[q]));
    for (; q + 2 <= m_; ++q) {
        ++work_;
        if (Spend(1, SearchLoop::PairMaximum))
            return room;
        const ByteCount floor = best ? *best + 1 : atLeast;
        if (freeSize_[q] + freeSize_[q + 1] < floor)
            break;
        const ByteCount rest = room - freeSize_[q];
        partner = std::max(partner, q + 1);
        while (partner > q + 1 && freeSize_[partner - 1] <= rest)
            --partner;
        if (partner < m_ && freeSize_[q] + freeSize_[partner] >= floor) {
            best = freeSize_[q] + freeSize_[partner];
            if (*best == room)
                break;
        }
    }
    return best;
}

// Builds a slice of what the cycle's work has earned at a time. The answer
// holds even when the search must unwind.
std::size_t Search::BuildTables(std::size_t p, std::size_t k)
{
    const std::size_t read = sums_.Work();
    const std::size_t at =
        sums_.LowestFrom(p, k, std::min(work_ * TablesPerStep, read + TablesAtOnce));
    if (sums_.Work() != read)
        (void)Spend((sums_.Work() - read) / 8, SearchLoop::Tables);
    return at;
}

void Search::CollectFree()
{
    freeSize_.clear();
    freeIndex_.clear();
    for (std::size_t i = free_.NextAtOrAfter(0); i < n_; i = free_.NextAtOrAfter(i + 1)) {
        freeIndex_.push_back(static_cast<ItemIndex>(i));
        freeSize_.push_back(sizes_[i]);
    }
    m_ = freeSize_.size();
    prefix_.assign(m_ + 1, 0);
    for (std::size_t p = 0; p < m_; ++p)
        prefix_[p + 1] = prefix_[p] + freeSize_[p];
    Charge(m_);
}

void Search::PrepareBounded()
{
    gaps_.Clear();
    maxima_.Clear();
    empty_.Clear();
    sums_.Reset(freeSize_);
    step_.Reset(freeSize_);
    work_ = 0;
    boundedReady_ = true;
    Charge(8 * m_);
}

void Search::Evaluate(const Walk& walk, std::size_t lastPosition, ByteCount sum)
{
    if (sum > st_.Best.Sum) {
        candidate_.resize(walk.Length);
        for (std::size_t d = 0; d + 1 < walk.Length; ++d)
            candidate_[d] = freeIndex_[walk.Stack[d].Position];
        candidate_[walk.Length - 1] = freeIndex_[lastPosition];
        CompleteCombination(sum);
    }
    ApplyFlags();
}

// Positions at depth d need Length - d - 1 more items after them that fit;
// the smallest ones are the cheapest such completion.
void Search::OpenFrame(Walk& walk, std::size_t from, ByteCount sum, ByteCount ceiling)
{
    const std::size_t depth = walk.Stack.size();
    const std::size_t after = walk.Length - depth - 1;
    const ByteCount need = Bottom(after);
    std::size_t first = m_;
    if (sum <= g_ && need <= g_ - sum)
        first = Gallop(from, g_ - sum - need);
    walk.Stack.push_back(Frame{first, first, m_ - walk.Length + depth, sum, ceiling});
}

// What the bounded walk knows of the subtree of the item at q, whose
// combinations hold `after` more items and total sum so far: nothing when no
// total in it could replace Best, else a ceiling on its totals beyond sum.
std::optional<ByteCount> Search::Bound(std::size_t q, std::size_t after, ByteCount sum)
{
    const ByteCount atLeast = st_.Best.Sum + 1 > sum ? st_.Best.Sum + 1 - sum : 0;
    if (after <= ExactDepth)
        return MaxAbove(q + 1, after, g_ - sum, atLeast);
    // Too deep for MaxAbove: the grid and the largest items still bound the
    // subtree, as they do at every depth.
    const ByteCount reach = Reach(q + 1, after, g_ - sum);
    if (reach < atLeast || reach < Bottom(after) ||
        (!gaps_.Empty() && gaps_.Covers(q + 1, after, atLeast, g_ - sum)))
        return std::nullopt;
    return reach;
}

// Walks the order from where `walk` stands until the cycle is decided, the
// flags or the slice say to unwind, or every pass is done. Frames hold the
// positions before the last; the last one is found by search.
void Search::Advance(Walk& walk)
{
    for (;;) {
        if (!walk.InPass) {
            if (walk.Length > maxFiles_) {
                walk.Exhausted = true;
                return;
            }
            if (Spend(1, walk.Bounded ? SearchLoop::BoundedWalk : SearchLoop::PlainWalk))
                return;
            walk.InPass = true;
            walk.Stack.clear();
            if (walk.Length == 1) {
                // The largest free item is the only one the order evaluates.
                Evaluate(walk, 0, freeSize_[0]);
                ++walk.Length;
                walk.InPass = false;
                if (halt_ != Halt::None)
                    return;
                continue;
            }
            const ByteCount root =
                walk.Bounded ? Reach(0, walk.Length, g_) : std::min(g_, Top(0, walk.Length));
            OpenFrame(walk, 0, 0, root);
        }

        Frame& frame = walk.Stack.back();
        const std::size_t after = walk.Length - walk.Stack.size();
        bool descended = false;
        while (frame.Position <= frame.Last) {
            if (Spend(1, walk.Bounded ? SearchLoop::BoundedWalk : SearchLoop::PlainWalk))
                return;
            const std::size_t q = frame.Position;
            const ByteCount sum = frame.Sum + freeSize_[q];
            // An item as large as the one before it at this depth: its subtree
            // holds only totals that the one before already gave, none above
            // Best once that one is done.
            if (q > frame.First && freeSize_[q] == freeSize_[q - 1]) {
                ++frame.Position;
                continue;
            }
            // Best already holds this frame's largest total, or nothing in
            // this or any later subtree can pass it: later positions hold
            // smaller items and smaller tops.
            if (st_.Best.Sum >= frame.Ceiling || sum + Top(q + 1, after) <= st_.Best.Sum) {
                frame.Position = frame.Last + 1;
                break;
            }
            if (after == 1) {
                const std::size_t last = Gallop(q + 1, g_ - sum);
                if (last < m_) {
                    Evaluate(walk, last, sum + freeSize_[last]);
                    if (halt_ != Halt::None)
                        return;
                }
                ++frame.Position;
                continue;
            }
            ByteCount ceiling = std::min(frame.Ceiling, sum + Top(q + 1, after));
            if (walk.Bounded) {
                const std::optional<ByteCount> bound = Bound(q, after, sum);
                if (halt_ != Halt::None)
                    return; // at the same position: the bound is asked again
                if (!bound) {
                    ++frame.Position;
                    continue;
                }
                ceiling = std::min(ceiling, sum + *bound);
            }
            OpenFrame(walk, q + 1, sum, ceiling);
            descended = true;
            break;
        }
        if (descended)
            continue;

        // This depth is exhausted: its subtree holds no sum above Best, which
        // the bounded walk remembers for the next visit of the same suffix.
        walk.Stack.pop_back();
        if (walk.Stack.empty()) {
            ++walk.Length;
            walk.InPass = false;
            continue;
        }
        Frame& parent = walk.Stack.back();
        const std::size_t q = parent.Position;
        const ByteCount sum = parent.Sum + freeSize_[q];
        if (walk.Bounded)
            gaps_.Add(q + 1, after + 1, st_.Best.Sum + 1 > sum ? st_.Best.Sum + 1 - sum : 0,
                      g_ - sum, true);
        ++parent.Position;
    }
}

// Whether a stands further on in the order than b: by pass, then by the
// positions of the combination being built; a walk that has descended into
// an item stands after one that has not yet.
bool Search::Ahead(const Walk& a, const Walk& b)
{
    if (a.Length != b.Length)
        return a.Length > b.Length;
    if (a.InPass != b.InPass)
        return a.InPass;
    const std::size_t depth = std::min(a.Stack.size(), b.Stack.size());
    for (std::size_t d = 0; d < depth; ++d)
        if (a.Stack[d].Position != b.Stack[d].Position)
            return a.Stack[d].Position > b.Stack[d].Position;
    return a.Stack.size() > b.Stack.size();
}

// One slice of `budget` steps for a walk; true when the cycle is decided.
bool Search::Slice(Walk& walk, const Walk& other, std::uint64_t budget)
{
    if (!walk.Bounded && Ahead(other, walk)) {
        walk.Length = other.Length;
        walk.InPass = other.InPass;
        walk.Stack = other.Stack;
        Charge(walk.Stack.size());
    }
    sliceEnd_ = steps_ + budget;
    nextCheck_ = std::min(nextCheck_, sliceEnd_);
    Advance(walk);
    sliceEnd_ = NoSliceEnd;
    if (halt_ == Halt::Slice) {
        halt_ = Halt::None;
        return false;
    }
    return true;
}

void Search::SearchCycle()
{
    CollectFree();
    boundedReady_ = false;
    for (Walk* walk : {&plain_, &bounded_}) {
        walk->Length = minFiles_;
        walk->InPass = false;
        walk->Exhausted = false;
        walk->Stack.clear();
    }
    bounded_.Bounded = true;
    for (std::uint64_t budget = FirstSlice;; budget *= 2) {
        if (Slice(plain_, bounded_, budget))
            return;
        if (!boundedReady_)
            PrepareBounded();
        if (Slice(bounded_, plain_, budget * BoundedShare))
            return;
    }
}

void Search::Run()
{
    st_.Tree.Reset();
    st_.RootNode = 0;
    st_.Best.Sum = 0;
    nextCheck_ = PollSteps;
    for (std::size_t cycle = 0;; ++cycle) {
        if (st_.Hooks)
            st_.Hooks->CycleStarted(st_.Flags, cycle);
        st_.Flags.FormingGroup.store(static_cast<std::uint32_t>(st_.Tree.GroupCount() + 1),
                                     std::memory_order_relaxed);
        st_.Flags.BestSoFar.store(0, std::memory_order_relaxed);
        groupFound_ = false;
        halt_ = Halt::None;
        ByteCount firstFitSum = 0;
        CountPassRange(firstFitSum);
        if (maxFiles_ == 0)
            return;

        // The first combination the order evaluates is the first fit itself.
        if (firstFitSum > st_.Best.Sum)
            CompleteCombination(firstFitSum);
        ApplyFlags();
        if (halt_ == Halt::None)
            SearchCycle();
        if (halt_ == Halt::Stopped)
            return;
        if (halt_ == Halt::Committed)
            continue;
        // Every combination was evaluated or proved unable to pass Best.
        if (st_.Best.Sum == 0)
            return;
        Commit();
    }
}

} // namespace

void FormGroups(RunState& state)
{
    Search(state).Run();
}

} // namespace sortiva
