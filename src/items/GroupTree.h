#pragma once

#include "ByteCount.h"

#include <string>
#include <vector>

namespace sortiva {

// Pictures of the window's image list that tree nodes use.
enum TreeImage : int { ImageRoot = 0, ImageGroup = 1, ImageNotGrouped = 2 };

struct GroupTreeNode {
    std::string Caption;
    ByteCount Data = 0; // the total size of the node's entries
    int ImageIndex = ImageRoot;

    friend bool operator==(const GroupTreeNode&, const GroupTreeNode&) = default;
};

// The group tree of one run as plain data: the root "Groups" at position 0,
// then its children in the order they were made. A node's position is its
// depth-first index and so the group number of its entries. The window shows
// this tree; the engine builds it without touching any window.
struct GroupTree {
    std::vector<GroupTreeNode> Nodes;

    // Empties the tree and adds the root "Groups".
    void Reset();
    // Appends a node as the last child of the root; returns its number.
    ItemIndex AddChild(std::string caption, int image);
    [[nodiscard]] std::size_t GroupCount() const { return Nodes.empty() ? 0 : Nodes.size() - 1; }
};

// The caption of group node `number`: the number, ".", two spaces and the
// size text of its total ("3.  1.4 Mb").
[[nodiscard]] std::string GroupCaption(ItemIndex number, ByteCount total,
                                       char decimalSeparator = '.');

// Sets a group node's caption (GroupCaption) and stores total as its data.
void SetGroupCaption(GroupTree& tree, ItemIndex number, ByteCount total,
                     char decimalSeparator = '.');

} // namespace sortiva
