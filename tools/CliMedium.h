#pragma once

#include "CliOptions.h"
#include "MediumChoice.h"

#include <optional>
#include <string>

namespace sortiva {

// The medium the options ask for, or nothing for none: a preset with its
// capacity, or another capacity from --group-size and --unit, its figures
// replaced by --block-size, --entry-overhead and --reserve; or, without a
// preset, those figures on a medium of no overhead with the group size as
// its capacity. With a medium, the run's group size becomes what its
// reserve leaves of the capacity, in bytes.
//
// Throws UsageError when the figures are no usable medium, and what reading
// the group size throws (ConversionError, SettingError).
[[nodiscard]] std::optional<MediumChoice> ResolveCliMedium(CliOptions& options);

// The presets with their figures, as --medium list prints them.
[[nodiscard]] std::string MediumListText();

} // namespace sortiva
