#pragma once

#include "ByteCount.h"

#include <cstdint>
#include <vector>

namespace sortiva {

// Ranges of byte counts remembered per (position, item count) pair, for the
// bounds of the combination search: the search asks thousands of times per
// cycle, so the table is flat. Open addressing on the pair, each slot owning
// a list of disjoint ranges sorted by their start, so that a question is a
// binary search however many ranges a pair has gathered; Clear() is a
// generation bump, not a sweep, and the lists keep their memory for reuse.
// Memory is bounded: at the limit everything is forgotten, which costs time,
// never correctness.
class RangeMemo {
public:
    struct Range {
        ByteCount Lo;
        ByteCount Hi;
    };

    void Clear();
    [[nodiscard]] bool Empty() const { return ranges_ == 0; }
    // A range holding x, or nullptr.
    [[nodiscard]] const Range* Containing(std::size_t p, std::size_t k, ByteCount x) const;
    // Whether one range holds all of [lo, hi].
    [[nodiscard]] bool Covers(std::size_t p, std::size_t k, ByteCount lo, ByteCount hi) const;
    // Adds [lo, hi]. With merge, overlapping and touching ranges become one;
    // without, a range with the same Lo grows, and a range that overlaps
    // another is not kept (the search's exact maxima never do).
    void Add(std::size_t p, std::size_t k, ByteCount lo, ByteCount hi, bool merge);

private:
    struct Slot {
        std::uint64_t Key = 0;
        std::uint32_t Generation = 0; // the slot is empty unless this is current
        std::uint32_t List = 0;       // index into lists_
    };
    static std::uint64_t Key(std::size_t p, std::size_t k) { return (std::uint64_t{p} << 32) | k; }
    [[nodiscard]] std::size_t Probe(std::uint64_t key) const;
    [[nodiscard]] const std::vector<Range>* Find(std::size_t p, std::size_t k) const;
    void Grow();

    std::vector<Slot> slots_;               // 1024 from the first Add on: most searches never add
    std::vector<std::vector<Range>> lists_; // the first used_ belong to current slots
    std::size_t used_ = 0;
    std::size_t ranges_ = 0;
    std::uint32_t generation_ = 1;
    static constexpr std::size_t Limit = 1u << 19; // ranges: about 8 MB at most per memo
};

} // namespace sortiva
