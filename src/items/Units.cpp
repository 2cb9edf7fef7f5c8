#include "Units.h"

#include <algorithm>
#include <cctype>

namespace sortiva {

std::int64_t UnitFactor(int index)
{
    switch (index) {
    case 0: return 1;
    case 1: return 1024;
    case 2: return 1048576;
    case 3: return 1073741824;
    default: return 0;
    }
}

std::optional<int> UnitIndex(std::string_view text)
{
    auto lower = [](unsigned char c) { return std::tolower(c); };
    for (std::size_t i = 0; i < UnitNames.size(); ++i) {
        std::string_view name = UnitNames[i];
        if (name.size() == text.size() &&
            std::equal(name.begin(), name.end(), text.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); }))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

} // namespace sortiva
