#include "GroupTree.h"

#include "SizeText.h"

namespace sortiva {

void GroupTree::Reset()
{
    Nodes.clear();
    Nodes.push_back({"Groups", 0, ImageRoot});
}

ItemIndex GroupTree::AddChild(std::string caption, int image)
{
    Nodes.push_back({std::move(caption), 0, image});
    return static_cast<ItemIndex>(Nodes.size() - 1);
}

std::string GroupCaption(ItemIndex number, ByteCount total, char decimalSeparator)
{
    return std::to_string(number) + ".  " + SizeToText(total, decimalSeparator);
}

void SetGroupCaption(GroupTree& tree, ItemIndex number, ByteCount total, char decimalSeparator)
{
    GroupTreeNode& node = tree.Nodes.at(number);
    node.Caption = GroupCaption(number, total, decimalSeparator);
    node.Data = total;
}

} // namespace sortiva
