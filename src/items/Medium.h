#pragma once

#include "ByteCount.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace sortiva {

// Figures that are not a usable medium (an allocation unit of 0, a capacity
// the reserve eats whole).
class MediumError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a storage medium spends room beyond the bytes of the files themselves.
// Adding up file lengths overfills real media: every file occupies whole
// allocation units, every file and folder needs directory records, and the
// file system's own structures take room before the first file.
//
// The default object is "no medium": every size is the plain byte length and
// nothing is reserved, exactly as without this model.
struct Medium {
    // Block or cluster size in bytes; files occupy whole units. 1 = none.
    ByteCount AllocationUnit = 1;
    // Directory records of one entry, each file and each folder: this much,
    ByteCount EntryOverhead = 0;
    // and NameOverhead bytes more for each NameChunk bytes of its name, begun
    // chunks counted whole (FAT: 32 per 13 characters). NameChunk 0: names
    // cost nothing beyond EntryOverhead.
    ByteCount NameOverhead = 0;
    ByteCount NameChunk = 0;
    // What a folder costs beyond its entry: its directory is stored in whole
    // units, so up to FolderUnits units (one per directory tree, and discs
    // keep two trees and a continuation area) go partly unused; and
    // FolderOverhead bytes of its own records ("." and "..", path tables).
    ByteCount FolderUnits = 0;
    ByteCount FolderOverhead = 0;
    // Names longer than this spill into an area of their folder's own that
    // is stored in whole units (Rock Ridge's continuation area): a folder
    // holding one keeps one more partly used unit. 0: no such area.
    std::size_t LongName = 0;
    // The medium's own structures, taken off the capacity: Reserve bytes,
    // ReserveUnits allocation units (a root directory, the part of a unit
    // left at the end), and allocation tables that grow with the capacity,
    // in bits per allocation unit (two 32-bit FATs: 64; exFAT's FAT and
    // bitmap: 33). Units and tables follow the allocation unit when it is
    // changed; Reserve stays.
    ByteCount Reserve = 0;
    ByteCount ReserveUnits = 0;
    std::uint32_t TableBitsPerUnit = 0;
    // Longest file the medium can hold; 0 = no limit (FAT32: 4 GiB - 1).
    ByteCount MaxFileLength = 0;
    // Directory entries the root can hold (FAT12's fixed root: 224); 0 = as
    // many as the room allows. A group's items all stand in its root.
    std::uint32_t RootEntries = 0;
    // Names follow FAT's rules (FatNames.h): some characters, trailing dots
    // and spaces, and names differing only in case cannot be stored, nor
    // can symbolic links.
    bool FatNames = false;
    // The medium is sent as base64 text in lines of this many characters,
    // each ended by CR LF (e-mail: 76); the capacity counts the text. 0 =
    // stored as it is.
    std::uint32_t Base64Line = 0;

    [[nodiscard]] bool IsNone() const
    {
        return AllocationUnit == 1 && EntryOverhead == 0 && (NameOverhead == 0 || NameChunk == 0) &&
               FolderUnits == 0 && FolderOverhead == 0 && LongName == 0 && Reserve == 0 &&
               ReserveUnits == 0 && TableBitsPerUnit == 0 && RootEntries == 0 && !FatNames &&
               Base64Line == 0;
    }
    friend bool operator==(const Medium&, const Medium&) = default;
};

inline constexpr ByteCount ByteCountMax = std::numeric_limits<ByteCount>::max();

// Sums that stop at ByteCountMax instead of wrapping: an item that large is
// larger than any group and is set aside, never counted as small.
[[nodiscard]] constexpr ByteCount SaturatingAdd(ByteCount a, ByteCount b)
{
    return a > ByteCountMax - b ? ByteCountMax : a + b;
}
[[nodiscard]] constexpr ByteCount SaturatingMultiply(ByteCount a, ByteCount b)
{
    return b != 0 && a > ByteCountMax / b ? ByteCountMax : a * b;
}

// Throws MediumError when the figures cannot describe a medium.
void CheckMedium(const Medium& medium);

// The directory records of one file or folder whose name is `nameLength`
// bytes long (a name's UTF-16 or UCS-2 form never has more units than its
// UTF-8 bytes, so bytes are a safe measure).
[[nodiscard]] ByteCount EntryOnMedium(const Medium& medium, std::size_t nameLength);

// Room one file of `length` bytes takes: its length rounded up to whole
// allocation units, plus its entry. An empty file takes no unit.
[[nodiscard]] ByteCount FileOnMedium(const Medium& medium, ByteCount length,
                                     std::size_t nameLength);

// Room one folder takes besides its contents: its entry and its directory.
[[nodiscard]] ByteCount FolderOnMedium(const Medium& medium, std::size_t nameLength);

// Names longer than this do not exist on the systems Sortiva reads; a name
// that is not known ("." given as an item) is counted this long.
inline constexpr std::size_t LongestName = 255;

// Room a medium of `capacity` bytes keeps for itself: the reserve, its units
// and the allocation tables for that capacity, and what base64 text adds to
// the bytes it encodes. Saturates.
[[nodiscard]] ByteCount MediumReserve(const Medium& medium, ByteCount capacity);

// The group size for a medium of `capacity` bytes: what its reserve leaves.
// Throws MediumError when nothing is left.
[[nodiscard]] ByteCount UsableGroupSize(const Medium& medium, ByteCount capacity);

// Files of this length or more cannot go on FAT32 (4 GiB - 1 is its limit);
// measuring counts them whatever the medium, so that a front can warn.
inline constexpr ByteCount LargeFileLength = ByteCount{1} << 32;

// The most bytes whose base64 text in lines of `line` characters (each
// ended by CR LF, the last one too) fits in `capacity` characters.
[[nodiscard]] ByteCount Base64Decoded(ByteCount capacity, std::uint32_t line);

// True when a file of `length` bytes is longer than the medium can hold.
[[nodiscard]] bool FileTooLarge(const Medium& medium, ByteCount length);

} // namespace sortiva
