#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace sortiva {

// Where each path of a store lies in its bytes, one after the other, the
// paths in blocks of kPaths by number. A block's places fill one cache line of 64 bytes: where
// the block begins (its low 32 bits), then where each of its other paths
// begins, counted from there; the next block's beginning ends its last
// path. A path's beginning, its end and its block's beginning are then read
// from one line (two for a block's last path), which counts when a writer
// reads the paths in an order of its own; 4 bytes a path, as a table of
// ends would take. The blocks' beginnings only grow, so the few blocks
// where their high part steps up give it back.
class PathBlocks {
public:
    static constexpr std::size_t kPaths = 16;

    // Where one path lies, and where its block begins.
    struct Place {
        std::uint64_t Block = 0;
        std::uint64_t Begin = 0;
        std::uint64_t End = 0;
    };

    // Room for `count` paths, none placed yet.
    void Reset(std::size_t count)
    {
        Clear();
        const std::size_t slots = (count / kPaths + 1) * kPaths;
        // One line a block: the slots start on a 64-byte boundary.
        storage_ = std::make_unique_for_overwrite<std::uint32_t[]>(slots + kPaths - 1);
        const auto address = reinterpret_cast<std::uintptr_t>(storage_.get());
        slots_ = storage_.get() + (kLine - address % kLine) % kLine / sizeof(std::uint32_t);
        slots_[0] = 0;
        capacity_ = count;
    }

    // The next path, which begins where the one before ends (the first at
    // 0), ends at `end`; a block holds less than 4 GiB.
    void PushBack(std::uint64_t end)
    {
        const std::size_t index = size_;
        if (index == capacity_ || end < last_)
            throw std::logic_error("PathBlocks: a path out of place");
        const std::size_t block = index / kPaths;
        const std::size_t at = index % kPaths;
        if (at + 1 == kPaths) {
            SetBlock(block + 1, end);
        } else {
            if (end - block_ > UINT32_MAX)
                throw std::logic_error("PathBlocks: a block of 4 GiB or more");
            slots_[block * kPaths + at + 1] = static_cast<std::uint32_t>(end - block_);
        }
        last_ = end;
        ++size_;
    }

    [[nodiscard]] Place operator[](std::size_t index) const
    {
        const std::size_t block = index / kPaths;
        const std::size_t at = index % kPaths;
        const std::uint32_t* line = slots_ + block * kPaths;
        const std::uint64_t begin = BlockBegin(block);
        return {begin, at == 0 ? begin : begin + line[at],
                at + 1 == kPaths ? BlockBegin(block + 1) : begin + line[at + 1]};
    }

    [[nodiscard]] std::size_t Size() const { return size_; }

    // The lines operator[] reads for this path.
    void Prefetch(std::size_t index) const
    {
        __builtin_prefetch(slots_ + (index - index % kPaths));
        __builtin_prefetch(slots_ + (index + 1 - (index + 1) % kPaths));
    }

    void Clear()
    {
        storage_.reset();
        slots_ = nullptr;
        std::vector<std::size_t>().swap(steps_);
        capacity_ = size_ = 0;
        block_ = last_ = 0;
    }

private:
    static constexpr std::size_t kLine = 64;
    static_assert(kPaths * sizeof(std::uint32_t) == kLine);

    void SetBlock(std::size_t block, std::uint64_t begin)
    {
        while (steps_.size() < (begin >> 32))
            steps_.push_back(block);
        slots_[block * kPaths] = static_cast<std::uint32_t>(begin);
        block_ = begin;
    }

    [[nodiscard]] std::uint64_t BlockBegin(std::size_t block) const
    {
        const std::uint32_t low = slots_[block * kPaths];
        if (steps_.empty()) // below 4 GiB of paths: always
            return low;
        const auto high = static_cast<std::uint64_t>(
            std::upper_bound(steps_.begin(), steps_.end(), block) - steps_.begin());
        return high << 32 | low;
    }

    std::unique_ptr<std::uint32_t[]> storage_;
    std::uint32_t* slots_ = nullptr; // slot 0 of each block: its beginning; slot k: path k's
    std::vector<std::size_t> steps_; // steps_[h]: the first block beginning at (h+1) << 32 or later
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::uint64_t block_ = 0; // where the block being filled begins
    std::uint64_t last_ = 0;  // where the last path ends
};

} // namespace sortiva
