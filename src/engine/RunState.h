#pragma once

#include "Combination.h"
#include "GroupTree.h"
#include "ItemTable.h"
#include "RunFlags.h"
#include "SearchHooks.h"

namespace sortiva {

// Everything the steps of one grouping run share. It lives for one run and
// belongs to the thread that runs it; only Flags is shared with the window.
struct RunState {
    RunState(ItemTable& items, RunFlags& flags) : Items(items), Flags(flags) {}

    ItemTable& Items;
    RunFlags& Flags;
    SearchHooks* Hooks = nullptr;

    ByteCount GroupSize = 0;  // G
    ByteCount LowerBound = 0; // G - T: a combination reaching it is taken at once
    ByteCount MergeLimit = 0; // F; 0 = no merging
    ItemIndex ItemCount = 0;  // entries of Items taking part; equals Items.size()

    std::vector<FileItem> SetAside;      // entries above G while the search runs
    std::vector<FileItem> PackagedFiles; // small files, while packages stand in for them

    GroupTree Tree;          // root "Groups", then one node per group
    ItemIndex RootNode = 0;  // the root's number
    ItemIndex GroupNode = 0; // the node made last
    Combination Best;        // best combination of the cycle; Sum 0 = none
    ItemIndex NotGroupedNumber = 0;
};

} // namespace sortiva
