#pragma once

#include "ItemSize.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sortiva {

// One item of the table that a dropped path gives.
struct ItemPiece {
    std::string Path; // where it is read from
    std::uint32_t Kept =
        0; // bytes at the end of Path kept under the group folder (ItemPaths::Kept)
    // Its measure; on a medium OnMedium also counts the folder records its
    // kept path makes in a group: one entry and one directory per folder of
    // that path, counted for each piece (an upper bound, as pieces of one
    // group share them).
    ItemMeasure Measure;
};

// Whether a measured item is taken apart: a folder larger than the group
// size (its room on the medium when there is one), or one holding a file the
// medium cannot store (4 GiB or more on FAT32), which would otherwise keep
// the whole folder out of the groups.
[[nodiscard]] bool SplitsFolder(const ItemMeasure& measure, ByteCount groupSize,
                                const Medium& medium);

// Room the folders of a piece's kept path ("Videos/trip/a.mkv": Videos and
// trip) take on medium, one entry and one directory each.
[[nodiscard]] ByteCount KeptFoldersOnMedium(const Medium& medium, std::string_view kept);
// The same for an item of the table: its path and the bytes of it kept (0
// for a whole item, which makes no folders).
[[nodiscard]] ByteCount KeptFoldersOnMedium(const Medium& medium, std::string_view path,
                                            std::uint32_t kept);

// A piece measured for medium: what ItemSize finds at path, its room also
// counting the folders of its kept path (the last `kept` bytes of path).
[[nodiscard]] ItemMeasure MeasurePiece(const std::string& path, std::uint32_t kept,
                                       const Medium& medium, MeasureProgress* progress = nullptr,
                                       MeasureCrew* crew = nullptr);

// The items a dropped path stands for. Without split, or when it fits the
// group size, the path itself, measured. A folder that does not fit, or
// holds a file the medium cannot store, stands for its entries instead,
// level by level, until every piece fits or is a file (a file larger than
// the group size, or too long for the medium, stays one piece, and the run
// sets it aside, alone); each piece keeps its path from the dropped folder's
// name on ("Videos/holiday-1.mkv"). A folder that cannot be read, or is
// empty, is kept whole. Entries come in byte order of their names; links are
// pieces, never followed. The medium is the default (none) when sizes are
// plain.
[[nodiscard]] std::vector<ItemPiece> SplitItem(const std::string& path, bool split,
                                               ByteCount groupSize, const Medium& medium,
                                               MeasureProgress* progress = nullptr,
                                               MeasureCrew* crew = nullptr);

} // namespace sortiva
