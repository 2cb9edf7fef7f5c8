#pragma once

#include "ByteCount.h"
#include "Medium.h"

#include <string>
#include <vector>

namespace sortiva {

// What measuring one dropped item found.
struct ItemMeasure {
    ByteCount Size = 0; // plain byte length
    // Room the item takes on the medium it was measured for; Size without one.
    ByteCount OnMedium = 0;
    // False when part of a folder could not be read: Size then counts only
    // what could, and a disc filled by it could overflow.
    bool Complete = true;
    std::string Problem;     // the first path that could not be read, and why
    std::uint64_t Files = 0; // files counted, for progress
    bool Folder = false;     // the item is a folder (a link to one is not)
    // Files of LargeFileLength (4 GiB) or more, which FAT32 cannot hold.
    std::vector<std::string> LargeFiles;
};

class MeasureCrew;

// Called now and then while a large folder is measured, with the figures so
// far and the folder being read; returning false stops the measurement
// (the result is then incomplete). Called from any of the measuring
// threads, one call at a time.
class MeasureProgress {
public:
    virtual ~MeasureProgress() = default;
    virtual bool Continue(const ItemMeasure& sofar, const std::string& folder) = 0;
};

// The size of a dropped item: a file's length; for a folder, the total of
// every file beneath it at any depth, hidden ones included, folders
// themselves counting nothing. A path that does not exist measures 0.
//
// Symbolic links are never followed, neither a dropped one nor one inside a
// folder: a link counts as the length of its target text, which is what
// building a group writes for it (the link itself), and a link cycle cannot
// loop. Devices, pipes and sockets count 0. Every hard-linked name counts, as
// building writes each name. A folder is read by the threads of `crew` (its
// own crew when none is given), each folder closed before those in it are
// read, so that any depth measures in full; the result does not depend on
// the threads' timing.
[[nodiscard]] ItemMeasure ItemSize(const std::string& path, MeasureProgress* progress = nullptr);

// The same walk, also adding up the room the item takes on `medium`: each
// file (and link) rounded up to whole allocation units plus its entry, each
// folder, the item itself if it is one, its entry and its directory; other
// entries (devices, pipes) their entry. Entries are counted for their own
// names, the item for its last path component (what a build or a graft list
// names it); a folder holding a name longer than medium.LongName one unit
// more. Sums saturate instead of wrapping.
[[nodiscard]] ItemMeasure ItemSize(const std::string& path, const Medium& medium,
                                   MeasureProgress* progress = nullptr,
                                   MeasureCrew* crew = nullptr);

// Whether a measured item holds a file `medium` cannot store (4 GiB or
// more on FAT32): a run leaves it out of the groups ("Not grouped").
[[nodiscard]] bool HoldsUnstorable(const ItemMeasure& measure, const Medium& medium);

// An item known only by a plain length (a line of an item list): the room
// it takes on `medium` when rounded as one file named by the path's last
// component. Nothing is read from the disk.
[[nodiscard]] ByteCount ListedItemOnMedium(const Medium& medium, const std::string& path,
                                           ByteCount length);

} // namespace sortiva
