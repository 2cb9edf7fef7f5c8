#include "RangeMemo.h"

#include <algorithm>

namespace sortiva {

void RangeMemo::Clear()
{
    pool_.clear();
    used_ = 0;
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

std::int32_t RangeMemo::Head(std::size_t p, std::size_t k) const
{
    if (pool_.empty())
        return -1;
    const Slot& slot = slots_[Probe(Key(p, k))];
    return slot.Generation == generation_ ? slot.Head : -1;
}

const RangeMemo::Range* RangeMemo::Containing(std::size_t p, std::size_t k, ByteCount x) const
{
    for (std::int32_t n = Head(p, k); n >= 0; n = pool_[static_cast<std::size_t>(n)].Next) {
        const Range& r = pool_[static_cast<std::size_t>(n)].Value;
        if (r.Lo <= x && x <= r.Hi)
            return &r;
    }
    return nullptr;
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
    if (pool_.size() >= Limit)
        Clear();
    if (slots_.empty())
        slots_.resize(1024);
    if ((used_ + 1) * 2 > slots_.size())
        Grow();
    const std::uint64_t key = Key(p, k);
    Slot& slot = slots_[Probe(key)];
    if (slot.Generation != generation_) {
        slot = Slot{key, generation_, -1};
        ++used_;
    }
    // Absorb every range the new one meets, unlinking them from the list.
    std::int32_t* link = &slot.Head;
    while (*link >= 0) {
        Node& node = pool_[static_cast<std::size_t>(*link)];
        Range& r = node.Value;
        const bool meets =
            merge ? (r.Lo <= hi || r.Lo - 1 <= hi) && (lo <= r.Hi || lo - 1 <= r.Hi) : r.Lo == lo;
        if (meets) {
            lo = std::min(lo, r.Lo);
            hi = std::max(hi, r.Hi);
            *link = node.Next;
            continue;
        }
        link = &node.Next;
    }
    pool_.push_back(Node{Range{lo, hi}, slot.Head});
    slot.Head = static_cast<std::int32_t>(pool_.size() - 1);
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
