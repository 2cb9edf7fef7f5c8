#pragma once

#include "ByteCount.h"

#include <cstdint>
#include <string>

namespace sortiva {

// One entry of the item table: a dropped file or folder, or, between the merge
// and the split of one grouping run, a package of small files.
struct FileItem {
    // The operating system's own bytes, never re-encoded, so that names that are
    // not valid UTF-8 survive from intake to build. In a package entry: the
    // package number as decimal text.
    std::string Path;
    ByteCount Size = 0;
    // Group number (the node's depth-first position in the group tree); 0 = none.
    ItemIndex Group = 0;
    // 0 for ordinary entries; the package number in a package entry and in a
    // merged file while its package stands in for it.
    ItemIndex Package = 0;
    // Deleted from the list by the user; kept until the next run drops it.
    bool Removed = false;
    // How many bytes at the end of Path a build keeps under the group folder
    // ("Videos/holiday-1.mkv" of a piece of a split folder, its folders made
    // there); 0: the item stands there under its last name alone.
    std::uint32_t Kept = 0;

    friend bool operator==(const FileItem&, const FileItem&) = default;
};

} // namespace sortiva
