#pragma once

#include "Medium.h"
#include "MediumPresets.h"

#include <string>

namespace sortiva {

// The medium a user chose: a preset, possibly with figures of their own, or
// figures of their own from "no overhead", or none at all.
struct MediumChoice {
    // The preset's name ("cd700") the figures start from; empty for figures
    // of one's own or for none.
    std::string Name;
    Medium Figures;
    // Bytes one unit of the medium holds: the preset's capacity, or another
    // size of the same kind; 0 when the choice says nothing about it (none,
    // or figures of one's own), so the group size stays as it is.
    ByteCount Capacity = 0;

    // No medium: every size stays the plain byte length.
    [[nodiscard]] bool IsNone() const { return Name.empty() && Figures.IsNone(); }

    friend bool operator==(const MediumChoice&, const MediumChoice&) = default;
};

// A preset as a choice: its name, figures and capacity.
[[nodiscard]] inline MediumChoice ChoiceOfPreset(const MediumPreset& preset)
{
    return {std::string(preset.Name), preset.Figures, preset.Capacity};
}

} // namespace sortiva
