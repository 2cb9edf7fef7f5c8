#pragma once

#include "ByteCount.h"

#include <cstdint>
#include <vector>

namespace sortiva {

// Ranges of byte counts remembered per (position, item count) pair, for the
// bounds of the combination search: the search asks thousands of times per
// cycle, so the table is flat. Open addressing on the pair, each slot heading
// a list of ranges in one pool; Clear() is a generation bump, not a sweep.
// Memory is bounded: at the limit everything is forgotten, which costs time,
// never correctness.
class RangeMemo {
public:
    struct Range {
        ByteCount Lo;
        ByteCount Hi;
    };

    void Clear();
    [[nodiscard]] bool Empty() const { return pool_.empty(); }
    // A range holding x, or nullptr.
    [[nodiscard]] const Range* Containing(std::size_t p, std::size_t k, ByteCount x) const;
    // Whether one range holds all of [lo, hi].
    [[nodiscard]] bool Covers(std::size_t p, std::size_t k, ByteCount lo, ByteCount hi) const;
    // Adds [lo, hi]. With merge, overlapping and touching ranges become one;
    // without, only a range with the same Lo grows.
    void Add(std::size_t p, std::size_t k, ByteCount lo, ByteCount hi, bool merge);

private:
    struct Slot {
        std::uint64_t Key = 0;
        std::uint32_t Generation = 0; // the slot is empty unless this is current
        std::int32_t Head = -1;
    };
    struct Node {
        Range Value;
        std::int32_t Next;
    };
    static std::uint64_t Key(std::size_t p, std::size_t k) { return (std::uint64_t{p} << 32) | k; }
    [[nodiscard]] std::size_t Probe(std::uint64_t key) const;
    [[nodiscard]] std::int32_t Head(std::size_t p, std::size_t k) const;
    void Grow();

    std::vector<Slot> slots_; // 1024 from the first Add on: most searches never add
    std::vector<Node> pool_;
    std::size_t used_ = 0;
    std::uint32_t generation_ = 1;
    static constexpr std::size_t Limit = 1u << 19; // ranges: 12 MB at most per memo
};

} // namespace sortiva
