#pragma once

#include "GroupingRun.h"
#include "LiteralSearch.h"

#include <string>
#include <vector>

namespace sortiva::testing {

// The name of the entry a MakeTable gave this id: its first position ("a",
// "b", ..., "f26", ...).
inline std::string ItemName(ItemId id)
{
    if (id < 26)
        return std::string(1, static_cast<char>('a' + id));
    std::string name = "f"; // appended, not "f" + ...: GCC 12 warns falsely there
    name += std::to_string(id);
    return name;
}

// An item table from sizes; each entry's id is its first position.
inline ItemTable MakeTable(const std::vector<ByteCount>& sizes)
{
    ItemTable items;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        FileItem item;
        item.Id = static_cast<ItemId>(i);
        item.Size = sizes[i];
        items.push_back(item);
    }
    return items;
}

// Options in plain bytes: group size G, a fixed tolerance T (none when
// negative) and a fixed merge limit F (none when 0).
inline RunOptions ByteSettings(ByteCount g, long long t, ByteCount f)
{
    RunOptions options;
    options.GroupSize = g;
    if (t >= 0)
        options.Tolerance = {LimitMode::Fixed, 0, static_cast<ByteCount>(t)};
    if (f != 0)
        options.Merge = {LimitMode::Fixed, 0, f};
    return options;
}

// A clock that stands still unless a test moves it.
struct ManualClock {
    std::int64_t Now = 0;
    RunClock Clock()
    {
        return RunClock([this] { return Now; });
    }
};

inline std::vector<ItemIndex> Groups(const ItemTable& items)
{
    std::vector<ItemIndex> groups;
    for (const FileItem& item : items)
        groups.push_back(item.Group);
    return groups;
}

inline std::vector<std::string> Paths(const ItemTable& items)
{
    std::vector<std::string> paths;
    for (const FileItem& item : items)
        paths.push_back(ItemName(item.Id));
    return paths;
}

inline std::vector<std::string> Captions(const GroupTree& tree)
{
    std::vector<std::string> captions;
    for (const GroupTreeNode& node : tree.Nodes)
        captions.push_back(node.Caption);
    return captions;
}

} // namespace sortiva::testing
