#pragma once

#include "Medium.h"

#include <span>
#include <string_view>

namespace sortiva {

// A medium people use, with the capacity of one unit of it.
struct MediumPreset {
    std::string_view Name;        // lower case, no spaces: "cd700", "fat32-32k"
    std::string_view DisplayName; // "CD-R 700 MB (80 min)"
    ByteCount Capacity = 0;       // bytes one disc, stick or card holds
    Medium Figures;
};

// The presets, in the order a list shows them: diskette, discs, sticks,
// archives. Disc figures hold for images made with xorriso -as mkisofs -r -J
// (Rock Ridge and Joliet); stick figures for FAT32 and exFAT as formatters
// lay them out; archive figures for GNU tar -cf of a group folder. Where the
// figures come from is told in the README.
[[nodiscard]] std::span<const MediumPreset> MediumPresets();

// The preset of that name (exactly as listed), or nullptr.
[[nodiscard]] const MediumPreset* FindMediumPreset(std::string_view name);

} // namespace sortiva
