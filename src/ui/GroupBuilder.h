#pragma once

#include "ItemTable.h"

#include <string>
#include <vector>

namespace sortiva {

// Plain C++, no window code: the headless front builds through it too.

// Whether path names an existing folder (a link to one counts).
[[nodiscard]] bool FolderExists(const std::string& path);
// The target folder text without one trailing separator ("/data/" -> "/data").
[[nodiscard]] std::string WithoutTrailingSeparator(const std::string& target);
// target + "/Sortiva." + number.
[[nodiscard]] std::string GroupFolder(const std::string& target, ItemIndex number);

struct BuildRequest {
    std::string Target;            // an existing folder
    bool Move = false;             // else copy
    std::size_t NodeCount = 0;     // nodes of the group tree, root included
    ItemIndex NotGroupedNumber = 0; // skipped; 0 = none
};

// One thing that was not built as asked.
struct BuildProblem {
    ItemIndex Group = 0;
    std::string Path; // the item, or the file inside it, or the group folder
    std::string What;
};

struct BuildReport {
    std::vector<BuildProblem> Problems; // failures: nothing of these was lost
    std::vector<std::pair<std::string, std::string>> Renamed; // same name twice in a group: path, new name
    std::vector<std::string> Folders;   // group folders made or reused
    bool Cancelled = false;
};

// Told of the progress between files; returning false cancels the build
// there: what was built stays, the rest is reported as not built.
class BuildProgress {
public:
    virtual ~BuildProgress() = default;
    virtual bool Continue(ItemIndex group, const std::string& item, ByteCount done, ByteCount total) = 0;
};

// One folder per group (1 .. NodeCount - 1 but NotGroupedNumber), holding
// copies of its items (or the items themselves, moved) under their own
// names, folders whole. Removed items and items in no group are left alone.
// A failure in one item or group does not stop the others and is reported;
// a move never loses data: within one file system it is a rename, across
// file systems the data is copied in full before the source is removed, and
// any failure leaves the source in place. Links are copied as links. Two
// items of one group with the same name are both kept ("readme (2).txt");
// files an earlier build left in a group folder are replaced. An item is
// never copied or moved into itself or onto itself.
[[nodiscard]] BuildReport BuildGroups(const ItemTable& items, const BuildRequest& request,
                                      BuildProgress* progress = nullptr);

} // namespace sortiva
