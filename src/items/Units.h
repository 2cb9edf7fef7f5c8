#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sortiva {

// The four units of every unit list, in list order; a unit travels as its index.
inline constexpr std::array<std::string_view, 4> UnitNames{"bytes", "Kb", "Mb", "Gb"};

// Multiplier of a unit index: 1, 1024, 1048576, 1073741824; 0 for any other
// index (-1 is a list without selection), so a size computed with it is 0.
[[nodiscard]] std::int64_t UnitFactor(int index);

// Index of a unit given by its text ("bytes", "Kb", "Mb", "Gb"; case-insensitive),
// or nothing when there is no such unit.
[[nodiscard]] std::optional<int> UnitIndex(std::string_view text);

} // namespace sortiva
