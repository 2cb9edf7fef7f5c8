#include "PathList.h"

namespace sortiva {

ItemId PathList::Add(std::string path, std::uint32_t kept)
{
    entries_.push_back({std::move(path), kept});
    return static_cast<ItemId>(entries_.size() - 1);
}

void PathList::KeepOnly(ItemTable& items)
{
    std::vector<ItemPath> kept;
    kept.reserve(items.size());
    for (FileItem& item : items) {
        kept.push_back(std::move(entries_[item.Id]));
        item.Id = static_cast<ItemId>(kept.size() - 1);
    }
    entries_ = std::move(kept);
}

} // namespace sortiva
