#pragma once

#include "ItemTable.h"

#include <vector>

namespace sortiva {

// The engine's table for the items of the path store: each entry's id is the
// item's number there, so two million items cost the table's 24 bytes each
// while the paths stay in the compact store. The entries come largest
// first, ties as the exchange sort leaves them.
[[nodiscard]] ItemTable MakeIndexTable(const std::vector<ByteCount>& sizes);

// One entry of the table after the run, as the output lists it.
struct ResultItem {
    ByteCount Size = 0;
    ItemId Id = 0; // number in the path store
    ItemIndex Group = 0;
};

// Whether an item of this group number belongs to a node of a tree of
// `nodes` nodes; the others (0, or a number past the tree) are in no group.
[[nodiscard]] inline bool InGroupNode(ItemIndex group, std::size_t nodes)
{
    return group > 0 && group < nodes;
}

enum class ResultOrder {
    Table,   // the table's order
    ByGroup, // each group's items in table order, groups by number, then
             // the items of no group (0, or no node of the tree)
};

// The table after the run, in the order asked for; `nodes` is the group
// tree's node count. Throws std::logic_error unless the table holds each of
// the `count` numbers exactly once: a path would else be shown or built for
// the wrong item.
[[nodiscard]] std::vector<ResultItem> ReadIndexTable(const ItemTable& items, std::size_t count,
                                                     ResultOrder order = ResultOrder::Table,
                                                     std::size_t nodes = 0);

} // namespace sortiva
