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

// The key under which a file system that ignores case compares the name:
// two names it takes for one give the same key. exFAT's up-case table (see
// ExfatNameKey: 'σ.txt' and 'ς.txt' are one name there) joined with
// Unicode's lower case, which newer tables (NTFS, case-folding ext4) follow
// where exFAT's is older: a pair only one of them folds is still one key,
// so a clash is never missed, at worst a name is numbered that need not
// be. Bytes that are no valid UTF-8 are kept as they are.
[[nodiscard]] std::string FoldedName(std::string_view name);

} // namespace sortiva
