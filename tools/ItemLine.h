#pragma once

#include "ByteCount.h"

#include <string_view>

namespace sortiva {

// A line of an item list holds at most this many bytes (its LF not counted):
// far beyond any path the system opens, and it bounds the memory a list
// without line ends (such as /dev/zero) can take.
inline constexpr std::size_t kMaxItemLineBytes = 65536;

// One line of an item list: a byte count, one tab or space, then the path to
// the end of the line, taken byte for byte. A CR at the end (a CR LF line
// end) is not part of the path. Lines ended by NUL (find -print0's form)
// keep every byte but the NUL, so a name may hold LF and end in CR.
struct ItemLine {
    bool Blank = false; // empty, or a lone CR: skipped
    ByteCount Size = 0;
    std::string_view Path; // within the line
    // Why the line is refused ("the path holds a NUL byte"); null when it is fine.
    const char* Problem = nullptr;
    bool WrongShape = false; // refused for not being a byte count, a separator and a path
};

// Reads one line, given without its end (LF, or NUL when `lineEnd` is NUL).
[[nodiscard]] ItemLine ParseItemLine(std::string_view line, char lineEnd = '\n');

} // namespace sortiva
