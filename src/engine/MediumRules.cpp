/*
 * Fits groups to a medium's limits around a search that sees only sizes. Before the search,
 * entries the medium cannot hold move from the table to SetAside. After it, groups needing too
 * many root entries shed items, which are searched again by themselves and appended as new groups,
 * round after round until nothing is shed or a stop is requested. Both steps ask the same rule
 * callbacks, by item id.
 */
#include "MediumRules.h"

#include "FatNames.h"
#include "Medium.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace sortiva {

namespace {

// The first component of a path below the group folder: the name that
// stands in the root.
std::string_view RootName(std::string_view below)
{
    // Without a slash, find gives npos and substr returns the whole string: "Videos/a.mkv" becomes
    // "Videos", while "a.mkv" stays as it is.
    return below.substr(0, below.find('/'));
}

std::uint32_t RootEntriesOf(const MediumRules& rules, const FileItem& item)
{
    return rules.RootEntries ? rules.RootEntries(item.Id)
                             : FatEntriesOfName(RootName(rules.Name(item.Id)));
}

} // namespace

std::string_view PathBelowGroupFolder(std::string_view path, std::uint32_t kept)
{
    // For "/d/Videos/a.mkv" a kept of 12 gives "Videos/a.mkv"; a kept of 0, or one longer than the
    // path, falls back to the last component. The result is a view into path and lives no longer
    // than it.
    if (kept != 0 && kept <= path.size())
        return path.substr(path.size() - kept);
    return LastPathComponent(path);
}

MediumRules RulesOfMedium(const Medium& medium, const ItemPaths& paths,
                          std::vector<std::string> unstorable)
{
    MediumRules rules;
    rules.RootEntryLimit = medium.RootEntries;
    // The rule holds paths by reference, so paths must outlive it. The scratch string belongs to
    // the lambda and is reused, which is why a returned view may end with the next call.
    rules.Name = [&paths, scratch = std::string()](ItemId id) mutable {
        return PathBelowGroupFolder(paths.Path(id, scratch), paths.Kept(id));
    };
    // With an empty list the function stays empty too, so IsNone() can let a run without limits
    // skip the pass over the table.
    if (!unstorable.empty()) {
        std::sort(unstorable.begin(), unstorable.end());
        rules.Unstorable = [&paths, listed = std::move(unstorable),
                            scratch = std::string()](ItemId id) mutable {
            return std::binary_search(listed.begin(), listed.end(), paths.Path(id, scratch),
                                      std::less<>());
        };
    }
    return rules;
}

void SetAsideUnstorable(RunState& state, const MediumRules& rules)
{
    if (rules.IsNone())
        return;
    ItemTable& items = state.Items;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < state.ItemCount; ++i) {
        const FileItem& item = items[i];
        const bool tooManyEntries =
            rules.RootEntryLimit != 0 && RootEntriesOf(rules, item) > rules.RootEntryLimit;
        // Since kept also counts entries that stay in place, a copy is made only once there is a
        // gap: in A u B with u set aside, B at index 2 moves to index 1. Writes never pass the
        // read position, so the descending order survives.
        if (tooManyEntries || (rules.Unstorable && rules.Unstorable(item.Id)))
            state.SetAside.push_back(items[i]);
        else if (kept++ != i)
            items[kept - 1] = items[i];
    }
    items.resize(kept);
    state.ItemCount = static_cast<ItemIndex>(kept);
}

namespace {

// Works on one finished table: the constructor looks up every item's root entries, then Run
// alternates Trim and Regroup. The per-item vectors are indexed by table position, so the table
// must not be reordered or resized while a keeper is in use.
class RootEntryKeeper {
public:
    RootEntryKeeper(RunState& state, const MediumRules& rules)
        : st_(state), limit_(rules.RootEntryLimit), entries_(state.Items.size()),
          folder_(state.Items.size(), 0), notGrouped_(state.Items.size(), 0)
    {
        // Items kept under one first folder share its entries: the folders
        // are numbered by their name as FAT compares names.
        std::map<std::string, std::uint32_t> folders;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            entries_[i] = RootEntriesOf(rules, state.Items[i]);
            if (rules.RootEntries)
                continue;
            // Fetched anew because RootEntriesOf makes its own call of Name; the view is used up
            // before the next item's call.
            const std::string_view below = rules.Name(state.Items[i].Id);
            if (below.find('/') == std::string_view::npos)
                continue;
            // A name already present keeps its number, and numbers start at 1 because 0 means no
            // shared folder.
            const auto [at, added] = folders.emplace(
                FatNameKey(RootName(below)), static_cast<std::uint32_t>(folders.size() + 1));
            folder_[i] = at->second;
        }
    }

    void Run(void (*search)(RunState&))
    {
        // "Not grouped" leaves the tree while groups are added, and comes
        // back as its last node.
        std::string caption;
        const bool hadNotGrouped = st_.NotGroupedNumber != 0;
        if (hadNotGrouped) {
            caption = st_.Tree.Nodes.back().Caption;
            for (std::size_t i = 0; i < st_.Items.size(); ++i)
                if (st_.Items[i].Group == st_.NotGroupedNumber) {
                    // Remembered by position because the number is about to be freed: if "Not
                    // grouped" was node 4, the first new group becomes node 4. Group 0 also keeps
                    // these items out of Trim.
                    notGrouped_[i] = 1;
                    st_.Items[i].Group = 0;
                }
            st_.Tree.Nodes.pop_back();
        }
        // Node 0 is the root, so groups start at 1. Later rounds check just the groups added by
        // the last one, as the older ones already keep the limit.
        std::size_t firstNew = 1;
        while (true) {
            // An item needing more than the limit alone would be given up again whenever the
            // search grouped it; SetAsideUnstorable removes such items beforehand. Trimming comes
            // before the stop test, so groups formed by a stopped search are checked as well.
            const std::vector<std::size_t> given = Trim(firstNew);
            if (given.empty() || st_.Flags.StopRequested.load())
                break;
            firstNew = st_.Tree.Nodes.size();
            Regroup(given, search);
        }
        const bool anyNotGrouped =
            std::find(notGrouped_.begin(), notGrouped_.end(), 1) != notGrouped_.end();
        if (!anyNotGrouped) {
            st_.NotGroupedNumber = 0;
            return;
        }
        // The number may differ from the earlier one by the groups added meanwhile, so the items
        // and the node's total are written afresh.
        st_.NotGroupedNumber =
            st_.Tree.AddChild(hadNotGrouped ? caption : "Not grouped", ImageNotGrouped);
        ByteCount total = 0;
        for (std::size_t i = 0; i < st_.Items.size(); ++i)
            if (notGrouped_[i] != 0) {
                st_.Items[i].Group = st_.NotGroupedNumber;
                total = SaturatingAdd(total, st_.Items[i].Size);
            }
        st_.Tree.Nodes[st_.NotGroupedNumber].Data = total;
    }

private:
    // Groups from `first` on that hold too many root entries give up their
    // smallest items; returns those, which are then in no group.
    std::vector<std::size_t> Trim(std::size_t first)
    {
        const std::size_t nodes = st_.Tree.Nodes.size();
        std::vector<std::vector<std::size_t>> members(nodes);
        for (std::size_t i = 0; i < st_.Items.size(); ++i) {
            const ItemIndex group = st_.Items[i].Group;
            if (group >= first && group < nodes)
                members[group].push_back(i);
        }
        std::vector<std::size_t> given;
        for (std::size_t group = first; group < nodes; ++group) {
            std::vector<std::size_t>& list = members[group];
            // A shared folder's entries count with its first item, and are
            // freed with its last.
            std::map<std::uint32_t, std::size_t> sharing;
            std::uint64_t total = 0;
            // Suppose two items share a folder of 3 entries and a third item takes 2: the total is
            // 5, not 8. With a limit of 4 and the folder's items smallest, giving up the first
            // frees nothing and giving up the second leaves 2.
            for (const std::size_t i : list)
                if (folder_[i] == 0 || sharing[folder_[i]]++ == 0)
                    total += entries_[i];
            if (total <= limit_)
                continue;
            // Smallest first, and of equal sizes the one with more entries:
            // the group loses the least room for the entries it frees.
            std::sort(list.begin(), list.end(), [this](std::size_t a, std::size_t b) {
                const ByteCount sa = st_.Items[a].Size, sb = st_.Items[b].Size;
                return sa != sb ? sa < sb : entries_[a] > entries_[b];
            });
            ByteCount size = 0;
            for (const std::size_t i : list)
                size += st_.Items[i].Size;
            for (const std::size_t i : list) {
                if (total <= limit_)
                    break;
                if (folder_[i] == 0 || --sharing[folder_[i]] == 0)
                    total -= entries_[i];
                size -= st_.Items[i].Size;
                st_.Items[i].Group = 0;
                given.push_back(i);
            }
            // The caption was made for the full group, so it is set again from the size that
            // remains.
            SetGroupCaption(st_.Tree, static_cast<ItemIndex>(group), size);
        }
        return given;
    }

    // Forms new groups of `given` after the present ones.
    void Regroup(std::vector<std::size_t> given, void (*search)(RunState&))
    {
        // Largest first, as the search needs; equal sizes in table order.
        std::sort(given.begin(), given.end(), [this](std::size_t a, std::size_t b) {
            const ByteCount sa = st_.Items[a].Size, sb = st_.Items[b].Size;
            return sa != sb ? sa > sb : a < b;
        });
        ItemTable table;
        table.reserve(given.size());
        for (const std::size_t i : given) {
            // The copy carries just the size; results are matched by position, so table[k] must
            // still stand for given[k] after the search.
            FileItem copy;
            copy.Size = st_.Items[i].Size;
            table.push_back(copy);
        }
        // Sharing the flags lets a stop request reach this search too, while its groups go into a
        // tree of its own.
        RunState sub(table, st_.Flags);
        sub.GroupSize = st_.GroupSize;
        sub.LowerBound = st_.LowerBound;
        sub.ItemCount = static_cast<ItemIndex>(table.size());
        search(sub);
        // Translates node numbers of the separate tree into the run's: if the run has nodes 0 to
        // 4, the search's group 1 becomes 5. Items it left at 0 stay in no group.
        std::vector<ItemIndex> number(sub.Tree.Nodes.size(), 0);
        for (std::size_t node = 1; node < sub.Tree.Nodes.size(); ++node) {
            number[node] = st_.Tree.AddChild({}, ImageGroup);
            SetGroupCaption(st_.Tree, number[node], sub.Tree.Nodes[node].Data);
        }
        for (std::size_t k = 0; k < given.size(); ++k)
            if (table[k].Group != 0)
                st_.Items[given[k]].Group = number[table[k].Group];
    }

    RunState& st_;
    const std::uint32_t limit_;
    std::vector<std::uint32_t> entries_;
    std::vector<std::uint32_t> folder_; // the shared first folder's number; 0: none
    std::vector<char> notGrouped_;
};

} // namespace

void KeepRootEntries(RunState& state, const MediumRules& rules, void (*search)(RunState&))
{
    if (rules.RootEntryLimit == 0 || state.Items.empty())
        return;
    RootEntryKeeper(state, rules).Run(search);
}

} // namespace sortiva
