#pragma once

#include "GroupingRun.h"
#include "MediumPresets.h"
#include "PathList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sortiva::reference {

// Folders people group onto media, drawn as cameras, rippers and downloads
// write them, for tests and benchmarks. Seeded: the same seed gives the same
// files on every machine.
//  - Photos: 250 to 523 JPEGs of 1.5 to 6.8 MB (IMG_0001.JPG), about one in
//    ten with a sidecar of 1 to 40 KB (IMG_0001.XMP), one to five videos of
//    50 to 400 MB.
//  - Music: 8 to 32 albums of 8 to 16 tracks, FLAC (15 to 60 MB a track,
//    with a .cue and a .log of a few KB) or MP3 (3 to 12 MB), each with a
//    cover of 80 KB to 3 MB.
//  - Videos: 15 to 54 films and episodes of 200 MB to 4.4 GB, spread evenly
//    over the logarithm of the size, with subtitles, .nfo files and posters
//    beside some.
enum class CollectionKind { Photos, Music, Videos };

[[nodiscard]] const char* CollectionName(CollectionKind kind);

struct CollectionFile {
    std::string Name; // the file's name, as the medium stores it
    ByteCount Length = 0;
};

[[nodiscard]] std::vector<CollectionFile> MakeCollection(CollectionKind kind, std::uint64_t seed);

// A run of the collection onto one unit of the preset, as a front sets it
// up: every size as the medium stores the file, the group size what the
// medium's reserve leaves, the options panel's default tolerance and merge
// limit, and the medium's rules (its root's entries; files it cannot hold
// are not grouped).
struct CollectionRun {
    ItemTable Items;
    // The items' paths; the medium's rules in Options read them.
    std::shared_ptr<PathList> Paths = std::make_shared<PathList>();
    RunOptions Options;
};

[[nodiscard]] CollectionRun RunOnMedium(const std::vector<CollectionFile>& files,
                                        const MediumPreset& preset);

} // namespace sortiva::reference
