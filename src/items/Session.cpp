#include "Session.h"

namespace sortiva {

void Session::AdoptRun(ItemTable table, const GroupTree& tree, ItemIndex notGroupedNumber,
                       ByteCount groupSize)
{
    Items = std::move(table);
    Paths.KeepOnly(Items);
    GroupTotals.clear();
    GroupTotals.reserve(tree.Nodes.size());
    for (const GroupTreeNode& node : tree.Nodes)
        GroupTotals.push_back(node.Data);
    NotGroupedNumber = notGroupedNumber;
    GroupSize = groupSize;
}

} // namespace sortiva
