#pragma once

#include "ItemLine.h"

#include <cstring>
#include <memory>

namespace sortiva {

// Cuts an item list into lines ended by `lineEnd` (LF, or NUL for a list
// as find -print0 writes one), one large block at a time, with no string
// per line. `read(to, room)` fills up to `room` bytes and returns how many it
// gave, 0 at the end; `seen(bytes, size)` is shown every byte as read;
// `line(text)` gets each line without its end, the last one also without;
// `tooLong()` is called (and must throw) when a line passes
// kMaxItemLineBytes before its end was seen.
template <typename Read, typename Seen, typename Line, typename TooLong>
void SplitLines(Read&& read, Seen&& seen, Line&& line, TooLong&& tooLong, char lineEnd = '\n')
{
    // A block holds the longest line that is not refused plus its LF, so a
    // line never needs more than one block.
    constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    static_assert(kBlockBytes > kMaxItemLineBytes + 1);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBlockBytes);
    char* const data = buffer.get();
    std::size_t begin = 0; // first byte of the next line
    std::size_t end = 0;   // bytes held
    for (;;) {
        const std::size_t got = read(data + end, kBlockBytes - end);
        seen(data + end, got);
        end += got;
        while (const void* lf = std::memchr(data + begin, lineEnd, end - begin)) {
            const auto stop = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
            line(std::string_view(data + begin, stop - begin));
            begin = stop + 1;
        }
        if (end - begin > kMaxItemLineBytes)
            tooLong();
        if (got == 0) {
            if (begin < end)
                line(std::string_view(data + begin, end - begin));
            return;
        }
        std::memmove(data, data + begin, end - begin);
        end -= begin;
        begin = 0;
    }
}

} // namespace sortiva
