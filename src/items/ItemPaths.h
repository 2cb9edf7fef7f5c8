#pragma once

#include "FileItem.h"

#include <cstdint>
#include <string_view>

namespace sortiva {

// Where a front keeps its items' paths, looked up by id: the window in its
// session, sortiva-cli in its path store. Paths are the operating system's
// own bytes, never re-encoded. A view stays valid while the store is not
// changed.
class ItemPaths {
public:
    virtual ~ItemPaths() = default;

    [[nodiscard]] virtual std::string_view Path(ItemId id) const = 0;
    // How many bytes at the end of the path a build keeps under the group
    // folder ("Videos/holiday-1.mkv" of a piece of a split folder, its
    // folders made there); 0: the item stands there under its last name alone.
    [[nodiscard]] virtual std::uint32_t Kept(ItemId id) const = 0;

protected:
    ItemPaths() = default;
    ItemPaths(const ItemPaths&) = default;
    ItemPaths& operator=(const ItemPaths&) = default;
};

} // namespace sortiva
