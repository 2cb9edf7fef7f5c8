#include "RunReport.h"

#include "SizeText.h"

namespace sortiva {

namespace {

bool IsValidUtf8(const std::string& text)
{
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// A path as JSON text: as it is when it is valid UTF-8, else with U+FFFD
// in place of the bytes that are not.
nlohmann::ordered_json PathJson(const std::string& path)
{
    if (IsValidUtf8(path))
        return path;
    return nlohmann::ordered_json::parse(
        nlohmann::json(path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace

nlohmann::ordered_json RunToJson(const RunResult& result, const ItemTable& items)
{
    using json = nlohmann::ordered_json;
    json out;
    out["group_size"] = result.Limits.GroupSize;
    out["lower_bound"] = result.Limits.LowerBound;
    out["merge_limit"] = result.Limits.MergeLimit;

    json groups = json::array();
    json notGrouped = nullptr;
    for (std::size_t number = 1; number < result.Tree.Nodes.size(); ++number) {
        const TGroupNode& node = result.Tree.Nodes[number];
        if (number == result.NotGroupedNumber)
            notGrouped = json{{"number", number}, {"total", node.Data}};
        else
            groups.push_back(json{{"number", number}, {"total", node.Data}, {"caption", node.Caption}});
    }
    out["groups"] = std::move(groups);
    out["not_grouped"] = std::move(notGrouped);

    json list = json::array();
    for (const TFileItem& item : items) {
        if (item.Removed)
            continue;
        json entry;
        entry["path"] = PathJson(item.Path);
        if (!IsValidUtf8(item.Path))
            entry["path_hex"] = Hex(item.Path);
        entry["size"] = item.Size;
        entry["group"] = item.Group;
        list.push_back(std::move(entry));
    }
    out["items"] = std::move(list);
    return out;
}

nlohmann::ordered_json BuildToJson(const BuildReport& report)
{
    using json = nlohmann::ordered_json;
    json folders = json::array();
    for (const std::string& folder : report.Folders)
        folders.push_back(PathJson(folder));
    json renamed = json::array();
    for (const auto& [path, name] : report.Renamed)
        renamed.push_back(json{{"path", PathJson(path)}, {"name", PathJson(name)}});
    json problems = json::array();
    for (const BuildProblem& p : report.Problems)
        problems.push_back(json{{"group", p.Group}, {"path", PathJson(p.Path)}, {"what", p.What}});
    return json{{"folders", folders}, {"renamed", renamed}, {"problems", problems},
                {"cancelled", report.Cancelled}};
}

void WriteListing(std::ostream& out, const RunResult& result, const ItemTable& items)
{
    const RunLimits& limits = result.Limits;
    out << "Group size " << limits.GroupSize << " bytes (" << SizeToText(limits.GroupSize)
        << "), accepted from " << limits.LowerBound << " bytes, merging "
        << (limits.MergeLimit ? "files up to " + std::to_string(limits.MergeLimit) + " bytes"
                              : std::string("off"))
        << "\n";

    const std::size_t nodes = result.Tree.Nodes.size();
    std::vector<std::vector<const TFileItem*>> members(nodes);
    std::vector<const TFileItem*> loose;
    for (const TFileItem& item : items) {
        if (item.Removed)
            continue;
        if (item.Group > 0 && item.Group < nodes)
            members[item.Group].push_back(&item);
        else
            loose.push_back(&item);
    }
    const auto listFiles = [&](const std::vector<const TFileItem*>& files) {
        for (const TFileItem* item : files)
            out << "    " << SizeToText(item->Size) << "\t" << item->Path << "\n";
    };
    for (std::size_t number = 1; number < nodes; ++number) {
        const TGroupNode& node = result.Tree.Nodes[number];
        out << "\n" << node.Caption;
        if (number == result.NotGroupedNumber)
            out << "  " << SizeToText(node.Data) << " (larger than the group size)";
        out << "\n";
        listFiles(members[number]);
    }
    if (!loose.empty()) {
        out << "\nIn no group\n";
        listFiles(loose);
    }
    if (nodes <= 1 && loose.empty())
        out << "\nNo items.\n";
}

} // namespace sortiva
