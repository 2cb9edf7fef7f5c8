#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sortiva {

// How FAT and exFAT store names, as plain text rules: which names they
// cannot hold, which names they take for the same one, and how many 32-byte
// directory entries a name occupies in a FAT directory.

// Why FAT or exFAT cannot store `name` (one path component), or empty when
// it can: a character of `" * : < > ? \ |`, a control character (below
// 0x20, and 0x7f), or a trailing dot or space, which Windows strips and so
// loses or merges the name.
[[nodiscard]] std::string FatNameProblem(std::string_view name);

// The key under which FAT and exFAT compare names: they ignore case, so two
// names with the same key cannot stand in one folder. Case as exFAT's
// up-case table has it (ExfatNameKey), which Windows also applies to FAT
// long names: "Été" and "éTÉ", "σ" and "ς" share a key.
[[nodiscard]] std::string FatNameKey(std::string_view name);

// Directory entries `name` takes in a FAT directory: one for a plain 8.3
// name in upper case ("README.TXT"), else the short entry and one long-name
// entry per 13 UTF-16 units (a byte that is no valid UTF-8 counted as one).
[[nodiscard]] std::uint32_t FatEntriesOfName(std::string_view name);

// The last component of a path ("/a/b/" gives "b"), as a build names it.
[[nodiscard]] std::string_view LastPathComponent(std::string_view path);

} // namespace sortiva
