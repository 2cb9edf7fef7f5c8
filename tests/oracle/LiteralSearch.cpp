#include "LiteralSearch.h"

#include "CombinationSearch.h"

#include <cstdint>
#include <utility>

namespace sortiva::reference {

namespace {

class Literal {
public:
    Literal(RunState& state, std::uint64_t steps)
        : st(state), n(state.ItemCount), stepsLeft(steps == 0 ? ~std::uint64_t{0} : steps)
    {
    }
    [[nodiscard]] bool GaveUp() const { return gaveUp; }

    void FormGroups()
    {
        st.Tree.Reset();
        st.RootNode = 0;
        st.Best.Sum = 0;
        for (std::size_t cycle = 0;; ++cycle) {
            if (st.Hooks)
                st.Hooks->CycleStarted(st.Flags, cycle);
            bool committed = false;

            Tally = 0;
            std::int64_t count = 0;
            for (std::int64_t i = 0; i < n; ++i)
                if (Free(i) && Size(i) + Tally <= st.GroupSize) {
                    ++count;
                    Tally += Size(i);
                }
            MinFiles = count < 1 ? 1 : count;
            Tally = 0;
            count = 0;
            for (std::int64_t i = n - 1; i >= 0; --i)
                if (Free(i) && Size(i) + Tally <= st.GroupSize) {
                    ++count;
                    Tally += Size(i);
                }
            MaxFiles = count;

            for (ComboLength = MinFiles; ComboLength <= MaxFiles; ++ComboLength) {
                Candidate.assign(static_cast<std::size_t>(ComboLength), 0);
                for (Cursor = 0; Cursor <= n - ComboLength;) {
                    GroupFound = false;
                    std::int64_t index = Cursor;
                    SearchCombinations(0, index, 0);
                    if (st.Flags.StopRequested)
                        return;
                    if (GroupFound)
                        break;
                    Cursor = index + 1;
                }
                Candidate.clear();
                if (GroupFound) {
                    committed = true;
                    break;
                }
            }
            if (committed)
                continue;
            if (st.Best.Sum > 0) {
                Commit();
                continue;
            }
            return;
        }
    }

private:
    bool Free(std::int64_t i) const { return st.Items[static_cast<std::size_t>(i)].Group == 0; }
    ByteCount Size(std::int64_t i) const { return st.Items[static_cast<std::size_t>(i)].Size; }

    void SearchCombinations(std::int64_t depth, std::int64_t& index, ByteCount sum)
    {
        const std::int64_t bound = n - ComboLength + depth;
        const std::int64_t from = index;
        while (index <= bound && !(Free(index) && Size(index) + sum <= st.GroupSize))
            ++index;
        if (!Spend(1 + static_cast<std::uint64_t>(index - from)))
            return;
        if (index > bound)
            return;
        Candidate[static_cast<std::size_t>(depth)] = static_cast<ItemIndex>(index);
        if (depth < ComboLength - 1) {
            std::int64_t next = index + 1;
            while (next <= bound + 1) {
                SearchCombinations(depth + 1, next, sum + Size(index));
                if (GroupFound || st.Flags.StopRequested)
                    return;
                next = next + 1;
            }
            return;
        }
        const ByteCount s = Size(index) + sum;
        if (s > st.Best.Sum)
            CompleteCombination(s);
        index = n;
        if (st.Flags.TimeUp && !GroupFound) {
            if (st.Best.Sum > 0)
                Commit();
            else
                st.Flags.StopRequested = true;
        }
    }

    void CompleteCombination(ByteCount s)
    {
        Combination& best = st.Best;
        best.Count = static_cast<ItemIndex>(ComboLength);
        best.Sum = s;
        best.Indices = Candidate;
        if (st.Hooks)
            st.Hooks->BestReplaced(st.Flags, s);
        if (s < st.LowerBound)
            return;
        for (std::int64_t i = n - 1; i >= 0; --i) {
            if (!Free(i) || InCombination(i))
                continue;
            if (best.Sum + Size(i) < st.GroupSize) {
                best.Indices.push_back(static_cast<ItemIndex>(i));
                ++best.Count;
                best.Sum += Size(i);
            } else {
                break;
            }
        }
        Commit();
    }

    // Counts the calls and the entries stepped over; past the cap, the
    // search ends as on a stop request.
    bool Spend(std::uint64_t steps)
    {
        if (steps < stepsLeft) {
            stepsLeft -= steps;
            return true;
        }
        stepsLeft = 0;
        gaveUp = true;
        st.Flags.StopRequested = true;
        return false;
    }

    bool InCombination(std::int64_t i) const
    {
        for (ItemIndex k = 0; k < st.Best.Count; ++k)
            if (st.Best.Indices[k] == i)
                return true;
        return false;
    }

    void Commit()
    {
        CommitGroup(st);
        GroupFound = true;
    }

    RunState& st;
    const std::int64_t n;
    std::vector<ItemIndex> Candidate;
    std::int64_t ComboLength = 0, MinFiles = 0, MaxFiles = 0, Cursor = 0;
    bool GroupFound = false;
    ByteCount Tally = 0;
    std::uint64_t stepsLeft;
    bool gaveUp = false;
};

} // namespace

void LiteralFormGroups(RunState& state)
{
    Literal(state, 0).FormGroups();
}

bool LiteralFormGroupsWithin(RunState& state, std::uint64_t steps)
{
    Literal literal(state, steps);
    literal.FormGroups();
    return !literal.GaveUp();
}

void LiteralSortBySize(ItemTable& items)
{
    const std::size_t count = items.size();
    for (std::size_t i = 0; i + 1 < count; ++i)
        for (std::size_t j = i + 1; j < count; ++j)
            if (items[i].Size < items[j].Size)
                std::swap(items[i], items[j]);
}

} // namespace sortiva::reference
