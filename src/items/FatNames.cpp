#include "FatNames.h"

#include "ExfatUpcase.h"
#include "Utf8Code.h"

namespace sortiva {

namespace {

// Characters an 8.3 entry holds as they are (besides letters and digits).
bool IsShortNameSymbol(char c)
{
    static constexpr std::string_view symbols = "!#$%&'()-@^_`{}~";
    return symbols.find(c) != std::string_view::npos;
}

bool IsPlainShortPart(std::string_view part, std::size_t longest)
{
    if (part.empty() || part.size() > longest)
        return false;
    for (const char c : part)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || IsShortNameSymbol(c)))
            return false;
    return true;
}

bool IsPlainShortName(std::string_view name)
{
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return IsPlainShortPart(name, 8);
    const std::string_view extension = name.substr(dot + 1);
    return IsPlainShortPart(name.substr(0, dot), 8) && IsPlainShortPart(extension, 3);
}

// UTF-16 units of a name: two for a character beyond U+FFFF, and one for
// each byte that is no character (an overlong form or an encoded surrogate
// too, which would otherwise count fewer units than a driver may write).
std::size_t Utf16Units(std::string_view name)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < name.size();) {
        const Utf8Step step = DecodeUtf8(name, i);
        units += !step.Valid ? step.Length : step.Code > 0xffff ? 2 : 1;
        i += step.Length;
    }
    return units;
}

} // namespace

std::string FatNameProblem(std::string_view name)
{
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return "holds a control character";
        if (std::string_view("\"*:<>?\\|").find(c) != std::string_view::npos)
            return std::string("holds '") + c + "'";
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' ') && name != "." && name != "..")
        return name.back() == '.' ? "ends in a dot" : "ends in a space";
    return {};
}

std::string FatNameKey(std::string_view name)
{
    return ExfatNameKey(name);
}

std::uint32_t FatEntriesOfName(std::string_view name)
{
    if (IsPlainShortName(name))
        return 1;
    const std::size_t units = Utf16Units(name);
    return static_cast<std::uint32_t>(1 + (units + 12) / 13);
}

std::string_view LastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1)
        return path;
    return path.substr(slash + 1);
}

} // namespace sortiva
