#include "ItemNames.h"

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

} // namespace sortiva
