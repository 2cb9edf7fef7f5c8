#pragma once

#include "ItemPaths.h"
#include "ItemTable.h"

#include <string>
#include <vector>

namespace sortiva {

// One item's path and the part of it kept under the group folder.
struct ItemPath {
    std::string Path;
    std::uint32_t Kept = 0;

    friend bool operator==(const ItemPath&, const ItemPath&) = default;
};

// Paths as strings, the id an item's position: the window's store, where
// items come one drop at a time.
class PathList final : public ItemPaths {
public:
    // The new item's id.
    ItemId Add(std::string path, std::uint32_t kept = 0);

    [[nodiscard]] std::string_view Path(ItemId id, std::string& /*scratch*/) const override
    {
        return entries_[id].Path;
    }
    // The same without a scratch: the list keeps each path whole, and the
    // view is valid until the list changes.
    [[nodiscard]] std::string_view Path(ItemId id) const { return entries_[id].Path; }
    [[nodiscard]] std::uint32_t Kept(ItemId id) const override { return entries_[id].Kept; }
    [[nodiscard]] const ItemPath& operator[](ItemId id) const { return entries_[id]; }
    [[nodiscard]] ItemPath& operator[](ItemId id) { return entries_[id]; }
    [[nodiscard]] std::size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

    // Keeps the paths of `items` only, numbered in the table's order
    // (entry k gets id k): what a run dropped or left no longer costs memory.
    void KeepOnly(ItemTable& items);

private:
    std::vector<ItemPath> entries_;
};

} // namespace sortiva
