#pragma once

#include "FileItem.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sortiva {

// Where a front keeps its items' paths, looked up by id: the window in its
// session, sortiva-cli in its path store. Paths are the operating system's
// own bytes, never re-encoded.
class ItemPaths {
public:
    virtual ~ItemPaths() = default;

    // The item's path. A store that keeps paths whole views it where it is;
    // one that keeps them in pieces puts it together in `scratch`. The view
    // is valid until `scratch` or the store changes: two paths needed at
    // once take two scratches.
    [[nodiscard]] virtual std::string_view Path(ItemId id, std::string& scratch) const = 0;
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
