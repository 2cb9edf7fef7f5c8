#pragma once

#include "ItemPaths.h"
#include "ItemTable.h"
#include "ListFormat.h"

#include <string>
#include <utility>
#include <vector>

namespace sortiva {

// "Sortiva.N.list", the list of group N.
[[nodiscard]] std::string GroupListName(ItemIndex group);

struct ListRequest {
    std::string Folder; // an existing folder; a link to one is taken
    ListFormat Format = ListFormat::Plain;
    std::size_t NodeCount = 0;      // nodes of the group tree, root included
    ItemIndex NotGroupedNumber = 0; // no list; 0 = none
};

// One thing that was not written as asked.
struct ListProblem {
    ItemIndex Group = 0; // 0: the folder itself
    std::string Path;    // the item, or the list file, or the folder
    std::string What;
};

struct ListReport {
    std::vector<ListProblem> Problems;
    std::vector<std::string> Written; // list files in place, full paths
    // graft: items that stand elsewhere than under their own name (or a
    // piece's kept path), numbered where they meet others, as a build
    // numbers them (see PlaceGroup): path, path below the image's root.
    std::vector<std::pair<std::string, std::string>> Renamed;
    // Sortiva.N.list files in the folder of no group of this tree (an earlier
    // run's): left alone, so a script that reads Sortiva.*.list can be warned.
    std::vector<std::string> Stale;
};

// Writes one list per group (1 .. NodeCount - 1 but NotGroupedNumber) into
// request.Folder, naming its items in table order; removed items and items
// in no group are left out, and an empty group gets an empty list.
//
// A graft list puts each item where a build onto a file system that tells
// case apart puts it in the group folder (PlaceOf, PlaceGroup): names are
// compared byte for byte, as xorriso merges only entries at exactly the
// same path, so no entry lands on or inside another and an image holds
// what the group folder holds. An item a build refuses ("D/" that is a
// link), or one whose name there is longer than an image keeps (a numbered
// name of over 255 bytes), cannot be listed faithfully and is reported.
//
// Every item is checked before anything is written: when one cannot be
// expressed in the format, nothing is written and every such item is
// reported. Each list is written under a temporary name created exclusively
// in the folder, without following links, flushed to disk and then renamed
// over Sortiva.N.list, so a list is either whole or absent and a link at
// that name is replaced, never followed. A failure in one list does not stop
// the others and is reported; what it left behind under the temporary name
// is removed.
// `paths` gives each item's path and the part of it kept (ItemPaths).
[[nodiscard]] ListReport WriteGroupLists(const ItemTable& items, const ItemPaths& paths,
                                         const ListRequest& request);

} // namespace sortiva
