#pragma once

#include <string>
#include <string_view>

namespace sortiva {

// How exFAT compares names: each UTF-16 unit of a name is mapped through the
// volume's up-case table, and names whose mapped units are equal are one
// name. Every volume that mkfs.exfat makes (and Windows, and cameras)
// carries exFAT's published default table, which this holds;
// FAT long names are compared the same way on Windows.

// The unit in upper case by exFAT's default up-case table: letters of
// Latin, Greek (final sigma too: 'ς' and 'σ' both give 'Σ'), Cyrillic,
// Armenian, Georgian, Roman numerals, circled and full-width letters; every
// other unit, surrogates included, stays as it is.
[[nodiscard]] char16_t ExfatUpcase(char16_t unit);

// The name with each character up-cased as above: two names exFAT takes for
// one give the same key. Characters beyond the 16-bit range stay as they
// are (exFAT compares their surrogates unchanged); bytes that are no valid
// UTF-8 are kept as they are.
[[nodiscard]] std::string ExfatNameKey(std::string_view name);

} // namespace sortiva
