#pragma once

#include "ByteCount.h"

#include <stdexcept>
#include <string_view>

namespace sortiva {

// A size that could not be read; the message says what is accepted.
class ShellSizeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ShellSize {
    ByteCount Bytes = 0;
    bool Suffix = false; // a unit followed the number
};

// Reads a size as coreutils' options take it: a number ("." or "," before a
// fraction), then optionally a unit: K M G T P E are powers of 1024, as are
// KiB MiB GiB TiB PiB EiB and this program's own Kb Mb Gb Tb, spelt exactly
// as its listing and window print them; KB MB GB TB PB EB (and kB) are powers
// of 1000. "4.7G", "4.4Gb", "4.7GB", "650MiB", "25000000". Without a unit the
// number is bytes and must be whole. A fraction of a byte is dropped, so the
// size never exceeds what was written. Throws ShellSizeError for anything
// else: any other unit ending in a lower-case "b" ("mb", "kb": bits?) is
// refused as ambiguous, as are negative and too large numbers.
[[nodiscard]] ShellSize ParseShellSize(std::string_view text);

} // namespace sortiva
