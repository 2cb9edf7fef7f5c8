#pragma once

#include <cstdint>

namespace sortiva {

// Sizes and totals are 64-bit: a DVD image, a Blu-ray group or a folder of
// videos easily passes 4 GiB, and a wrapped total would silently overfill a disc.
using ByteCount = std::uint64_t;

// Item indices, counts and group numbers. 32 bits lift the old 65535-item cap
// while keeping the search's per-item arrays small.
using ItemIndex = std::uint32_t;

} // namespace sortiva
