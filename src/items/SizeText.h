#pragma once

#include "ByteCount.h"

#include <string>

namespace sortiva {

// Display text of a byte count: "0 Kb", "512", "976 Kb", "1.3 Mb", "4.0 Gb".
// The thresholds are decimal (10^6, 10^9), the divisors binary (2^20, 2^30);
// tenths are rounded half away from zero on the exact value. decimalSeparator
// is the locale's mark, the same one ParseDecimal accepts.
[[nodiscard]] std::string SizeToText(ByteCount size, char decimalSeparator = '.');

} // namespace sortiva
