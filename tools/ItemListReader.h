#pragma once

#include "ByteCount.h"
#include "Medium.h"
#include "PathStore.h"

#include <istream>
#include <stdexcept>
#include <vector>

namespace sortiva {

class ItemListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Lines read for a medium: each size becomes the room the item takes on it,
// rounded as one file named by the path's last component, and with a kept
// layout (KeepFrom) the folders of its kept path too.
struct ListMedium {
    const Medium* Figures = nullptr;              // null: sizes stay as listed
    std::vector<ByteCount>* Lengths = nullptr;    // gets the plain lengths
    std::vector<std::size_t>* TooLarge = nullptr; // gets the item numbers too long for it
    // Not empty: every path must begin with this folder and a slash ("dir/"),
    // and what follows is kept under the group folder; a path elsewhere, or
    // whose rest holds an empty, "." or ".." name, is refused.
    std::string_view KeepFrom;
};

// The prefix a --keep-paths-from folder gives: the folder without trailing
// slashes, then one slash ("/" stays "/"). Empty for an empty folder.
[[nodiscard]] std::string KeepPrefix(std::string_view folder);

// Reads an item list, one item per line (ParseItemLine; lines end in
// `lineEnd`, LF or NUL), blank lines skipped: appends the sizes to `sizes` and the paths to
// `paths`, in the list's order. The list is read in blocks of 1 MiB, with no string per line or
// field, and a line is never held past kMaxItemLineBytes.
//
// Throws ItemListError naming the first bad line ("line 3: the path holds a
// NUL byte"; "item 3" in a NUL-ended list) and, for a line of the wrong
// shape, the shape expected; also for sizes adding up beyond 64 bits, for
// more items than a 32-bit index counts, for a NUL-ended item that holds a
// line end followed by another size and path (a list of lines read with -0),
// or saying that the list could not be read. `sizes` and `paths` then hold
// part of the list.
void ReadItemList(std::istream& in, std::vector<ByteCount>& sizes, PathStore& paths,
                  const ListMedium& medium = {}, char lineEnd = '\n');

// The same from an open file, which the call takes over. A regular file is
// handed to `paths` with the number of its items: its paths stay in it until
// paths.Load(). Anything else (a pipe, a device) is read as a stream.
void ReadItemList(int fd, std::vector<ByteCount>& sizes, PathStore& paths,
                  const ListMedium& medium = {}, char lineEnd = '\n');

} // namespace sortiva
