#pragma once

#include "ItemTable.h"

#include <istream>
#include <stdexcept>
#include <string>

namespace sortiva {

class ItemListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Appends the entries of an item list: one item per line, a byte count, one
// tab or space, then the path to the end of the line, taken byte for byte.
// Blank lines are skipped. Throws ItemListError naming the first bad line;
// nothing is appended then.
void ReadItemList(std::istream& in, ItemTable& items);

} // namespace sortiva
