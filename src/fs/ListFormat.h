#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sortiva {

// How a group's list names its items, for the tools that read it.
enum class ListFormat {
    Plain, // one path a line
    Nul,   // each path ended by a NUL byte: xargs -0, tar --null -T, rsync --from0
    Graft, // graft points /NAME=PATH for xorriso -as mkisofs -graft-points -path-list
};

// "plain", "nul", "graft", and back; nothing for another text.
[[nodiscard]] std::optional<ListFormat> ListFormatFromName(std::string_view name);
[[nodiscard]] std::string_view ListFormatName(ListFormat format);

// xorriso reads a path-list line into a buffer of 4095 bytes with its end of
// line: a longer graft line would be cut short and name another file.
inline constexpr std::size_t LongestGraftLine = 4094;

// Why the item cannot be written in this format, or an empty text when it
// can. `name` is the item's path in the image below its root: its name, or a
// piece's kept path (graft only).
[[nodiscard]] std::string ListEntryProblem(ListFormat format, std::string_view name,
                                           std::string_view path);

// The item's entry, end of line or NUL included: "PATH\n", "PATH\0", or
// "/NAME=PATH\n" with every '\' and '=' escaped by a backslash in both
// parts, so that a name holding them lands as it is. Bytes are kept as they
// are. Only for items that ListEntryProblem accepts.
[[nodiscard]] std::string ListEntry(ListFormat format, std::string_view name,
                                    std::string_view path);

} // namespace sortiva
