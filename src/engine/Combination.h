#pragma once

#include "ByteCount.h"

#include <vector>

namespace sortiva {

// One combination of items: Sum 0 marks an empty combination.
struct Combination {
    ItemIndex Count = 0;            // entries of Indices that belong to it
    ByteCount Sum = 0;              // total size in bytes
    std::vector<ItemIndex> Indices; // indices into the item table
};

} // namespace sortiva
