#pragma once

#include "RunState.h"

#include "ItemPaths.h"
#include "Medium.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sortiva {

// What a medium forbids beyond a group's total: a run keeps to it around
// the search, which sees sizes only.
struct MediumRules {
    // A group's items all stand in its root, whose directory holds at most
    // this many entries (the diskette's FAT12 root: 224); 0 = no limit.
    std::uint32_t RootEntryLimit = 0;
    // The entries one item takes in the root, by its id, each item under a
    // name of its own. Empty: they come from Name.
    std::function<std::uint32_t(ItemId)> RootEntries;
    // Where the item stands below its group folder, by its id: its name, or
    // the path kept there ("Videos/a.mkv" of a piece of a split folder). Items
    // of one group kept under the same first folder share its entries, once,
    // as FAT stores that name. Called from the run's thread, so what it reads
    // must not change while the run works. The view may be valid only until
    // the next call.
    std::function<std::string_view(ItemId)> Name;
    // Items the medium cannot hold at all (a file of 4 GiB or more on FAT):
    // they go to "Not grouped" whatever their size. Empty: none.
    std::function<bool(ItemId)> Unstorable;

    [[nodiscard]] bool IsNone() const { return RootEntryLimit == 0 && !Unstorable; }
};

// Where an item whose path is `path` stands below its group folder: the
// last `kept` bytes of the path, or its last component when kept is 0.
[[nodiscard]] std::string_view PathBelowGroupFolder(std::string_view path, std::uint32_t kept);

// The rules of `medium` for items whose paths `paths` gives (the window's):
// root entries from where each stands below its group folder, and the items
// whose paths are in `unstorable` (they hold a file the medium cannot hold,
// as measuring found) not grouped. The rules read `paths` while the run works.
[[nodiscard]] MediumRules RulesOfMedium(const Medium& medium, const ItemPaths& paths,
                                        std::vector<std::string> unstorable = {});

// Moves the entries the rules call unstorable, and those needing more root
// entries than the limit on their own, out of the sorted table into
// SetAside, keeping the order of the rest.
void SetAsideUnstorable(RunState& state, const MediumRules& rules);

// After the search, the split and "Not grouped": a group whose items need
// more root entries than the limit gives up its smallest items until they
// fit, and the items given up are grouped again by `search`, in new groups
// after the others, until every group keeps the limit. A stop leaves what is not regrouped in
// no group, as a stopped search does.
void KeepRootEntries(RunState& state, const MediumRules& rules, void (*search)(RunState&));

} // namespace sortiva
