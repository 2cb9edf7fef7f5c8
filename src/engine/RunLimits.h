#pragma once

#include "ByteCount.h"
#include "RunSettings.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace sortiva {

// A setting that reads as a number but cannot be used (a negative group size).
class SettingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// G: the group-size text times the unit factor, truncated toward zero. Empty
// text or no unit gives 0. Throws ConversionError when the text is not a
// number and SettingError when the value is negative or beyond 64 bits.
[[nodiscard]] ByteCount ComputeGroupSize(const RunSettings& settings);

// G - T. A tolerance that does not read, is negative or exceeds G means no
// tolerance at all (LowerBound = G), never a LowerBound of 0.
[[nodiscard]] ByteCount ComputeLowerBound(const RunSettings& settings, ByteCount groupSize);

// F; 0 = no merging (also when the text does not read or the value is
// negative). It may exceed G; a value beyond 64 bits is taken as the largest.
[[nodiscard]] ByteCount ComputeMergeLimit(const RunSettings& settings, ByteCount groupSize);

// The time limit in whole minutes; empty text is 0. Nothing when the text is
// not a whole number from 0 to 4294967295.
[[nodiscard]] std::optional<std::uint32_t> ParseMinutes(std::string_view text);

} // namespace sortiva
