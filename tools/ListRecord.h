#pragma once

#include <string>
#include <vector>

namespace sortiva {

// Which lists of a lists folder this program wrote. After writing, the front
// keeps a record beside them (kListRecordName): each list's name and its
// identity then (device, inode, length, modification time). A later run
// that forms fewer groups removes the earlier lists the record still
// matches, and only those: a list someone wrote, replaced or edited since
// is not the program's to remove.

inline constexpr char kListRecordName[] = ".sortiva-lists";

struct EarlierLists {
    std::vector<std::string> Ours;    // recorded and unchanged: to remove
    std::vector<std::string> Foreign; // anything else
};

// Sorts the earlier lists `stale` (full paths in `folder`, as EarlierOutputs
// gives them) by the record. Without a readable record every one is foreign.
[[nodiscard]] EarlierLists SortEarlierLists(const std::string& folder,
                                            const std::vector<std::string>& stale);

// Removes each of `paths`, never through a link; returns "path: reason" for
// each that could not be removed.
[[nodiscard]] std::vector<std::string> RemoveLists(const std::vector<std::string>& paths);

// Records `written` (full paths of lists in `folder`) as this program's,
// replacing the earlier record whole (written under a temporary name, then
// renamed). False with `why` when it could not be written; the lists are
// then merely not known as the program's.
[[nodiscard]] bool RecordLists(const std::string& folder, const std::vector<std::string>& written,
                               std::string& why);

} // namespace sortiva
