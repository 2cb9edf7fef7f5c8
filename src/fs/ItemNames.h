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

} // namespace sortiva
