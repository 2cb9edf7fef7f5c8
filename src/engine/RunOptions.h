#pragma once

#include "ByteCount.h"
#include "MediumRules.h"
#include "OptionTable.h"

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

enum class LimitMode { None, Proportional, Fixed };

// A limit beside the group size G: the tolerance T or the merge limit F.
struct SizeLimit {
    LimitMode Mode = LimitMode::None;
    // Proportional: the limit is Factor x G, truncated toward zero. Kept as
    // read, in extended precision, so that it is taken of the G the run
    // fills (on a medium, what its reserve leaves).
    long double Factor = 0;
    ByteCount Bytes = 0; // Fixed

    friend bool operator==(const SizeLimit&, const SizeLimit&) = default;
};

// What one grouping run is asked to do, in bytes and modes: each front builds
// it once from what it was given (the window from its controls when Group is
// pressed, sortiva-cli from its command line), so that no text, unit index or
// decimal mark goes further.
struct RunOptions {
    ByteCount GroupSize = 0; // G: the total each group fills
    SizeLimit Tolerance;     // T: a group reaching G - T is taken at once
    SizeLimit Merge;         // F: files below it are merged into packages
    std::uint32_t MaxMinutes = 0;
    // The time limit applies. A window asks its check box at every tick
    // instead, so that the user can change it while the run goes on.
    bool TimeLimited = false;
    // What the medium forbids besides its size; none by default.
    MediumRules Medium;
};

// G - T. A tolerance that is negative or exceeds G means no tolerance at all
// (LowerBound = G), never a LowerBound of 0.
[[nodiscard]] ByteCount LowerBoundOf(const RunOptions& options);

// F; 0 = no merging (also for a negative value). It may exceed G; a value
// beyond 64 bits is taken as the largest.
[[nodiscard]] ByteCount MergeLimitOf(const RunOptions& options);

// G from the group-size text and its unit: truncated toward zero; empty text
// or no unit gives 0. Throws ConversionError when the text is not a number
// and SettingError when the value is negative or beyond 64 bits.
[[nodiscard]] ByteCount ReadGroupSize(const OptionValues& values);

// The run's options from the option values as typed ("." or "," as the
// decimal mark). A tolerance or merge text that is not a number means no
// tolerance or no merging; so does a mode that is no item. Throws what
// ReadGroupSize throws, and SettingError for a time limit that is not a
// whole number of minutes (empty text is 0). The medium's rules are the
// front's to add.
[[nodiscard]] RunOptions ReadRunOptions(const OptionValues& values);

// The time limit in whole minutes; empty text is 0. Nothing when the text is
// not a whole number from 0 to 4294967295.
[[nodiscard]] std::optional<std::uint32_t> ParseMinutes(std::string_view text);

} // namespace sortiva
