#include "EarlierOutputs.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <memory>
#include <string_view>
#include <utility>

namespace sortiva {

std::vector<std::string> EarlierOutputs(const std::string& folder, const std::string& suffix,
                                        const RunGroups& groups)
{
    constexpr std::string_view prefix = "Sortiva.";
    std::vector<std::pair<std::uint64_t, std::string>> found;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return {};
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
            name.substr(name.size() - suffix.size()) != suffix)
            continue;
        const std::string_view digits =
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.front() == '0')
            continue;
        std::uint64_t number = 0;
        const auto [stop, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (ec != std::errc() || stop != digits.data() + digits.size() || groups.Has(number))
            continue;
        std::string path = folder;
        if (path.empty() || path.back() != '/')
            path += '/';
        found.emplace_back(number, path.append(name));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (auto& [number, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

} // namespace sortiva
