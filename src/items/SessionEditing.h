#pragma once

#include "Session.h"

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace sortiva {

// What the user does with a run's result, over the document alone: the views
// pass the items of the rows concerned and show what comes back. None of these
// reorders or shortens the item table except Flush, so an item index held by
// a row stays valid.

// Passed as `shown` when no node of the tree is selected.
inline constexpr ItemIndex NoNode = std::numeric_limits<ItemIndex>::max();

// The items of node `group`, in table order, leaving out removed ones
// (group 0, the root, lists the items in no group).
[[nodiscard]] std::vector<ItemIndex> GroupMembers(const ItemTable& items, ItemIndex group);

// The total size of these items.
[[nodiscard]] ByteCount TotalOf(const ItemTable& items, const std::vector<ItemIndex>& which);

// Moves `taken` (the rows taken out of the list) to node `target`. The target's
// total grows by their sizes; the shown node's total becomes the total of the
// rows `left` in the list, as the status bar shows it. A total out of the tree
// (no tree, or NoNode) is not touched. Returns the size moved.
ByteCount MoveItems(Session& session, const std::vector<ItemIndex>& taken,
                    const std::vector<ItemIndex>& left, ItemIndex shown, ItemIndex target);

// Marks `taken` removed: they stay in the table, never listed again, until the
// next run drops them or Flush empties the table. The shown node's total
// becomes the total of the rows `left`. Returns the size removed.
ByteCount RemoveItems(Session& session, const std::vector<ItemIndex>& taken,
                      const std::vector<ItemIndex>& left, ItemIndex shown);

// Cancel: dissolves every group (each item not removed goes back to group 0;
// a removed one keeps its number) and forgets the tree. Returns the items to
// list, in table order. False in `dissolved` without a tree: nothing changes.
[[nodiscard]] std::vector<ItemIndex> DissolveGroups(Session& session, bool& dissolved);

// Flush: empties the table and forgets the tree.
void Flush(Session& session);

// Case-insensitive text order: byte by byte, a to z taken as their capitals
// and nothing else folded (bytes above 127 compare as they are, so a name
// that is not valid UTF-8 still has its place); then the shorter text first.
// Negative, zero or positive: the first differing bytes' difference, else
// the lengths' difference.
[[nodiscard]] int CompareText(std::string_view a, std::string_view b);

// The list's column order: column 0 ("Files") by CompareText of the paths,
// column 1 ("Size") largest first; times direction (+1 or -1). Negative when
// item a comes before item b.
[[nodiscard]] int CompareItems(const Session& session, ItemIndex a, ItemIndex b, int column,
                               int direction);

} // namespace sortiva
