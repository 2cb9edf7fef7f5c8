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
    widestStep_ = 0;
    widestResidue_.clear();
    for (auto it = steps_.rbegin(); it != steps_.rend() && widestStep_ < 2; ++it)
        widestStep_ = *it;
    if (widestStep_ >= 2) {
        widestResidue_.assign(count_ + 1, 0);
        const ByteCount addend = smallest_ % widestStep_;
        for (std::size_t k = 1; k <= count_; ++k)
            widestResidue_[k] = AddMod(widestResidue_[k - 1], addend, widestStep_);
    }
    FindGrid(descending);
}

// Grids with sizes off them, found in time linear in the list and mostly
// without a gcd per size (this runs once for every cycle that needs the
// bounded search): the step of all sizes but one, where a running gcd from
// the front and the steps seen from the end can still beat the best grid so
// far; and the largest power of two on whose residue all but three sizes
// stand, seen from each of the four smallest sizes (one of them is on the
// grid) as the fourth fewest trailing zero bits of the differences to it.
// With no size off the grid, the steps seen from the end already say all
// the grid could, and no grid is kept.
void CommonStep::FindGrid(const std::vector<ByteCount>& descending)
{
    grid_ = false;
    gridStep_ = 0;
    offGrid_.clear();
    offSize_.clear();
    const std::size_t m = descending.size();
    if (m < 3 || m > MaxGridList)
        return;

    // A grid of a few sizes among as many others says next to nothing.
    const auto viable = [m](std::size_t off) { return m - off >= 2 && m - off > off; };
    ByteCount bestStep = StepFrom(0);
    std::vector<std::size_t> bestOff;
    // All but size j: the sizes before it, the sizes after it and the
    // difference across it. Every later gcd from the front divides this one.
    ByteCount front = 0; // over the differences among sizes 0 .. j - 1
    for (std::size_t j = 0; j < m; ++j) {
        if (j >= 2)
            front = std::gcd(front, descending[j - 2] - descending[j - 1]);
        if (front != 0 && !Stronger(front, 1, bestStep, bestOff.size()))
            break;
        const ByteCount back = j + 1 < m ? StepFrom(j + 1) : 0;
        if (back != 0 && !Stronger(back, 1, bestStep, bestOff.size()))
            continue;
        ByteCount without = std::gcd(front, back);
        if (j > 0 && j + 1 < m)
            without = std::gcd(without, descending[j - 1] - descending[j + 1]);
        if (Stronger(without, 1, bestStep, bestOff.size())) {
            bestStep = without;
            bestOff.assign(1, j);
        }
    }

    // The four fewest trailing zeros of the differences to each reference,
    // with the positions that have them, in one pass.
    const std::size_t firstReference = m > 4 ? m - 4 : 0;
    struct Fewest {
        int Zeros[4] = {64, 64, 64, 64};
        std::size_t At[4] = {0, 0, 0, 0};
    } fewest[4];
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t r = 0; firstReference + r < m; ++r) {
            const ByteCount a = descending[i], b = descending[firstReference + r];
            const ByteCount d = a > b ? a - b : b - a;
            int zeros = d == 0 ? 64 : std::countr_zero(d);
            Fewest& f = fewest[r];
            if (zeros >= f.Zeros[3])
                continue;
            std::size_t at = i;
            for (int k = 0; k < 4; ++k)
                if (zeros < f.Zeros[k]) {
                    std::swap(zeros, f.Zeros[k]);
                    std::swap(at, f.At[k]);
                }
        }
    }
    for (std::size_t r = 0; firstReference + r < m; ++r) {
        // Sizes with fewer zeros than the fourth fewest leave the grid.
        const Fewest& f = fewest[r];
        const int bits = f.Zeros[3];
        const ByteCount step = bits >= 64 ? 0 : ByteCount{1} << bits;
        std::vector<std::size_t> off;
        for (int k = 0; k < 3; ++k)
            if (f.Zeros[k] < bits)
                off.push_back(f.At[k]);
        std::sort(off.begin(), off.end());
        if (!off.empty() && viable(off.size()) &&
            Stronger(step, off.size(), bestStep, bestOff.size())) {
            bestStep = step;
            bestOff = std::move(off);
        }
    }

    if (bestOff.empty() || bestStep == 1)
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
    const ByteCount step = StepFrom(p);
    if (step < 2)
        return room; // 1: every total; 0: equal sizes, which Top and Bottom bound exactly
    // k * smallest modulo step: kept for the step of the longest suffix,
    // else by doubling, since the product may not fit.
    ByteCount residue = 0;
    if (step == widestStep_ && k < widestResidue_.size()) {
        residue = widestResidue_[k];
    } else {
        ByteCount addend = smallest_ % step;
        for (std::size_t times = k; times > 0; times >>= 1) {
            if (times & 1)
                residue = AddMod(residue, addend, step);
            addend = AddMod(addend, addend, step);
        }
    }
    // Blocks and sectors are powers of two: no division for them.
    const ByteCount left = (step & (step - 1)) == 0 ? room & (step - 1) : room % step;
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

} // namespace sortiva
