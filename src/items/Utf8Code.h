#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sortiva {

// The program's one UTF-8 reader. Names are the file system's bytes, so
// every caller meets text that is not UTF-8; each keeps its own policy for
// it (JSON writes U+FFFD, a message escapes the byte, case folding keeps it,
// FAT counts it a unit), while what counts as valid is decided here alone.

// One step of reading: a character, or bytes that are none.
struct Utf8Step {
    char32_t Code = 0;       // the character; U+FFFD when !Valid
    std::uint8_t Length = 0; // bytes taken: 1 to 4 when valid, 1 to 3 when not
    bool Valid = false;
};

// Reads the character that starts at text[at] (at < text.size()). Valid is
// the shortest form of a code point up to U+10FFFF that is no surrogate
// (Unicode's well-formed sequences), so overlong forms, CESU-8 surrogates,
// the old 5- and 6-byte forms and anything above U+10FFFF are not. When
// not valid, Length covers the bytes that one U+FFFD stands for under
// Unicode's "substitution of maximal subparts": a byte that starts no
// sequence alone, else the lead and the continuation bytes that fit before
// the byte that breaks the sequence or the end of text. That byte is not
// taken: it may start the next character. A NUL byte is the valid U+0000.
[[nodiscard]] constexpr Utf8Step DecodeUtf8(std::string_view text, std::size_t at) noexcept
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1, true};
    constexpr Utf8Step kNone{0xfffd, 1, false};
    // The second byte's range narrows where the lead alone would allow an
    // overlong form (E0, F0), a surrogate (ED) or more than U+10FFFF (F4).
    std::uint8_t follow = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    char32_t code = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        follow = 1;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        follow = 2;
        code = lead & 0x0f;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        follow = 3;
        code = lead & 0x07;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return kNone; // a continuation byte, C0, C1, F5 to FF
    }
    for (std::uint8_t k = 1; k <= follow; ++k) {
        if (at + k >= text.size())
            return {0xfffd, k, false};
        const auto next = static_cast<unsigned char>(text[at + k]);
        if (next < low || next > high)
            return {0xfffd, k, false};
        code = (code << 6) | (next & 0x3f);
        low = 0x80;
        high = 0xbf;
    }
    return {code, static_cast<std::uint8_t>(follow + 1), true};
}

// Appends code (a valid code point) in UTF-8.
inline void AppendUtf8(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// Each character of text mapped by map (char32_t -> char32_t); bytes that
// are no valid UTF-8 are kept as they are.
template <typename Map> [[nodiscard]] std::string MapUtf8(std::string_view text, Map map)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = DecodeUtf8(text, at);
        if (step.Valid)
            AppendUtf8(map(step.Code), out);
        else
            out.append(text.substr(at, step.Length));
        at += step.Length;
    }
    return out;
}

} // namespace sortiva
