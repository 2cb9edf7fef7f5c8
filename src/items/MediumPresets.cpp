#include "MediumPresets.h"

#include <array>

namespace sortiva {

namespace {

constexpr ByteCount KiB = 1024;
constexpr ByteCount MiB = 1024 * KiB;

// ISO 9660 with Rock Ridge and Joliet as xorriso -as mkisofs -r -J writes it
// (no relocation of deep folders), with or without -iso-level 3 and
// -joliet-long. Upper bounds, checked against images of generated trees.
constexpr ByteCount DiscSector = 2048;
// One entry's records: the ISO record with its ISO name (up to 12 characters
// at level 1, 31 at level 3, and ";1") and its Rock Ridge fields (PX, TF, NM
// with the whole name): 102 bytes, the ISO name and the name; up to 34 more
// where a long name spills into a continuation area; and the Joliet record
// (34 bytes and two per character, at most 64, or 103 with -joliet-long). A
// record never crosses a sector, so up to 254 bytes of a sector stay
// unused: records count 2048/1794 of their size. Over every name length up to 255 bytes,
// 190 bytes and 3.5 per byte of the name bound that.
constexpr ByteCount DiscEntry = 190;
// A folder's ISO directory and Joliet directory each end in a partly used
// sector; its "." and ".." records in both trees (260 bytes, 297 with the
// sector rule) and its records in the four path tables (2 x 16 + 2 x 214
// with 103-character Joliet names): 757, rounded up.
constexpr ByteCount DiscFolderUnits = 2;
constexpr ByteCount DiscFolder = 768;
// An ISO record holds at most 255 bytes: with a level-3 ISO name of 31
// characters and the Rock Ridge fields, a name of more than about 120 bytes
// spills into the folder's continuation area, which ends in a partly used
// sector of its own. Counted from 100 bytes on.
constexpr std::size_t DiscLongName = 100;
// An image of one empty file: 16 sectors of system area, the volume
// descriptors, path tables, root directories and the block of empty files
// (33 sectors), and xorriso's 300 KiB of padding (150 sectors); then 32
// sectors for the extra records of files split into 4 GiB sections
// (-iso-level 3) and one for the growth of the root directories.
constexpr ByteCount DiscReserve = (33 + 150 + 32 + 1) * DiscSector;

constexpr Medium DataDisc()
{
    Medium m;
    m.AllocationUnit = DiscSector;
    m.EntryOverhead = DiscEntry;
    m.NameOverhead = 7;
    m.NameChunk = 2;
    m.FolderUnits = DiscFolderUnits;
    m.FolderOverhead = DiscFolder;
    m.LongName = DiscLongName;
    m.Reserve = DiscReserve;
    return m;
}

// FAT: an entry of 32 bytes holds the 8.3 name; a name that is not a plain
// upper-case 8.3 name adds one 32-byte entry per 13 UTF-16 characters.
constexpr void FatEntries(Medium& m)
{
    m.EntryOverhead = 32;
    m.NameOverhead = 32;
    m.NameChunk = 13;
}
constexpr ByteCount FatFileLimit = 4 * 1024 * MiB - 1;
// A FAT directory holds at most 65536 entries (its offsets are 16 bits).
constexpr std::uint32_t FatDirectoryEntries = 65536;

// FAT32: 32 reserved sectors (boot sector, FSInfo, backup), two FATs of 4
// bytes per cluster each rounded up to a sector, with two reserved entries;
// the root directory's first cluster; the part of a cluster left over at the
// end; `alignment` for formatters that start the data on a boundary of the
// flash's erase blocks.
constexpr Medium Fat32(ByteCount cluster, ByteCount alignment)
{
    Medium m;
    m.AllocationUnit = cluster;
    FatEntries(m);
    // Its directory in whole clusters, with "." and "..".
    m.FolderUnits = 1;
    m.FolderOverhead = 64;
    m.Reserve = 32 * 512 + 2 * 512 + 2 * 2 * 4 + alignment;
    m.ReserveUnits = 2;
    m.TableBitsPerUnit = 2 * 32;
    m.MaxFileLength = FatFileLimit;
    m.RootEntries = FatDirectoryEntries;
    m.FatNames = true;
    return m;
}

// The 1.44 MB diskette: FAT12, 512-byte clusters, one boot sector, two FATs
// of 12 bits per cluster (9 sectors each), a fixed root directory of 224
// entries (14 sectors), each FAT rounded up to a sector with two reserved
// entries, and a part sector at the end. Entries in the root are counted
// again as though they took clusters: safe, if a little generous; and the
// root's 224 entries limit what a group may hold there.
constexpr Medium Diskette()
{
    Medium m;
    m.AllocationUnit = 512;
    FatEntries(m);
    m.FolderUnits = 1;
    m.FolderOverhead = 64;
    m.Reserve = 512 + 14 * 512 + 2 * 512 + 6;
    m.ReserveUnits = 1;
    m.TableBitsPerUnit = 2 * 12;
    m.MaxFileLength = FatFileLimit;
    m.RootEntries = 224;
    m.FatNames = true;
    return m;
}

// A message's own header lines and the attachment's part headers, kept out
// of the base64 text's room.
constexpr ByteCount MailHeaders = 16 * KiB;

// exFAT: one file takes a file entry and a stream entry, and one 32-byte
// name entry per 15 UTF-16 characters; a folder has no "." or "..". A FAT
// of 4 bytes and a bitmap of 1 bit per cluster; boot regions of 24 sectors;
// the up-case table (5836 bytes); four clusters for the up-case table's and
// the bitmap's last clusters, the root directory and the part of a cluster
// left over at the end; and `alignment`, as the FAT and the cluster heap
// start on boundaries of the flash's erase blocks. No limit on a file's
// length.
constexpr Medium ExFat(ByteCount cluster, ByteCount alignment)
{
    Medium m;
    m.AllocationUnit = cluster;
    m.EntryOverhead = 64;
    m.NameOverhead = 32;
    m.NameChunk = 15;
    m.FolderUnits = 1;
    m.Reserve = 24 * 512 + 5836 + alignment;
    m.ReserveUnits = 4;
    m.TableBitsPerUnit = 32 + 1;
    m.FatNames = true;
    return m;
}

// A tar archive as GNU tar writes it by default (tar -cf, format gnu): every
// member a 512-byte header, its data in whole 512-byte blocks. A member
// whose path in the archive is 100 bytes or longer takes a long-name record
// first: a header and the path in whole blocks; every entry is counted with
// one of one block, which covers paths up to 511 bytes. The group folder's
// own header; two zero blocks at the end; and the rounding of the whole to
// GNU tar's 10240-byte records, at most 19 blocks as every part is whole
// blocks.
constexpr ByteCount TarBlock = 512;
constexpr Medium Archive(std::uint32_t base64Line)
{
    Medium m;
    m.AllocationUnit = TarBlock;
    m.EntryOverhead = 3 * TarBlock;
    m.Reserve = TarBlock + (20 - 1) * TarBlock;
    m.ReserveUnits = 2;
    m.Base64Line = base64Line;
    if (base64Line != 0)
        m.Reserve += MailHeaders;
    return m;
}

// A stick or card sold as `gb` GB holds gb x 10^9 bytes or somewhat less;
// the preset counts 95 % of it, in whole MiB.
constexpr ByteCount Stick(ByteCount gb)
{
    return gb * 1000 * 1000 * 1000 / 100 * 95 / MiB * MiB;
}

// The SD Card Association's boundary units: 4 MiB for cards of 2 to 32 GiB,
// 16 MiB from 32 to 128 GiB.
constexpr ByteCount Boundary32G = 4 * MiB;
constexpr ByteCount Boundary128G = 16 * MiB;

// Capacities in 2048-byte sectors. CD: minutes x 60 x 75 sectors, less the
// two-second pregap before address 0 and one sector (80-minute blanks start
// their lead-out at 79:59:74). DVD: DVD+R and DVD-R DL, the smaller of each
// pair. BD-R: unformatted, without spare areas.
// An e-mail attachment: 25 MB, the smaller of 25 x 10^6 and 25 MiB, and the
// limit of common mail services; base64 in 76-character lines (RFC 2045).
constexpr ByteCount MailLimit = 25 * 1000 * 1000;
constexpr std::uint32_t MailLine = 76;

const std::array<MediumPreset, 16> Presets{{
    {"diskette", "Diskette 1.44 MB (FAT12)", 1474560, Diskette()},
    {"cd650", "CD-R 650 MB (74 min)", (74 * 60 * 75 - 151) * DiscSector, DataDisc()},
    {"cd700", "CD-R 700 MB (80 min)", (80 * 60 * 75 - 151) * DiscSector, DataDisc()},
    {"dvd", "DVD\xc2\xb1R 4.7 GB", 2295104 * DiscSector, DataDisc()},
    {"dvd-dl", "DVD\xc2\xb1R DL 8.5 GB", 4171712 * DiscSector, DataDisc()},
    {"bd25", "BD-R 25 GB", 12219392 * DiscSector, DataDisc()},
    {"bd50", "BD-R DL 50 GB", 24438784 * DiscSector, DataDisc()},
    {"fat32-4k", "USB stick 8 GB, FAT32, 4 KiB clusters", Stick(8), Fat32(4 * KiB, Boundary32G)},
    {"fat32-8k", "USB stick 16 GB, FAT32, 8 KiB clusters", Stick(16), Fat32(8 * KiB, Boundary32G)},
    {"fat32-16k", "USB stick 32 GB, FAT32, 16 KiB clusters", Stick(32),
     Fat32(16 * KiB, Boundary32G)},
    {"fat32-32k", "SD card 32 GB, FAT32, 32 KiB clusters", Stick(32), Fat32(32 * KiB, Boundary32G)},
    {"exfat-32k", "USB stick 32 GB, exFAT, 32 KiB clusters", Stick(32),
     ExFat(32 * KiB, Boundary32G)},
    {"exfat-128k", "SD card or stick 64 GB, exFAT, 128 KiB clusters", Stick(64),
     ExFat(128 * KiB, Boundary128G)},
    {"exfat-256k", "SD card 256 GB, exFAT, 256 KiB clusters", Stick(256),
     ExFat(256 * KiB, 32 * MiB)},
    {"archive", "tar archive, 25 MB (GNU tar)", MailLimit, Archive(0)},
    {"archive-mail", "tar archive as an e-mail attachment, 25 MB (base64)", MailLimit,
     Archive(MailLine)},
}};

} // namespace

std::span<const MediumPreset> MediumPresets()
{
    return Presets;
}

const MediumPreset* FindMediumPreset(std::string_view name)
{
    for (const MediumPreset& preset : Presets)
        if (preset.Name == name)
            return &preset;
    return nullptr;
}

} // namespace sortiva
