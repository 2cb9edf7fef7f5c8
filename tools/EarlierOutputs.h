#pragma once

#include "ItemTable.h"

#include <string>
#include <vector>

namespace sortiva {

// The group numbers one run forms: 1 .. nodes - 1 but its "Not grouped" node.
struct RunGroups {
    std::size_t Nodes = 0;    // nodes of the group tree, root included
    ItemIndex NotGrouped = 0; // 0 = none
    [[nodiscard]] bool Has(std::uint64_t number) const
    {
        return number >= 1 && number < Nodes && number != NotGrouped;
    }
};

// The entries of `folder` named "Sortiva.N" + suffix (N a number written as
// the run writes it, no leading zero) whose N is no group of `groups`: what
// an earlier run left there, which this run would not replace. Full paths,
// by number. Links are named, never followed; a folder that cannot be read
// gives nothing (the writer that comes next reports it).
[[nodiscard]] std::vector<std::string>
EarlierOutputs(const std::string& folder, const std::string& suffix, const RunGroups& groups);

} // namespace sortiva
