#include "IndexTable.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace sortiva {

ItemTable MakeIndexTable(const std::vector<ByteCount>& sizes)
{
    ItemTable items(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        char digits[20];
        const auto result = std::to_chars(digits, digits + sizeof digits, i);
        items[i].Path.assign(digits, result.ptr);
        items[i].Size = sizes[i];
    }
    return items;
}

std::vector<ResultItem> ReadIndexTable(const ItemTable& items, std::size_t count)
{
    std::vector<ResultItem> result;
    result.reserve(items.size());
    std::vector<bool> seen(count);
    for (const TFileItem& item : items) {
        ItemIndex number = 0;
        const char* end = item.Path.data() + item.Path.size();
        const auto [stop, ec] = std::from_chars(item.Path.data(), end, number);
        if (ec != std::errc() || stop != end || number >= count || seen[number] ||
            item.Package != 0)
            throw std::logic_error("the run's table does not hold each item once");
        seen[number] = true;
        result.push_back({item.Size, number, item.Group});
    }
    if (result.size() != count)
        throw std::logic_error("the run's table does not hold each item once");
    return result;
}

} // namespace sortiva
