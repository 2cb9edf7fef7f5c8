#include "ItemPreparation.h"

#include "ExchangeSortOrder.h"

#include <algorithm>

namespace sortiva {

void CompactItems(RunState& state)
{
    ItemTable& items = state.Items;
    std::size_t n = items.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (!items[k].Removed)
            continue;
        std::size_t j = n - 1;
        while (j > k && items[j].Removed)
            --j;
        if (j == k) {
            n = k;
            break;
        }
        items[k] = std::move(items[j]);
        n = j;
    }
    items.resize(n);
    state.ItemCount = static_cast<ItemIndex>(n);
}

void SortBySize(RunState& state, std::size_t first)
{
    ItemTable& items = state.Items;
    const std::size_t count = state.ItemCount;
    if (first >= count)
        return;
    std::vector<ByteCount> sizes(count - first);
    for (std::size_t i = 0; i < sizes.size(); ++i)
        sizes[i] = items[first + i].Size;
    const std::vector<ItemIndex> order = ExchangeSortOrder(sizes);

    ItemTable sorted;
    sorted.reserve(items.size());
    for (std::size_t i = 0; i < first; ++i)
        sorted.push_back(std::move(items[i]));
    for (ItemIndex from : order)
        sorted.push_back(std::move(items[first + from]));
    for (std::size_t i = count; i < items.size(); ++i)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

void SetAsideOversized(RunState& state)
{
    ItemTable& items = state.Items;
    std::size_t m = 0;
    while (m < state.ItemCount && items[m].Size > state.GroupSize) {
        state.SetAside.push_back(std::move(items[m]));
        ++m;
    }
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(m));
    state.ItemCount = static_cast<ItemIndex>(state.ItemCount - m);
}

void ReturnSetAside(RunState& state)
{
    if (state.SetAside.empty()) {
        state.NotGroupedNumber = 0;
        return;
    }
    state.GroupNode = state.Tree.AddChild("Not grouped", ImageNotGrouped);
    state.NotGroupedNumber = state.GroupNode;
    ByteCount total = 0;
    for (TFileItem& item : state.SetAside) {
        total += item.Size;
        item.Group = state.NotGroupedNumber;
    }
    state.Tree.Nodes[state.GroupNode].Data = total;

    state.Items.resize(state.ItemCount);
    for (TFileItem& item : state.SetAside)
        state.Items.push_back(std::move(item));
    state.ItemCount = static_cast<ItemIndex>(state.Items.size());
    state.SetAside.clear();
}

} // namespace sortiva
