#pragma once

#include <string>
#include <string_view>

namespace sortiva {

// The last component of a path, trailing separators ignored: "/a/b/" -> "b",
// "name" -> "name", "/" -> "/". Bytes are kept as they are.
[[nodiscard]] std::string BaseName(std::string_view path);

// The k-th name for a second item of the same name in one group, the number
// before the extension: "readme.txt" -> "readme (2).txt"; ".profile" and
// "folder" -> ".profile (2)", "folder (2)".
[[nodiscard]] std::string NumberedName(std::string_view name, int k);

// The name as a file system that ignores case compares it (FAT, exFAT,
// NTFS): letters in one case, ASCII and the rest of Unicode alike; bytes
// that are no valid UTF-8 are kept as they are.
[[nodiscard]] std::string FoldedName(std::string_view name);

} // namespace sortiva
