#pragma once

#include <cstdint>
#include <cstring>

namespace sortiva {

// A 64-bit fingerprint of a byte stream, fed in pieces of any size: the same
// bytes give the same value however they were cut. Not cryptographic; it
// tells whether an item list read twice held the same bytes both times,
// which its times cannot prove for a change made within their resolution.
// About 2 GB/s.
class ContentHash {
public:
    void Add(const char* data, std::size_t size)
    {
        length_ += size;
        if (pendingBytes_ > 0) {
            while (pendingBytes_ < 8 && size > 0) {
                pending_ |= std::uint64_t{static_cast<unsigned char>(*data++)}
                            << (8 * pendingBytes_++);
                --size;
            }
            if (pendingBytes_ < 8)
                return;
            Mix(pending_);
            pending_ = 0;
            pendingBytes_ = 0;
        }
        for (; size >= 8; data += 8, size -= 8) {
            std::uint64_t word;
            std::memcpy(&word, data, 8);
            Mix(word);
        }
        while (size > 0) {
            pending_ |= std::uint64_t{static_cast<unsigned char>(*data++)} << (8 * pendingBytes_++);
            --size;
        }
    }

    [[nodiscard]] std::uint64_t Value() const
    {
        ContentHash last = *this;
        last.Mix(pending_);
        last.Mix(length_);
        return last.state_;
    }

private:
    void Mix(std::uint64_t word)
    {
        state_ = (state_ ^ word) * 0x9E3779B97F4A7C15u;
        state_ ^= state_ >> 29;
    }

    std::uint64_t state_ = 0x243F6A8885A308D3u;
    std::uint64_t pending_ = 0;
    unsigned pendingBytes_ = 0;
    std::uint64_t length_ = 0;
};

} // namespace sortiva
