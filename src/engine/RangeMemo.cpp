#include "RangeMemo.h"

#include <algorithm>

namespace sortiva {

void RangeMemo::Clear()
{
    used_ = 0;
    ranges_ = 0;
    if (++generation_ == 0) { // wrapped: old stamps could look current
        for (Slot& slot : slots_)
            slot.Generation = 0;
        generation_ = 1;
    }
}

// The slot holding key, or the empty slot where it belongs.
std::size_t RangeMemo::Probe(std::uint64_t key) const
{
    const std::size_t mask = slots_.size() - 1;
    // The high half of the product: it depends on every bit of the key, where
    // lower bits would see almost nothing of the position in its upper half.
    std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (slots_[i].Generation == generation_ && slots_[i].Key != key)
        i = (i + 1) & mask;
    return i;
}

const std::vector<RangeMemo::Range>* RangeMemo::Find(std::size_t p, std::size_t k) const
{
    if (ranges_ == 0)
        return nullptr;
    const Slot& slot = slots_[Probe(Key(p, k))];
    return slot.Generation == generation_ ? &lists_[slot.List] : nullptr;
}

const RangeMemo::Range* RangeMemo::Containing(std::size_t p, std::size_t k, ByteCount x) const
{
    const std::vector<Range>* list = Find(p, k);
    if (!list)
        return nullptr;
    // The last range starting at or below x is the only one that may hold it.
    auto it = std::upper_bound(list->begin(), list->end(), x,
                               [](ByteCount v, const Range& r) { return v < r.Lo; });
    if (it == list->begin())
        return nullptr;
    --it;
    return x <= it->Hi ? &*it : nullptr;
}

bool RangeMemo::Covers(std::size_t p, std::size_t k, ByteCount lo, ByteCount hi) const
{
    const Range* r = Containing(p, k, lo);
    return r && hi <= r->Hi;
}

void RangeMemo::Add(std::size_t p, std::size_t k, ByteCount lo, ByteCount hi, bool merge)
{
    if (lo > hi)
        return;
    if (ranges_ >= Limit)
        Clear();
    if (slots_.empty())
        slots_.resize(1024);
    if ((used_ + 1) * 2 > slots_.size())
        Grow();
    const std::uint64_t key = Key(p, k);
    Slot& slot = slots_[Probe(key)];
    if (slot.Generation != generation_) {
        if (used_ == lists_.size())
            lists_.emplace_back();
        lists_[used_].clear();
        slot = Slot{key, generation_, static_cast<std::uint32_t>(used_)};
        ++used_;
    }
    std::vector<Range>& list = lists_[slot.List];
    // The ranges are disjoint and sorted: those that end before lo (less one
    // when merging, so that touching ones join) come first, then those that
    // meet [lo, hi], then those that start after hi (plus one).
    const auto first = std::partition_point(list.begin(), list.end(), [&](const Range& r) {
        return merge ? r.Hi < lo && r.Hi + 1 < lo : r.Hi < lo;
    });
    const auto last = std::partition_point(first, list.end(), [&](const Range& r) {
        return merge ? r.Lo <= hi || r.Lo - 1 <= hi : r.Lo <= hi;
    });
    if (!merge) {
        // Only the same start grows; any other overlap keeps what is there.
        if (first == last) {
            list.insert(first, Range{lo, hi});
            ++ranges_;
        } else if (last - first == 1 && first->Lo == lo) {
            first->Hi = std::max(first->Hi, hi);
        }
        return;
    }
    if (first == last) {
        list.insert(first, Range{lo, hi});
        ++ranges_;
        return;
    }
    first->Lo = std::min(first->Lo, lo);
    first->Hi = std::max(std::prev(last)->Hi, hi);
    ranges_ -= static_cast<std::size_t>(last - first) - 1;
    list.erase(std::next(first), last);
}

void RangeMemo::Grow()
{
    std::vector<Slot> previous(slots_.size() * 2);
    previous.swap(slots_);
    for (const Slot& slot : previous)
        if (slot.Generation == generation_)
            slots_[Probe(slot.Key)] = slot;
}

} // namespace sortiva
