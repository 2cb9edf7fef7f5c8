#include "ItemNames.h"

#include <locale.h>
#include <wctype.h>

namespace sortiva {

std::string BaseName(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string NumberedName(std::string_view name, int k)
{
    const auto dot = name.rfind('.');
    const std::string tag = " (" + std::to_string(k) + ")";
    if (dot == std::string_view::npos || dot == 0)
        return std::string(name) + tag;
    return std::string(name.substr(0, dot)) + tag + std::string(name.substr(dot));
}

namespace {

// One UTF-8 character at text[at]: its code and length; length 0 when the
// bytes there are no valid character.
std::pair<char32_t, std::size_t> Decode(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
    if (length == 0 || at + length > text.size())
        return {0, 0};
    char32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return {0, 0};
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return {0, 0};
    return {code, length};
}

void Encode(char32_t code, std::string& out)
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

} // namespace

std::string FoldedName(std::string_view name)
{
    // The program's own locale may be "C"; case is Unicode's here.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const auto [code, length] = Decode(name, at);
        if (length == 0) {
            folded += name[at++];
            continue;
        }
        char32_t lower = code;
        if (code < 0x80)
            lower = code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
        else if (unicode)
            lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), unicode));
        Encode(lower, folded);
        at += length;
    }
    return folded;
}

} // namespace sortiva
