#include "ItemLine.h"

#include <charconv>
#include <cstring>

namespace sortiva {

ItemLine ParseItemLine(std::string_view text, char lineEnd)
{
    ItemLine line;
    const auto refuse = [&line](const char* why, bool shape = false) {
        line.Problem = why;
        line.WrongShape = shape;
        return line;
    };
    if (text.size() > kMaxItemLineBytes)
        return refuse("longer than 64 KiB");
    if (lineEnd == '\n' && !text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    if (text.empty()) {
        line.Blank = true;
        return line;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [stop, ec] = std::from_chars(begin, end, line.Size);
    if (stop == begin)
        return refuse("does not start with a byte count", true);
    if (ec == std::errc::result_out_of_range)
        return refuse("the byte count is too large");
    if (stop != end && (*stop == '.' || *stop == ','))
        return refuse("the size must be a whole number of bytes", true);
    if (stop == end || (*stop != '\t' && *stop != ' '))
        return refuse("expected one tab or space after the byte count, then the path", true);
    const char* path = stop + 1;
    if (path == end)
        return refuse("the path is missing", true);
    // No file name holds a NUL: a path cut there would name another file.
    if (std::memchr(path, '\0', static_cast<std::size_t>(end - path)))
        return refuse("the path holds a NUL byte");
    line.Path = {path, static_cast<std::size_t>(end - path)};
    return line;
}

} // namespace sortiva
