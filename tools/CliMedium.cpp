/*
 * Turns the command line's medium options into figures the grouping run can use, and afterwards
 * tells which grouped names FAT would not keep. ResolveCliMedium has to come before the run,
 * because it rewrites the group size in the options. CliMediumRules then supplies per-item answers
 * through callbacks keyed by item id, while CheckGroupsForMedium needs the finished RunResult and
 * yields problems that MediumProblemText turns into lines. The preset listing stands apart and
 * works out its sizes with the same UsableGroupSize as the resolving does.
 */
#include "CliMedium.h"

#include "FatNames.h"
#include "MediumCheck.h"
#include "MediumRules.h"
#include "SizeText.h"

#include <algorithm>
#include <map>
#include <memory>

namespace sortiva {

std::optional<MediumChoice> ResolveCliMedium(CliOptions& options)
{
    // "none" only drops the preset: given together with a block size, entry overhead or reserve it
    // still yields a medium, built from those figures.
    const bool preset = options.MediumName && *options.MediumName != "none";
    const bool own = options.BlockSize || options.EntryOverhead || options.Reserve;
    if (!preset && !own)
        return std::nullopt;
    MediumChoice choice;
    // The name must already be known as a preset's, since the lookup's result is dereferenced
    // unchecked.
    if (preset)
        choice = ChoiceOfPreset(*FindMediumPreset(*options.MediumName));
    if (options.BlockSize)
        choice.Figures.AllocationUnit = *options.BlockSize;
    if (options.EntryOverhead)
        choice.Figures.EntryOverhead = *options.EntryOverhead;
    if (options.Reserve)
        choice.Figures.Reserve = *options.Reserve;
    // Without this flag a preset's own capacity stands. The group size is read here as the
    // capacity and overwritten below with the usable rest, so a second call on the same options
    // would take the reserve off twice.
    if (options.GroupSizeGiven)
        choice.Capacity = options.Run.GroupSize;
    ByteCount usable = 0;
    try {
        // Worked out only after all replacements, so the reserve is that of the final figures.
        usable = UsableGroupSize(choice.Figures, choice.Capacity);
    } catch (const MediumError& e) {
        throw UsageError(std::string("medium: ") + e.what());
    }
    options.Run.GroupSize = usable;
    return choice;
}

std::string MediumListText()
{
    std::string text;
    for (const MediumPreset& preset : MediumPresets()) {
        const Medium& m = preset.Figures;
        const ByteCount usable = UsableGroupSize(m, preset.Capacity);
        std::string entry = std::to_string(m.EntryOverhead) + " bytes";
        // The name part is charged per chunk, so it is printed only when both the chunk and its
        // cost are set.
        if (m.NameChunk != 0 && m.NameOverhead != 0)
            entry += " + " + std::to_string(m.NameOverhead) + " per " +
                     std::to_string(m.NameChunk) + " bytes of name";
        text += std::string(preset.Name) + "\t" + std::string(preset.DisplayName) + "\n";
        text += "    capacity " + std::to_string(preset.Capacity) + " bytes (" +
                SizeToText(preset.Capacity) + "), block " + std::to_string(m.AllocationUnit) +
                " bytes, entry " + entry + "\n";
        text += "    folder " + std::to_string(m.FolderUnits) + " blocks + " +
                std::to_string(m.FolderOverhead) + " bytes, reserve " + std::to_string(m.Reserve) +
                " bytes (" + std::to_string(MediumReserve(m, preset.Capacity)) +
                " in all), group size " + std::to_string(usable) + " bytes (" + SizeToText(usable) +
                ")\n";
        if (m.MaxFileLength != 0)
            text += "    files up to " + std::to_string(m.MaxFileLength) + " bytes\n";
        if (m.RootEntries != 0)
            text += "    root folder of " + std::to_string(m.RootEntries) + " entries\n";
        if (m.FatNames)
            text += "    names as FAT keeps them (no : * ? \" < > | \\, no trailing dot or "
                    "space, case ignored), no links\n";
        if (m.Base64Line != 0)
            text += "    sent as base64 text in lines of " + std::to_string(m.Base64Line) +
                    " characters\n";
    }
    return text;
}

MediumRules CliMediumRules(const Medium& medium, PathStore& paths, const StoreItemPaths& view,
                           std::size_t count, const std::vector<std::size_t>& tooLarge)
{
    MediumRules rules;
    if (!tooLarge.empty()) {
        // One flag per item makes each query a plain index instead of a search. Copies of the
        // callback share the table and keep it alive; the numbers in `tooLarge` and the ids asked
        // for must be below `count`.
        auto unstorable = std::make_shared<std::vector<char>>(count, 0);
        for (const std::size_t number : tooLarge)
            (*unstorable)[number] = 1;
        rules.Unstorable = [unstorable](ItemId id) { return (*unstorable)[id] != 0; };
    }
    // A name takes at most 21 entries (255 UTF-16 units): fewer items than
    // the root's share of that can never fill it.
    constexpr std::uint64_t mostEntries = 21;
    // With 512 root entries, 24 items need at most 504 and return here without loading paths; 25
    // could need 525 and go on. Unstorable, if set, is kept either way.
    if (medium.RootEntries == 0 || count * mostEntries <= medium.RootEntries)
        return rules;
    paths.Load();
    rules.RootEntryLimit = medium.RootEntries;
    // The buffer belongs to the callback and is reused by each call, so a result pointing into it
    // must be used before the next one.
    rules.Name = [&view, scratch = std::string()](ItemId id) mutable {
        return PathBelowGroupFolder(view.Path(id, scratch), view.Kept(id));
    };
    return rules;
}

std::vector<MediumProblem> CheckGroupsForMedium(const Medium& medium,
                                                const std::vector<ResultItem>& items,
                                                const ItemPaths& paths, std::size_t firstMeasured,
                                                const RunResult& result)
{
    std::vector<MediumProblem> problems;
    if (!medium.FatNames)
        return problems;
    const std::size_t nodes = result.Tree.Nodes.size();
    // Each group's names by their FAT keys, folder by folder: an item kept
    // under "Videos/a" stands in "Videos", which stands in the root. The same
    // name twice is no clash, as the build numbers the second one or, for
    // the folders of pieces, fills the one folder.
    std::map<std::pair<ItemIndex, std::string>, std::string> places;
    std::vector<MediumFinding> findings;
    std::string scratch;
    for (const ResultItem& item : items) {
        if (!InGroupNode(item.Group, nodes) || item.Group == result.NotGroupedNumber)
            continue;
        // `placed`, `name` and `exact` are views into this copy, which therefore has to last for
        // the item's whole pass.
        const std::string path(paths.Path(item.Id, scratch));
        const std::string_view placed = PathBelowGroupFolder(path, paths.Kept(item.Id));
        std::string key;
        // "Videos/a" takes two passes: "Videos" with slash at 6, then "a" with slash at the length
        // 8; start becomes 9 and ends the loop.
        for (std::size_t start = 0; start <= placed.size();) {
            const std::size_t slash = std::min(placed.find('/', start), placed.size());
            const std::string_view name = placed.substr(start, slash - start);
            const std::string_view exact = placed.substr(0, slash);
            key += FatNameKey(name);
            const auto [known, added] =
                places.emplace(std::pair(item.Group, key), std::string(exact));
            // The first spelling seen stays in the map. After "Videos/a", the item "videos/b" has
            // the same key for its folder but another spelling, so it is reported there; going
            // deeper would only repeat the clash.
            if (!added && known->second != exact) {
                problems.push_back({item.Group, path,
                                    "differs only in case from '" + known->second +
                                        "' in the same group, which FAT and exFAT take for the "
                                        "same name"});
                break;
            }
            // A folder the build makes for kept paths, its name checked once.
            if (added && slash < placed.size()) {
                // Only folders are checked here; the last component is left to the item's own
                // check below.
                const std::string problem = FatNameProblem(name);
                if (!problem.empty())
                    problems.push_back({item.Group,
                                        path.substr(0, path.size() - placed.size() + slash),
                                        FatNameWhat(problem)});
            }
            key += '/';
            start = slash + 1;
        }
        findings.clear();
        // The split goes by id, not by position in `items`, so their order does not matter. An
        // item with a case clash still gets this check.
        if (item.Id >= firstMeasured) {
            CheckItemForFat(path, findings);
        } else {
            const std::string problem = FatNameProblem(LastPathComponent(path));
            if (!problem.empty())
                findings.push_back({path, FatNameWhat(problem)});
        }
        for (MediumFinding& finding : findings)
            problems.push_back({item.Group, std::move(finding.Path), std::move(finding.What)});
    }
    // By group, each group's in the order found.
    std::vector<std::size_t> order(problems.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // std::sort is not stable, so the index breaks ties: problems of groups 2, 1, 2 come out as
    // indices 1, 0, 2.
    std::sort(order.begin(), order.end(), [&problems](std::size_t a, std::size_t b) {
        return problems[a].Group != problems[b].Group ? problems[a].Group < problems[b].Group
                                                      : a < b;
    });
    std::vector<MediumProblem> sorted;
    sorted.reserve(problems.size());
    // Each index occurs once in `order`, so no problem is moved from twice.
    for (const std::size_t i : order)
        sorted.push_back(std::move(problems[i]));
    return sorted;
}

std::string MediumProblemText(const MediumProblem& problem)
{
    std::string text = "sortiva-cli: warning: ";
    if (problem.Group != 0)
        text += "group " + std::to_string(problem.Group) + ": ";
    return text + problem.Path + ": " + problem.What + "\n";
}

} // namespace sortiva
