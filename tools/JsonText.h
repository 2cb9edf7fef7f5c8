#pragma once

#include <cstdint>
#include <string_view>

namespace sortiva {

// Room that WriteJsonString needs at most for text of `bytes` bytes: the
// quotes, and six bytes for a control byte ("\u001f").
[[nodiscard]] constexpr std::size_t JsonStringRoom(std::size_t bytes)
{
    return 2 + 6 * bytes;
}

// Writes text as a JSON string at `to`, quotes included, and returns the end.
// Bytes that are not UTF-8 become U+FFFD, one for each maximal invalid part
// (Unicode's "substitution of maximal subparts", which nlohmann::json's
// replacing dump follows too: earlier versions of this front wrote paths with
// it, and the output keeps that form byte for byte). `valid` becomes false
// when any byte was replaced, that is when text is not valid UTF-8.
char* WriteJsonString(char* to, std::string_view text, bool& valid);
// The same without the quotes: the text between them. Text cut where no
// UTF-8 sequence goes on (before a byte that is not 0x80 to 0xBF) is written
// piece by piece as it would be whole.
char* WriteJsonText(char* to, std::string_view text, bool& valid);

// Writes bytes as lowercase hexadecimal, two digits a byte.
char* WriteHex(char* to, std::string_view bytes);

// Writes value in decimal, at most 20 digits.
char* WriteNumber(char* to, std::uint64_t value);

} // namespace sortiva
