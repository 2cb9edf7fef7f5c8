#pragma once

#include "FileItem.h"
#include "ItemPaths.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sortiva {

// Where one item of a group lands below its group folder. A build and a
// graft list place items by the same rule (PlaceOf, then PlaceGroup), so
// that an image made from the list holds what the group folder holds.
struct ItemPlace {
    const FileItem* Item = nullptr;
    std::string Path;       // the item's path as given (ItemPaths)
    std::uint32_t Kept = 0; // and the bytes of it kept under the group folder
    std::string Source;     // its path, "." and ".." resolved: the last component is a name
    std::string Name;       // its name in the group folder, or in Within
    std::string Within;     // a piece of a split folder: the folders it goes in ("Videos/sub")
    std::string Refused;    // why it lands nowhere; the rest is then unset
};

// The item's own place, before it meets the other items of its group.
// "A/sub/.." names the folder A and lands as A, never as ".." (which would
// put its content beside the group folder). A trailing "/" names the folder
// a link points to under the link's name, as cp -r does, so it must be a
// folder, never a link. A piece (ItemPaths::Kept) keeps its path below the
// group folder, and no part of it may lead out of there. The root folder
// and an empty path are refused. Reads the file system for "." and ".."
// (realpath) and for a trailing "/" (lstat), nothing else.
// `paths` gives the item's path; the place holds a copy of it.
[[nodiscard]] ItemPlace PlaceOf(const FileItem& item, const ItemPaths& paths);

// How two names are taken for one.
enum class NameMatch {
    Exact,  // byte for byte, as most Linux file systems and an image's tree compare
    Folded, // as a file system that ignores case compares (FoldedName)
};

// Gives the places of one group's items (table order; refused ones are
// passed over) names that meet nothing else. Pieces go first: pieces of one
// name's folders share them ("Videos/a" and "Videos/b" from two dropped
// "Videos") as long as none lands on or inside another (a whole
// "Videos/sub" and a piece "Videos/sub/x"): such a piece goes under its
// first folder's next number ("Videos (2)/sub/x"), where it meets nothing;
// the same name twice in one folder is numbered there ("Videos/x (2)").
// Then whole items, numbered beside each other, the pieces' first folders
// and `kept`, names that no item may take ("readme (2).txt"). Each renamed
// item is added to `renamed` as its path and its new path below the group
// folder, in the order above. Cost: a few set look-ups per folder on each
// piece's way, and per number tried.
void PlaceGroup(const std::vector<ItemPlace*>& places, NameMatch match,
                const std::vector<std::string>& kept,
                std::vector<std::pair<std::string, std::string>>& renamed);

// The folders from the group folder on that lie on the way to a path below
// it, the path included: "a/b/c" gives "a", "a/b", "a/b/c".
[[nodiscard]] std::vector<std::string> PathsOnTheWay(const std::string& path);

// The place's path below the group folder: "Videos/sub/x", or a whole
// item's name.
[[nodiscard]] std::string PathBelowGroup(const ItemPlace& place);

} // namespace sortiva
