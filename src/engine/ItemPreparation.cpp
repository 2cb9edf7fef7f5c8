#include "ItemPreparation.h"

#include "ExchangeSortOrder.h"

#include <algorithm>
#include <limits>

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
        items[k] = items[j];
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
    std::vector<SizeAndIndex> keyed(count - first);
    for (std::size_t i = 0; i < keyed.size(); ++i)
        keyed[i] = {items[first + i].Size, static_cast<ItemIndex>(i)};
    std::vector<ItemIndex> order = ExchangeSortOrder(std::move(keyed));

    // The order applied in place, one cycle at a time: a sorted copy would
    // double the table's memory, which on millions of entries is the run's peak.
    constexpr ItemIndex kPlaced = std::numeric_limits<ItemIndex>::max();
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == kPlaced || order[start] == start) {
            order[start] = kPlaced;
            continue;
        }
        const FileItem held = items[first + start];
        std::size_t to = start;
        for (;;) {
            const std::size_t from = order[to];
            order[to] = kPlaced;
            if (from == start) {
                items[first + to] = held;
                break;
            }
            items[first + to] = items[first + from];
            to = from;
        }
    }
}

void SetAsideOversized(RunState& state)
{
    ItemTable& items = state.Items;
    std::size_t m = 0;
    while (m < state.ItemCount && items[m].Size > state.GroupSize) {
        state.SetAside.push_back(items[m]);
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
    for (FileItem& item : state.SetAside) {
        total += item.Size;
        item.Group = state.NotGroupedNumber;
    }
    state.Tree.Nodes[state.GroupNode].Data = total;

    state.Items.resize(state.ItemCount);
    for (const FileItem& item : state.SetAside)
        state.Items.push_back(item);
    state.ItemCount = static_cast<ItemIndex>(state.Items.size());
    state.SetAside.clear();
}

} // namespace sortiva
