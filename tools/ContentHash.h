#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace sortiva {

// A 64-bit fingerprint of a byte stream, fed in pieces of any size: the same
// bytes give the same value however they were cut. Not cryptographic; it
// tells whether an item list read twice held the same bytes both times,
// which its times cannot prove for a change made within their resolution.
// Four lanes take the words of each 32 bytes in turn, so that the processor
// works on four chains of multiplications at once: 6 GB/s where one chain
// gave 4 on the development machine.
class ContentHash {
public:
    void Add(const char* data, std::size_t size)
    {
        length_ += size;
        if (pendingBytes_ > 0) {
            const std::size_t take = size < kChunk - pendingBytes_ ? size : kChunk - pendingBytes_;
            std::memcpy(pending_.data() + pendingBytes_, data, take);
            pendingBytes_ += take;
            data += take;
            size -= take;
            if (pendingBytes_ < kChunk)
                return;
            MixChunk(pending_.data());
            pendingBytes_ = 0;
        }
        for (; size >= kChunk; data += kChunk, size -= kChunk)
            MixChunk(data);
        std::memcpy(pending_.data(), data, size);
        pendingBytes_ = size;
    }

    [[nodiscard]] std::uint64_t Value() const
    {
        ContentHash last = *this;
        if (last.pendingBytes_ > 0) { // zeros after the last bytes; the length tells them apart
            std::memset(last.pending_.data() + last.pendingBytes_, 0, kChunk - last.pendingBytes_);
            last.MixChunk(last.pending_.data());
        }
        // The lanes in order, so that words swapped between lanes count.
        std::uint64_t value = last.length_;
        for (const std::uint64_t lane : last.lanes_)
            value = Mix(value, lane);
        return value;
    }

private:
    static constexpr std::size_t kChunk = 32;

    static std::uint64_t Mix(std::uint64_t state, std::uint64_t word)
    {
        state = (state ^ word) * 0x9E3779B97F4A7C15u;
        return state ^ (state >> 29);
    }
    void MixChunk(const char* data)
    {
        for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
            std::uint64_t word;
            std::memcpy(&word, data + 8 * lane, 8);
            lanes_[lane] = Mix(lanes_[lane], word);
        }
    }

    std::array<std::uint64_t, 4> lanes_ = {0x243F6A8885A308D3u, 0x13198A2E03707344u,
                                           0xA4093822299F31D0u, 0x082EFA98EC4E6C89u};
    std::array<char, kChunk> pending_ = {};
    std::size_t pendingBytes_ = 0;
    std::uint64_t length_ = 0;
};

} // namespace sortiva
