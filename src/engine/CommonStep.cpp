#include "CommonStep.h"

#include <numeric>

namespace sortiva {

void CommonStep::Reset(const std::vector<ByteCount>& descending)
{
    count_ = descending.size();
    smallest_ = count_ == 0 ? 0 : descending.back();
    steps_.clear();
    for (ByteCount step = 0; steps_.size() < count_ && step != 1;) {
        step = std::gcd(step, descending[count_ - 1 - steps_.size()] - smallest_);
        steps_.push_back(step);
    }
}

ByteCount CommonStep::Reachable(std::size_t p, std::size_t k, ByteCount room) const
{
    const std::size_t fromEnd = count_ - 1 - p;
    const ByteCount step = fromEnd < steps_.size() ? steps_[fromEnd] : 1;
    if (step < 2)
        return room; // 1: every total; 0: equal sizes, which Top and Bottom bound exactly
    // k * smallest modulo step, by doubling: the product may not fit.
    const auto addMod = [step](ByteCount a, ByteCount b) {
        return a >= step - b ? a - (step - b) : a + b;
    };
    ByteCount residue = 0;
    ByteCount addend = smallest_ % step;
    for (std::size_t times = k; times > 0; times >>= 1) {
        if (times & 1)
            residue = addMod(residue, addend);
        addend = addMod(addend, addend);
    }
    const ByteCount left = room % step;
    const ByteCount over = left >= residue ? left - residue : left + (step - residue);
    return over <= room ? room - over : 0;
}

} // namespace sortiva
