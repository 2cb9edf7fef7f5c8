#pragma once

#include "FileCalls.h"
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
    std::string Target;             // an existing folder
    bool Move = false;              // else copy
    std::size_t NodeCount = 0;      // nodes of the group tree, root included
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
    std::vector<std::pair<std::string, std::string>>
        Renamed;                      // same name twice in a group: path, new name
    std::vector<std::string> Folders; // group folders made or reused
    bool Cancelled = false;
};

// Told of the progress between files; returning false cancels the build
// there: what was built stays, the rest is reported as not built.
class BuildProgress {
public:
    virtual ~BuildProgress() = default;
    virtual bool Continue(ItemIndex group, const std::string& item, ByteCount done,
                          ByteCount total) = 0;
};

// One folder per group (1 .. NodeCount - 1 but NotGroupedNumber), holding
// copies of its items (or the items themselves, moved) under their own
// names, folders whole. Removed items and items in no group are left alone.
// A failure in one item or group does not stop the others and is reported.
//
// Nothing is written through a link or outside a group folder: a group
// folder that is a link or a file is reported and not built into, and every
// name inside it is opened relative to it (see FileTransfer). Copies appear
// under their final names only when complete; a move within one file system
// is a rename, across file systems a complete copy before the source goes,
// and a failed move keeps its source whole. Links are copied as links. Two
// items of one group with the same name are both kept ("readme (2).txt");
// what an earlier build left in a group folder is merged into (folders) or
// replaced (files, links). An item path ending in "." or ".." (or "/") is
// built as the folder it names, under that folder's name; the root folder
// is refused. An item is never copied or moved into itself or onto itself.
// When moving, an item that lies inside another item of the build goes
// first, so that each reaches its own group folder.
//
// calls: the system calls used for the data and the renames; tests put
// faults there. Null: the system's own.
[[nodiscard]] BuildReport BuildGroups(const ItemTable& items, const BuildRequest& request,
                                      BuildProgress* progress = nullptr,
                                      FileCalls* calls = nullptr);

} // namespace sortiva
