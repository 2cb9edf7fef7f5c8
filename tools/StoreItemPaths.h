#pragma once

#include "ItemPaths.h"
#include "PathStore.h"

#include <string>
#include <unordered_map>

namespace sortiva {

// The lists' and the build's view of a loaded path store, an item's id its
// number there. What a build keeps of a path: for a piece of a split folder
// what `pieces` holds by number; for a listed item (a number below
// `firstMeasured`) with a `keepPrefix`, all of the path after it (the reader
// checked that each listed path goes on past it); else nothing. The view
// reads all four where they are, as they are when it is asked.
class StoreItemPaths final : public ItemPaths {
public:
    StoreItemPaths(const PathStore& store,
                   const std::unordered_map<std::size_t, std::uint32_t>& pieces,
                   const std::string& keepPrefix, const std::size_t& firstMeasured)
        : store_(store), pieces_(pieces), keepPrefix_(keepPrefix), firstMeasured_(firstMeasured)
    {
    }

    [[nodiscard]] std::string_view Path(ItemId id, std::string& scratch) const override
    {
        return store_.Path(id, scratch);
    }

    [[nodiscard]] std::uint32_t Kept(ItemId id) const override
    {
        if (const auto piece = pieces_.find(id); piece != pieces_.end())
            return piece->second;
        if (!keepPrefix_.empty() && id < firstMeasured_)
            return static_cast<std::uint32_t>(store_.Size(id) - keepPrefix_.size());
        return 0;
    }

private:
    const PathStore& store_;
    const std::unordered_map<std::size_t, std::uint32_t>& pieces_;
    const std::string& keepPrefix_;
    const std::size_t& firstMeasured_;
};

} // namespace sortiva
