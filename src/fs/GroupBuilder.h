#pragma once

#include "FileCalls.h"
#include "ItemPaths.h"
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
    // Said once per build, not failures: what the destination's file system
    // could not hold (the data is built without it), and staging folders of
    // an interrupted build that were removed.
    std::vector<std::string> Notes;
    bool Cancelled = false;
};

// What a build does before its first item, in this order. On a slow or
// remote target, or with many groups, it can take seconds.
enum class BuildStep {
    CheckingItems, // each item's path and the folder it lies in
    OpeningTarget,
    GroupFolders, // made, cleared of an interrupted build's leftovers, tested for case
};

// Told of the progress between files; returning false cancels the build
// there: what was built stays, the rest is reported as not built, and no
// staging folder is left. A flag that a signal handler sets is all a front
// needs to cancel from a signal.
class BuildProgress {
public:
    virtual ~BuildProgress() = default;
    virtual bool Continue(ItemIndex group, const std::string& item, ByteCount done,
                          ByteCount total) = 0;
    // Told as each step of the preparation starts, and for the group folders
    // before each one (done of count prepared); false cancels as Continue's does.
    virtual bool Preparing(BuildStep /*step*/, std::size_t /*done*/, std::size_t /*count*/)
    {
        return true;
    }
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
// is a rename, across file systems a complete copy, flushed to disk with
// the rest of its group before any source goes; a failed move keeps its
// source whole, and so does a file that changed after it was copied. Copies
// keep what cp -a keeps (see FileTransfer); links are copied as links. Two
// items of one group with the same name are both kept ("readme (2).txt"),
// names compared as the group folder's file system compares them (a
// file system that ignores case takes "Readme" and "README" for one). What
// an earlier build left in a group folder is merged into (folders) or
// replaced (files, links); a file or folder of the user's in the way of an
// item of the other kind is kept and reported. An item path ending in "."
// or ".." is built as the folder it names, under that folder's name; one
// ending in "/" must be a folder, never a link; the root folder is refused.
// An item that lies in a group folder of this build is refused before
// anything is written: building the others could overwrite or move it
// before its turn. Items of the table that are not built (in no group,
// "Not grouped", removed) and lie in a group folder keep their names there
// all the same. Pieces of split folders (ItemPaths::Kept) share the folders
// of their kept paths, unless one would land on or inside another: that
// one goes under its first folder's next number ("Videos (2)/sub/x"). An
// item is never copied or moved into itself or onto itself. When moving,
// an item that lies inside another item of the build goes first, so that
// each reaches its own group folder. Staging folders that an interrupted
// build left in a group folder, or in a folder on a piece's way, are
// removed (Notes); those of a build still running are not.
//
// calls: the system calls used for the data and the renames; tests put
// faults there. Null: the system's own.
// `paths` gives each item's path and the part of it kept (ItemPaths).
[[nodiscard]] BuildReport BuildGroups(const ItemTable& items, const ItemPaths& paths,
                                      const BuildRequest& request,
                                      BuildProgress* progress = nullptr,
                                      FileCalls* calls = nullptr);

} // namespace sortiva
