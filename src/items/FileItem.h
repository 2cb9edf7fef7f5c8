#pragma once

#include "ByteCount.h"

#include <cstdint>

namespace sortiva {

// What names an item outside the table: the front looks its path up by it
// (ItemPaths). Ids from kFirstPackageId on name the packages of small files a
// run makes, so that no id means both an item and a package.
using ItemId = std::uint32_t;
inline constexpr ItemId kFirstPackageId = ItemId{1} << 31;

[[nodiscard]] constexpr ItemId PackageId(ItemIndex package)
{
    return kFirstPackageId + package;
}
[[nodiscard]] constexpr bool IsPackageId(ItemId id)
{
    return id >= kFirstPackageId;
}

// One entry of the item table: a dropped file or folder, or, between the merge
// and the split of one grouping run, a package of small files. No path: on
// millions of items the table is a run's largest allocation, and the search
// reads sizes only.
struct FileItem {
    ByteCount Size = 0;
    ItemId Id = 0;
    // Group number (the node's depth-first position in the group tree); 0 = none.
    ItemIndex Group = 0;
    // 0 for ordinary entries; the package number in a package entry and in a
    // merged file while its package stands in for it.
    ItemIndex Package = 0;
    // Deleted from the list by the user; kept until the next run drops it.
    bool Removed = false;

    friend bool operator==(const FileItem&, const FileItem&) = default;
};
static_assert(sizeof(FileItem) == 24, "the entry's size is a run's memory per item");

} // namespace sortiva
