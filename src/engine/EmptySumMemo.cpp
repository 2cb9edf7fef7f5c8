#include "EmptySumMemo.h"

#include <algorithm>

namespace sortiva {

void EmptySumMemo::Clear()
{
    ranges_.clear();
    stored_ = 0;
}

bool EmptySumMemo::Covers(std::size_t p, std::size_t k, ByteCount lo, ByteCount hi) const
{
    const auto found = ranges_.find(Key(p, k));
    if (found == ranges_.end())
        return false;
    const std::vector<Range>& list = found->second;
    // The last range starting at or before lo is the only one that can hold it.
    auto it = std::upper_bound(list.begin(), list.end(), lo,
                               [](ByteCount value, const Range& r) { return value < r.Lo; });
    if (it == list.begin())
        return false;
    --it;
    return it->Hi >= hi;
}

void EmptySumMemo::Record(std::size_t p, std::size_t k, ByteCount lo, ByteCount hi)
{
    if (lo > hi)
        return;
    if (stored_ >= Limit)
        Clear();
    std::vector<Range>& list = ranges_[Key(p, k)];
    // First range that ends at or after lo - 1 (touching ranges merge too).
    auto first = std::lower_bound(list.begin(), list.end(), lo, [](const Range& r, ByteCount v) {
        return r.Hi < v && r.Hi + 1 < v;
    });
    auto last = first;
    while (last != list.end() && (last->Lo <= hi || last->Lo - 1 <= hi)) {
        lo = std::min(lo, last->Lo);
        hi = std::max(hi, last->Hi);
        ++last;
    }
    const std::size_t merged = static_cast<std::size_t>(last - first);
    if (merged == 0) {
        list.insert(first, Range{lo, hi});
        ++stored_;
    } else {
        *first = Range{lo, hi};
        list.erase(first + 1, last);
        stored_ -= merged - 1;
    }
}

} // namespace sortiva
