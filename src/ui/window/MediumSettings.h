#pragma once

#include "MediumChoice.h"

class QSettings;

namespace sortiva::MediumSettings {

// The medium in force, kept beside the window's 21 values under names of its
// own, so a store written before media existed loads as "no medium":
// "Medium" (the preset's name, empty for none or figures of one's own) and
// "MediumBlock", "MediumEntry", "MediumReserve" (the dialog's figures, in
// bytes); no medium stores none of them. A value that cannot be read, or figures that are no
// medium, load as no medium rather than as a wrong size.
[[nodiscard]] MediumChoice Load(QSettings& store);
void Save(QSettings& store, const MediumChoice& choice);

} // namespace sortiva::MediumSettings
