#include "ItemPreparation.h"

#include "ExchangeSortOrder.h"

#include <algorithm>
#include <span>
#include <utility>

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
    // The exchange sort swaps nothing in a table already largest first, as
    // sortiva-cli makes its table: no order to find and no copy to make.
    if (std::is_sorted(items.begin() + static_cast<std::ptrdiff_t>(first),
                       items.begin() + static_cast<std::ptrdiff_t>(count),
                       [](const FileItem& a, const FileItem& b) { return a.Size > b.Size; }))
        return;
    const std::vector<ItemIndex> order =
        ExchangeSortOrder(std::span<const FileItem>(items.data() + first, count - first));

    // The order applied by gathering into a copy, the entries some steps
    // ahead asked for early: the reads go all over the table, and hiding
    // their latency makes this several times faster than following the
    // permutation's cycles in place. The copy costs 24 bytes an entry for a
    // moment, less than the paths a front holds beside the table.
    constexpr std::size_t kAhead = 16;
    ItemTable sorted;
    sorted.reserve(items.size());
    sorted.insert(sorted.end(), items.begin(), items.begin() + static_cast<std::ptrdiff_t>(first));
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k + kAhead < order.size())
            __builtin_prefetch(&items[first + order[k + kAhead]]);
        sorted.push_back(items[first + order[k]]);
    }
    sorted.insert(sorted.end(), items.begin() + static_cast<std::ptrdiff_t>(count), items.end());
    items.swap(sorted);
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
