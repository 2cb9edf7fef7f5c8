#include "ItemNames.h"

#include "ExfatUpcase.h"
#include "Utf8Code.h"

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

std::string FoldedName(std::string_view name)
{
    // The program's own locale may be "C"; case is Unicode's here.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    const std::string lower = MapUtf8(name, [](char32_t code) -> char32_t {
        if (code < 0x80)
            return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
        return unicode ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), unicode))
                       : code;
    });
    // Then as exFAT compares: its table folds pairs that towlower keeps apart
    // ('ς' and 'σ'), and never splits what towlower joined.
    return ExfatNameKey(lower);
}

} // namespace sortiva
