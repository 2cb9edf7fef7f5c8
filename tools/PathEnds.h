#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace sortiva {

// Where each path of the store ends, 4 bytes a path: the ends only grow, by
// at most 64 KiB a path, so the low 32 bits of each and the few positions
// where the high part steps up give it back exactly.
class PathEnds {
public:
    void Reserve(std::size_t count) { low_.reserve(count); }

    // `end` is at least the last one pushed.
    void PushBack(std::uint64_t end)
    {
        if (end < last_)
            throw std::logic_error("PathEnds: ends must not go down");
        while (steps_.size() < (end >> 32))
            steps_.push_back(low_.size());
        low_.push_back(static_cast<std::uint32_t>(end));
        last_ = end;
    }

    [[nodiscard]] std::uint64_t operator[](std::size_t index) const
    {
        if (steps_.empty()) // below 4 GiB of paths: always
            return low_[index];
        const auto high = static_cast<std::uint64_t>(
            std::upper_bound(steps_.begin(), steps_.end(), index) - steps_.begin());
        return high << 32 | low_[index];
    }
    [[nodiscard]] std::size_t Size() const { return low_.size(); }
    [[nodiscard]] const void* PlaceOf(std::size_t index) const { return &low_[index]; }

    void Clear()
    {
        std::vector<std::uint32_t>().swap(low_);
        std::vector<std::size_t>().swap(steps_);
        last_ = 0;
    }

private:
    std::vector<std::uint32_t> low_;
    std::vector<std::size_t> steps_; // steps_[h]: the first index whose end is at least (h+1) << 32
    std::uint64_t last_ = 0;
};

} // namespace sortiva
