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

// The table after the run, in its order. Throws
// std::logic_error unless it holds each of the `count` numbers exactly once:
// a path would else be shown or built for the wrong item.
[[nodiscard]] std::vector<ResultItem> ReadIndexTable(const ItemTable& items, std::size_t count);

} // namespace sortiva
