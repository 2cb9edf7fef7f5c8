#include "IndexTable.h"

#include "ExchangeSortOrder.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace sortiva {

ItemTable MakeIndexTable(const std::vector<ByteCount>& sizes)
{
    // Made in the order the run sorts its table into: the run finds it in
    // order, where it would else gather a sorted copy of 24 bytes an entry.
    const std::vector<ItemIndex> order = ExchangeSortOrder(sizes);
    ItemTable items(sizes.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        items[k].Id = order[k];
        items[k].Size = sizes[order[k]];
    }
    return items;
}

namespace {

[[noreturn]] void NotEachOnce()
{
    throw std::logic_error("the run's table does not hold each item once");
}

} // namespace

std::vector<ResultItem> ReadIndexTable(const ItemTable& items, std::size_t count, ResultOrder order,
                                       std::size_t nodes)
{
    if (items.size() != count)
        NotEachOnce();
    // By group: a counting sort straight into place, so the writer needs no
    // second array of positions; the items of no group take the last slot.
    const std::size_t slots = order == ResultOrder::ByGroup ? std::max<std::size_t>(nodes, 1) : 1;
    const auto slot = [&](ItemIndex group) -> std::size_t {
        if (slots == 1)
            return 0;
        return InGroupNode(group, nodes) ? group - 1 : slots - 1;
    };
    std::vector<std::size_t> next(slots, 0);
    if (slots > 1) {
        for (const FileItem& item : items)
            ++next[slot(item.Group)];
        std::size_t start = 0;
        for (std::size_t& n : next)
            start += std::exchange(n, start);
    }

    std::vector<ResultItem> result(count);
    std::vector<bool> seen(count);
    for (const FileItem& item : items) {
        const ItemId number = item.Id;
        if (number >= count || seen[number] || item.Package != 0)
            NotEachOnce();
        seen[number] = true;
        result[next[slot(item.Group)]++] = {item.Size, number, item.Group};
    }
    return result;
}

} // namespace sortiva
