#include "JsonText.h"

#include <algorithm>

#include <charconv>
#include <cstring>

namespace sortiva {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at s[0..n) (n > 0, s[0] >= 0x80), or,
// when it is not valid, minus the number of bytes that one U+FFFD replaces:
// a bad lead byte alone, else the lead and the continuation bytes that were
// valid before the byte that breaks the sequence (which is read again).
int Utf8Sequence(const unsigned char* s, std::size_t n)
{
    const unsigned char lead = s[0];
    int follow = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        follow = 2;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        follow = 3;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return -1;
    }
    for (int k = 1; k <= follow; ++k) {
        if (static_cast<std::size_t>(k) >= n)
            return -k; // cut short by the end of the text
        const unsigned char c = s[k];
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return -k;
    }
    return follow + 1;
}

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
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    *to++ = '"';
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
            const int length = Utf8Sequence(s + i, n - i);
            if (length > 0) {
                std::memcpy(to, s + i, static_cast<std::size_t>(length));
                to += length;
                i += static_cast<std::size_t>(length);
            } else {
                to = std::copy_n("\xEF\xBF\xBD", 3, to); // U+FFFD
                i += static_cast<std::size_t>(-length);
                valid = false;
            }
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
    *to++ = '"';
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
