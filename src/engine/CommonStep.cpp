#include "CommonStep.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace sortiva {

namespace {

// a + b modulo step, for a and b below it, without overflow.
ByteCount AddMod(ByteCount a, ByteCount b, ByteCount step)
{
    return a >= step - b ? a - (step - b) : a + b;
}

// The largest value at most hi that is congruent to residue modulo step
// (residue below step), when it is at least lo.
bool OnResidue(ByteCount hi, ByteCount lo, ByteCount residue, ByteCount step, ByteCount& value)
{
    const ByteCount left = hi % step;
    const ByteCount over = left >= residue ? left - residue : left + (step - residue);
    if (over > hi || hi - over < lo)
        return false;
    value = hi - over;
    return true;
}

// Which grid is strongest. Each size off the grid doubles the residues a
// total may have, as halving the step does: a grid ranks by the bits of its
// step less its sizes off it, all sizes equal (step 0) above any step, no
// grid (step 1) below every grid, and fewer sizes off break a tie.
bool Stronger(ByteCount step, std::size_t off, ByteCount thanStep, std::size_t thanOff)
{
    const auto rank = [](ByteCount s, std::size_t o) {
        if (s == 1)
            return -100;
        return (s == 0 ? 64 : static_cast<int>(std::bit_width(s))) - static_cast<int>(o);
    };
    const int a = rank(step, off), b = rank(thanStep, thanOff);
    return a != b ? a > b : off < thanOff;
}

} // namespace

void CommonStep::Reset(const std::vector<ByteCount>& descending)
{
    count_ = descending.size();
    smallest_ = count_ == 0 ? 0 : descending.back();
    steps_.clear();
    for (ByteCount step = 0; steps_.size() < count_ && step != 1;) {
        step = std::gcd(step, descending[count_ - 1 - steps_.size()] - smallest_);
        steps_.push_back(step);
    }
    FindGrid(descending);
}

// Two searches, both linear: the step of all sizes but one (a running gcd of
// neighbours' differences from either end), and the largest power of two on
// whose residue all but three sizes stand, found bit by bit from the lowest
// (half the sizes leave at the first bit of unrelated sizes, so this stops at
// once there). The grid kept is the strongest of these.
void CommonStep::FindGrid(const std::vector<ByteCount>& descending)
{
    grid_ = false;
    gridStep_ = 0;
    offGrid_.clear();
    offSize_.clear();
    const std::size_t m = descending.size();
    if (m < 2 || m > MaxGridList)
        return;

    // Neighbours' differences: d[i] = size i - size i + 1. gcd before[i]
    // is over d[0 .. i - 1], after[i] over d[i .. m - 2].
    std::vector<ByteCount> before(m, 0), after(m, 0);
    for (std::size_t i = 1; i < m; ++i)
        before[i] = std::gcd(before[i - 1], descending[i - 1] - descending[i]);
    for (std::size_t i = m - 1; i-- > 0;)
        after[i] = std::gcd(after[i + 1], descending[i] - descending[i + 1]);
    ByteCount bestStep = before[m - 1];
    std::vector<std::size_t> bestOff;
    for (std::size_t j = 0; j < m; ++j) {
        ByteCount without = 0;
        if (j == 0)
            without = after[1];
        else if (j == m - 1)
            without = before[m - 2];
        else
            without = std::gcd(std::gcd(before[j - 1], after[j + 1]),
                               descending[j - 1] - descending[j + 1]);
        if (Stronger(without, 1, bestStep, bestOff.size())) {
            bestStep = without;
            bestOff.assign(1, j);
        }
    }

    std::vector<std::size_t> members(m), zero, one, off;
    std::iota(members.begin(), members.end(), std::size_t{0});
    ByteCount residue = 0;
    // Sizes that agree on every bit up to the span of the list are equal.
    const ByteCount span = descending.front() - descending.back();
    for (unsigned bit = 0; bit < 63 && (ByteCount{1} << bit) <= span; ++bit) {
        zero.clear();
        one.clear();
        const ByteCount mask = ByteCount{1} << bit;
        for (const std::size_t i : members)
            ((descending[i] - residue) & mask ? one : zero).push_back(i);
        std::vector<std::size_t>& kept = one.size() > zero.size() ? one : zero;
        const std::vector<std::size_t>& left = one.size() > zero.size() ? zero : one;
        if (off.size() + left.size() > MaxOffGrid)
            break;
        off.insert(off.end(), left.begin(), left.end());
        if (&kept == &one)
            residue += mask;
        members.swap(kept);
    }
    if (!off.empty() && members.size() > 1) {
        ByteCount step = 0;
        for (const std::size_t i : members)
            step = std::gcd(step, descending[i] - descending[members.back()]);
        std::sort(off.begin(), off.end());
        if (Stronger(step, off.size(), bestStep, bestOff.size())) {
            bestStep = step;
            bestOff = off;
        }
    }

    // A grid of a few sizes among as many others says next to nothing.
    if (bestStep == 1 || m - bestOff.size() < 2 || m - bestOff.size() <= bestOff.size())
        return;
    KeepGrid(descending, bestStep, bestOff);
}

void CommonStep::KeepGrid(const std::vector<ByteCount>& descending, ByteCount step,
                          const std::vector<std::size_t>& offGrid)
{
    const std::size_t m = descending.size();
    grid_ = true;
    gridStep_ = step;
    offGrid_ = offGrid;
    onBefore_.assign(m + 1, 0);
    onPrefix_.assign(1, 0);
    ByteCount residue = 0;
    for (std::size_t p = 0, o = 0; p < m; ++p) {
        onBefore_[p] = onPrefix_.size() - 1;
        if (o < offGrid_.size() && offGrid_[o] == p) {
            offSize_.push_back(descending[p]);
            ++o;
            continue;
        }
        residue = step == 0 ? 0 : descending[p] % step;
        onPrefix_.push_back(onPrefix_.back() + descending[p]);
    }
    onBefore_[m] = onPrefix_.size() - 1;
    const std::size_t onCount = onPrefix_.size() - 1;
    kResidue_.assign(onCount + 1, 0);
    if (step != 0)
        for (std::size_t t = 1; t <= onCount; ++t)
            kResidue_[t] = AddMod(kResidue_[t - 1], residue, step);
}

ByteCount CommonStep::FromEnd(std::size_t p, std::size_t k, ByteCount room) const
{
    const std::size_t fromEnd = count_ - 1 - p;
    const ByteCount step = fromEnd < steps_.size() ? steps_[fromEnd] : 1;
    if (step < 2)
        return room; // 1: every total; 0: equal sizes, which Top and Bottom bound exactly
    // k * smallest modulo step, by doubling: the product may not fit.
    ByteCount residue = 0;
    ByteCount addend = smallest_ % step;
    for (std::size_t times = k; times > 0; times >>= 1) {
        if (times & 1)
            residue = AddMod(residue, addend, step);
        addend = AddMod(addend, addend, step);
    }
    const ByteCount left = room % step;
    const ByteCount over = left >= residue ? left - residue : left + (step - residue);
    return over <= room ? room - over : 0;
}

ByteCount CommonStep::OnGrid(std::size_t p, std::size_t k, ByteCount room) const
{
    const std::size_t onCount = onPrefix_.size() - 1;
    const std::size_t on = onBefore_[p];
    const std::size_t available = onCount - on;
    const auto firstOff = static_cast<std::size_t>(
        std::lower_bound(offGrid_.begin(), offGrid_.end(), p) - offGrid_.begin());
    const std::size_t offCount = offGrid_.size() - firstOff;
    bool found = false;
    ByteCount best = 0;
    for (unsigned mask = 0; mask < (1u << offCount); ++mask) {
        const auto j = static_cast<std::size_t>(std::popcount(mask));
        if (j > k || k - j > available)
            continue;
        const std::size_t t = k - j;
        ByteCount extra = 0, extraResidue = 0;
        for (std::size_t b = 0; b < offCount; ++b)
            if (mask & (1u << b)) {
                extra += offSize_[firstOff + b];
                if (gridStep_ != 0)
                    extraResidue =
                        AddMod(extraResidue, offSize_[firstOff + b] % gridStep_, gridStep_);
            }
        const ByteCount lo = onPrefix_[onCount] - onPrefix_[onCount - t] + extra;
        if (lo > room)
            continue;
        const ByteCount hi = std::min(room, onPrefix_[on + t] - onPrefix_[on] + extra);
        ByteCount value = hi;
        if (gridStep_ != 0 &&
            !OnResidue(hi, lo, AddMod(kResidue_[t], extraResidue, gridStep_), gridStep_, value))
            continue;
        if (value < lo)
            continue;
        best = std::max(best, value);
        found = true;
    }
    return found ? best : 0;
}

ByteCount CommonStep::Reachable(std::size_t p, std::size_t k, ByteCount room) const
{
    if (p >= count_)
        return 0;
    const ByteCount fromEnd = FromEnd(p, k, room);
    return grid_ ? OnGrid(p, k, fromEnd) : fromEnd;
}

} // namespace sortiva
