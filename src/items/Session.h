#pragma once

#include "GroupTree.h"
#include "ItemTable.h"
#include "PathList.h"

#include <vector>

namespace sortiva {

// The document the main window owns and every view reads: the items the user
// dropped and, after a grouping run, the group totals of its tree. The tree
// and the list only show it; their edits go through SessionEditing.h.
struct Session {
    ItemTable Items;
    // The items' paths, by their ids.
    PathList Paths;
    // The total of each node of the current tree, by node number: 0 is the
    // root "Groups", then the groups and, last, "Not grouped". Empty while
    // there is no tree (before the first run, after Cancel or Flush). A total
    // follows the list's rows as the user moves or deletes them.
    std::vector<ByteCount> GroupTotals;
    // The "Not grouped" node's number; 0 when the tree has none.
    ItemIndex NotGroupedNumber = 0;
    // The group size of the run that made the tree: a group above it is
    // overfilled (rows moved in by hand).
    ByteCount GroupSize = 0;

    [[nodiscard]] std::string_view PathOf(const FileItem& item) const
    {
        return Paths.Path(item.Id);
    }
    // Nodes of the current tree, root included; 0 without a tree.
    [[nodiscard]] std::size_t NodeCount() const { return GroupTotals.size(); }
    // Takes a run's result: its table (which replaces this one) and its tree;
    // the paths of entries the run dropped go, and ids follow the new order.
    void AdoptRun(ItemTable table, const GroupTree& tree, ItemIndex notGroupedNumber,
                  ByteCount groupSize);
};

} // namespace sortiva
