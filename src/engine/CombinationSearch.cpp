#include "CombinationSearch.h"

#include "CommonStep.h"
#include "FreeEntries.h"
#include "RangeMemo.h"
#include "SuffixSums.h"

#include <algorithm>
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
    enum class Outcome { None, Committed, Stopped };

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
    // Sum of the k free sizes from free position p on (the k largest there).
    [[nodiscard]] ByteCount Top(std::size_t p, std::size_t k) const
    {
        return prefix_[p + k] - prefix_[p];
    }
    // Sum of the k smallest free sizes.
    [[nodiscard]] ByteCount Bottom(std::size_t k) const { return prefix_[m_] - prefix_[m_ - k]; }

    bool Stopped() const { return st_.Flags.StopRequested.load(std::memory_order_relaxed); }
    bool TimeUp() const { return st_.Flags.TimeUp.load(std::memory_order_relaxed); }

    void CountPassRange(ItemIndex& minFiles, ItemIndex& maxFiles, ByteCount& firstFitSum);
    void CompleteCombination(ByteCount sum);
    void TopUp();
    void Commit();
    Outcome AfterEvaluation();
    void CollectFree();
    Outcome Pass(std::size_t length);
    Outcome Evaluate(std::size_t length, std::size_t lastPosition, ByteCount sum);
    // A bound on every total of k free items from position p on that fits in
    // room: the largest of them, or less where the common step says so.
    [[nodiscard]] ByteCount Reach(std::size_t p, std::size_t k, ByteCount room) const
    {
        return step_.Reachable(p, k, std::min(room, Top(p, k)));
    }
    std::optional<ByteCount> MaxAbove(std::size_t p, std::size_t k, ByteCount room,
                                      ByteCount atLeast);
    std::optional<ByteCount> MaxPairAbove(std::size_t p, ByteCount room, ByteCount atLeast);

    RunState& st_;
    const std::size_t n_;
    const ByteCount g_;
    std::vector<ByteCount> sizes_;
    FreeEntries free_;
    std::vector<unsigned char> inBest_;
    std::vector<ItemIndex> candidate_; // item indices of the combination under construction
    bool groupFound_ = false;

    // The free items of a cycle that needs the full search, compacted.
    std::vector<ByteCount> freeSize_;
    std::vector<ItemIndex> freeIndex_;
    std::vector<ByteCount> prefix_;
    std::size_t m_ = 0;
    RangeMemo maxima_; // exact maxima: [maximum, largest room known to give it]
    RangeMemo empty_;  // totals that MaxAbove proved no choice of items reaches
    RangeMemo gaps_;   // the same, proved by the enumeration itself
    SuffixSums sums_;  // every total of a few items from a suffix, while cheap
    CommonStep step_;  // what the free sizes' common step lets k of them reach
    std::size_t maxCalls_ = 0;
    std::size_t work_ = 0; // steps of the branch and bound in this cycle
    bool aborted_ = false; // a stop arrived while a maximum was being computed

    // The tables of SuffixSums may hold this many totals per step of branch
    // and bound done so far in the cycle: a hard cycle earns large tables, an
    // easy one never pays for building them.
    static constexpr std::size_t TablesPerStep = 4;
    // A proof that found nothing is remembered when it took this many steps;
    // remembering every cheap one would cost more than it saves.
    static constexpr std::size_t RememberedProof = 64;

    // Subtrees of up to this many further items are bounded exactly by
    // MaxAbove, whose recursion is this deep at most; deeper ones by the
    // common step, the largest items and the gaps the enumeration proves.
    static constexpr std::size_t ExactDepth = 48;

    struct Frame {
        std::size_t First;    // first free position tried at this depth
        std::size_t Position; // free position tried at this depth
        std::size_t Last;     // last free position allowed at this depth
        ByteCount Sum;        // total of the positions before this depth
        ByteCount Ceiling;    // no combination under this frame totals more
    };
    std::vector<Frame> stack_;
};

// First fit from the largest free item gives MinFiles and, being the first
// combination the search evaluates, its sum; greedy from the smallest gives
// MaxFiles. Taken entries are stepped over through the free index.
void Search::CountPassRange(ItemIndex& minFiles, ItemIndex& maxFiles, ByteCount& firstFitSum)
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
    minFiles = std::max<ItemIndex>(static_cast<ItemIndex>(candidate_.size()), 1);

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
    maxFiles = count;
}

void Search::CompleteCombination(ByteCount sum)
{
    Combination& best = st_.Best;
    best.Count = static_cast<ItemIndex>(candidate_.size());
    best.Sum = sum;
    best.Indices.assign(candidate_.begin(), candidate_.end());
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

// The time-limit step that follows every evaluation, then the stop test.
Search::Outcome Search::AfterEvaluation()
{
    if (TimeUp() && !groupFound_) {
        if (st_.Best.Sum > 0)
            Commit();
        else
            st_.Flags.StopRequested.store(true);
    }
    if (Stopped())
        return Outcome::Stopped;
    return groupFound_ ? Outcome::Committed : Outcome::None;
}

// The largest total of exactly k free items from position p on that fits in
// room, when that total is at least atLeast; nothing when it is smaller or no
// k items fit. Branch and bound over the first item, in descending order: the
// floor cuts every branch that cannot beat it. The choices whose first item
// stands where SuffixSums has a table are one look-up. Exact maxima are kept
// per (p, k) for ranges of room, costly proofs of nothing as empty ranges of
// totals, which also lower the room of a later question.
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
    const std::size_t tabled = sums_.LowestFrom(p, k, work_ * TablesPerStep);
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
    if (aborted_ || (++maxCalls_ % 4096 == 0 && Stopped())) {
        aborted_ = true;
        return room; // never prunes; the search ends at once
    }

    const std::size_t workBefore = work_;
    std::optional<ByteCount> best;
    if (tabled + k <= m_)
        best = sums_.MaxWithin(tabled, k, atLeast, room);
    const ByteCount need = Bottom(k - 1);
    // From here on the k - 1 partners of the first item are one table each.
    const std::size_t partnersTabled =
        k - 1 >= 2 ? sums_.LowestFrom(p + 1, k - 1, work_ * TablesPerStep) - 1 : m_;
    const std::size_t first = std::max(p, FirstFittingFree(p, room - need));
    for (std::size_t q = first; q < tabled && q + k <= m_; ++q) {
        if (best && *best == room)
            break;
        // An item as large as the one before it gives nothing new: its
        // partners were all partners of the one before.
        if (q > first && freeSize_[q] == freeSize_[q - 1])
            continue;
        ++work_;
        const ByteCount floor = best ? *best + 1 : atLeast;
        if (freeSize_[q] + Top(q + 1, k - 1) < floor)
            break; // later items are smaller, and so are their best partners
        const ByteCount rest = floor > freeSize_[q] ? floor - freeSize_[q] : 0;
        const auto tail = q >= partnersTabled
                              ? sums_.MaxWithin(q + 1, k - 1, rest, room - freeSize_[q])
                              : MaxAbove(q + 1, k - 1, room - freeSize_[q], rest);
        if (aborted_)
            return room;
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
    gaps_.Clear();
    maxima_.Clear();
    empty_.Clear();
    sums_.Reset(freeSize_);
    work_ = 0;
    step_.Reset(freeSize_);
}

Search::Outcome Search::Evaluate(std::size_t length, std::size_t lastPosition, ByteCount sum)
{
    if (sum > st_.Best.Sum) {
        candidate_.resize(length);
        for (std::size_t d = 0; d + 1 < length; ++d)
            candidate_[d] = freeIndex_[stack_[d].Position];
        candidate_[length - 1] = freeIndex_[lastPosition];
        CompleteCombination(sum);
    }
    return AfterEvaluation();
}

// One pass: every combination of `length` free items in lexicographic order,
// with the largest fitting item at the last position. Frames hold the
// positions before the last; the last one is found by binary search.
Search::Outcome Search::Pass(std::size_t length)
{
    if (length == 1)
        return m_ == 0 ? Outcome::None : Evaluate(1, 0, freeSize_[0]);

    // Positions at depth d need length - d - 1 more items after them that fit;
    // the smallest ones are the cheapest such completion.
    auto openFrame = [&](std::size_t depth, std::size_t from, ByteCount sum, ByteCount ceiling) {
        const std::size_t after = length - depth - 1;
        const ByteCount need = Bottom(after);
        std::size_t first = m_;
        if (sum <= g_ && need <= g_ - sum)
            first = std::max(from, FirstFittingFree(from, g_ - sum - need));
        stack_.push_back(Frame{first, first, m_ - length + depth, sum, ceiling});
    };

    stack_.clear();
    openFrame(0, 0, 0, Reach(0, length, g_));
    while (!stack_.empty()) {
        const std::size_t depth = stack_.size() - 1;
        Frame& frame = stack_.back();
        const std::size_t after = length - depth - 1;
        bool descended = false;
        while (frame.Position <= frame.Last) {
            const std::size_t q = frame.Position;
            const ByteCount sum = frame.Sum + freeSize_[q];
            const bool prune = !TimeUp();
            // An item as large as the one before it at this depth: its subtree
            // holds only totals that the one before already gave, none above
            // Best once that one is done.
            if (prune && q > frame.First && freeSize_[q] == freeSize_[q - 1]) {
                ++frame.Position;
                continue;
            }
            // Best already holds this frame's largest total: the rest of it
            // can only tie.
            if (prune && st_.Best.Sum >= frame.Ceiling) {
                frame.Position = frame.Last + 1;
                break;
            }
            // Nothing in this or any later subtree can pass Best: later
            // positions hold smaller items and smaller tops.
            if (prune && sum + Top(q + 1, after) <= st_.Best.Sum) {
                frame.Position = frame.Last + 1;
                break;
            }
            if (after == 1) {
                const std::size_t last = std::max(q + 1, FirstFittingFree(q + 1, g_ - sum));
                if (last < m_) {
                    const Outcome outcome = Evaluate(length, last, sum + freeSize_[last]);
                    if (outcome != Outcome::None)
                        return outcome;
                }
                ++frame.Position;
                continue;
            }
            const ByteCount atLeast = st_.Best.Sum + 1 > sum ? st_.Best.Sum + 1 - sum : 0;
            ByteCount ceiling = frame.Ceiling;
            if (prune && after <= ExactDepth) {
                const auto best = MaxAbove(q + 1, after, g_ - sum, atLeast);
                if (aborted_)
                    return Outcome::Stopped;
                if (!best) {
                    ++frame.Position;
                    continue;
                }
                ceiling = sum + *best;
            } else if (prune) {
                // Too deep for MaxAbove: the common step and the largest
                // items still bound the subtree, as they do at every depth.
                const ByteCount reach = Reach(q + 1, after, g_ - sum);
                if (reach < atLeast || reach < Bottom(after) ||
                    gaps_.Covers(q + 1, after, atLeast, g_ - sum)) {
                    ++frame.Position;
                    continue;
                }
                ceiling = std::min(ceiling, sum + reach);
            }
            openFrame(depth + 1, q + 1, sum, ceiling);
            descended = true;
            break;
        }
        if (descended)
            continue;

        // This depth is exhausted: its subtree holds no sum above Best, which
        // the memo keeps for the parent's next visit of the same suffix.
        stack_.pop_back();
        if (stack_.empty())
            break;
        Frame& parent = stack_.back();
        const std::size_t q = parent.Position;
        const ByteCount sum = parent.Sum + freeSize_[q];
        gaps_.Add(q + 1, after + 1, st_.Best.Sum + 1 > sum ? st_.Best.Sum + 1 - sum : 0, g_ - sum,
                  true);
        ++parent.Position;
        if (Stopped())
            return Outcome::Stopped;
    }
    return Outcome::None;
}

void Search::Run()
{
    st_.Tree.Reset();
    st_.RootNode = 0;
    st_.Best.Sum = 0;
    for (std::size_t cycle = 0;; ++cycle) {
        if (st_.Hooks)
            st_.Hooks->CycleStarted(st_.Flags, cycle);
        groupFound_ = false;
        ItemIndex minFiles = 0, maxFiles = 0;
        ByteCount firstFitSum = 0;
        CountPassRange(minFiles, maxFiles, firstFitSum);
        if (maxFiles == 0)
            return;

        // The first combination evaluated is the first fit itself; when it is
        // accepted, the cycle needs nothing else.
        if (firstFitSum > st_.Best.Sum && firstFitSum >= st_.LowerBound) {
            CompleteCombination(firstFitSum);
            if (AfterEvaluation() == Outcome::Stopped)
                return;
            continue;
        }

        CollectFree();
        for (std::size_t length = minFiles; length <= maxFiles; ++length) {
            const Outcome outcome = Pass(length);
            if (outcome == Outcome::Stopped)
                return;
            if (outcome == Outcome::Committed)
                break;
        }
        if (groupFound_)
            continue;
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
