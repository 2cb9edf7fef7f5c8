#include "JsonText.h"

#include "Utf8Code.h"

#include <algorithm>

#include <charconv>
#include <cstring>

namespace sortiva {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Whether any of eight bytes needs more than a copy: below 0x20, 0x80 and
// above, '"' or '\\'. Paths are mostly plain ASCII, so they go eight bytes a
// step.
bool AnySpecial(std::uint64_t v)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    const auto hasZero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    return ((v | (v - ones * 0x20)) & highs) != 0 // a high bit, or a byte below 0x20
           || hasZero(v ^ (ones * '"')) != 0 || hasZero(v ^ (ones * '\\')) != 0;
}

} // namespace

char* WriteJsonString(char* to, std::string_view text, bool& valid)
{
    *to++ = '"';
    to = WriteJsonText(to, text, valid);
    *to++ = '"';
    return to;
}

char* WriteJsonText(char* to, std::string_view text, bool& valid)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        std::uint64_t eight;
        if (n - i >= 8 && (std::memcpy(&eight, s + i, 8), !AnySpecial(eight))) {
            std::memcpy(to, s + i, 8);
            to += 8;
            i += 8;
            continue;
        }
        const unsigned char c = s[i];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            *to++ = static_cast<char>(c);
            ++i;
        } else if (c >= 0x80) {
            const Utf8Step step = DecodeUtf8(text, i);
            if (step.Valid) {
                to = std::copy_n(s + i, step.Length, to);
            } else {
                to = std::copy_n("\xEF\xBF\xBD", 3, to); // U+FFFD for the maximal invalid part
                valid = false;
            }
            i += step.Length;
        } else {
            *to++ = '\\';
            switch (c) {
            case '"': *to++ = '"'; break;
            case '\\': *to++ = '\\'; break;
            case '\b': *to++ = 'b'; break;
            case '\t': *to++ = 't'; break;
            case '\n': *to++ = 'n'; break;
            case '\f': *to++ = 'f'; break;
            case '\r': *to++ = 'r'; break;
            default:
                std::copy_n("u00", 3, to);
                to[3] = kHexDigits[c >> 4];
                to[4] = kHexDigits[c & 15];
                to += 5;
            }
            ++i;
        }
    }
    return to;
}

char* WriteHex(char* to, std::string_view bytes)
{
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        *to++ = kHexDigits[c >> 4];
        *to++ = kHexDigits[c & 15];
    }
    return to;
}

char* WriteNumber(char* to, std::uint64_t value)
{
    return std::to_chars(to, to + 20, value).ptr;
}

} // namespace sortiva
