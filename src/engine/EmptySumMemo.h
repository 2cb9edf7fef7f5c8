#pragma once

#include "ByteCount.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace sortiva {

// What a search has proved about sums of k free items chosen from position p
// on: ranges [lo, hi] that no such choice adds up to. Valid while the set of
// free items stays the same (one cycle of the search). Adjacent and
// overlapping ranges merge, so knowledge grows into wide ranges. Memory is
// bounded: when the limit is reached everything is forgotten, which costs
// time, never correctness.
class EmptySumMemo {
public:
    void Clear();
    [[nodiscard]] bool Covers(std::size_t p, std::size_t k, ByteCount lo, ByteCount hi) const;
    void Record(std::size_t p, std::size_t k, ByteCount lo, ByteCount hi);

private:
    struct Range {
        ByteCount Lo;
        ByteCount Hi;
    };
    static std::uint64_t Key(std::size_t p, std::size_t k) { return (std::uint64_t{p} << 32) | k; }

    std::unordered_map<std::uint64_t, std::vector<Range>> ranges_;
    std::size_t stored_ = 0;
    static constexpr std::size_t Limit = 1u << 20;
};

} // namespace sortiva
