#pragma once

#include "ItemTable.h"

#include <vector>

namespace sortiva {

// The engine works on an ItemTable, whose paths are strings. The front hands
// it a table whose Path is the item's number in the path store, as decimal
// text: at most ten digits, which std::string holds without allocating, so
// two million items cost the table's 56 bytes each and nothing more while
// the paths stay in the compact store.
[[nodiscard]] ItemTable MakeIndexTable(const std::vector<ByteCount>& sizes);

// One entry of the table after the run, as the output lists it.
struct ResultItem {
    ByteCount Size = 0;
    ItemIndex Path = 0; // number in the path store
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

// The entry's number in the path store, read from its path; the table is
// one ReadIndexTable accepted.
[[nodiscard]] ItemIndex StoreIndex(const FileItem& item);

} // namespace sortiva
