#include "SessionEditing.h"

#include <algorithm>

namespace sortiva {

namespace {

void SetTotal(Session& session, ItemIndex node, ByteCount total)
{
    if (node < session.GroupTotals.size())
        session.GroupTotals[node] = total;
}

} // namespace

std::vector<ItemIndex> GroupMembers(const ItemTable& items, ItemIndex group)
{
    std::vector<ItemIndex> members;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Group == group && !items[i].Removed)
            members.push_back(static_cast<ItemIndex>(i));
    return members;
}

ByteCount TotalOf(const ItemTable& items, const std::vector<ItemIndex>& which)
{
    ByteCount total = 0;
    for (ItemIndex i : which)
        total += items[i].Size;
    return total;
}

ByteCount MoveItems(Session& session, const std::vector<ItemIndex>& taken,
                    const std::vector<ItemIndex>& left, ItemIndex shown, ItemIndex target)
{
    for (ItemIndex i : taken)
        session.Items[i].Group = target;
    const ByteCount moved = TotalOf(session.Items, taken);
    SetTotal(session, shown, TotalOf(session.Items, left));
    if (target < session.GroupTotals.size())
        session.GroupTotals[target] += moved;
    return moved;
}

ByteCount RemoveItems(Session& session, const std::vector<ItemIndex>& taken,
                      const std::vector<ItemIndex>& left, ItemIndex shown)
{
    for (ItemIndex i : taken)
        session.Items[i].Removed = true;
    SetTotal(session, shown, TotalOf(session.Items, left));
    return TotalOf(session.Items, taken);
}

std::vector<ItemIndex> DissolveGroups(Session& session, bool& dissolved)
{
    dissolved = !session.GroupTotals.empty();
    if (!dissolved)
        return {};
    session.GroupTotals.clear();
    session.NotGroupedNumber = 0;
    std::vector<ItemIndex> listed;
    for (std::size_t i = 0; i < session.Items.size(); ++i) {
        FileItem& item = session.Items[i];
        if (item.Removed)
            continue;
        item.Group = 0;
        listed.push_back(static_cast<ItemIndex>(i));
    }
    return listed;
}

void Flush(Session& session)
{
    session.Items.clear();
    session.Paths.Clear();
    session.GroupTotals.clear();
    session.NotGroupedNumber = 0;
}

int CompareText(std::string_view a, std::string_view b)
{
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int x = upper(static_cast<unsigned char>(a[i]));
        const int y = upper(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int CompareItems(const Session& session, ItemIndex a, ItemIndex b, int column, int direction)
{
    const FileItem& first = session.Items[a];
    const FileItem& second = session.Items[b];
    int compare = 0;
    if (column == 0)
        compare = CompareText(session.Paths.Path(first.Id), session.Paths.Path(second.Id));
    else
        compare = first.Size < second.Size ? 1 : first.Size > second.Size ? -1 : 0;
    return compare * direction;
}

} // namespace sortiva
