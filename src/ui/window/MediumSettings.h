#pragma once

#include "MediumChoice.h"

#include <QString>

class QSettings;

namespace sortiva::MediumSettings {

// The medium in force, kept beside the window's 21 values under names of its
// own, so a store written before media existed loads as "no medium":
// "Medium" (the preset's name, empty for none or figures of one's own) and
// "MediumBlock", "MediumEntry", "MediumReserve" (the dialog's figures, in
// bytes); no medium stores none of them.
struct Loaded {
    MediumChoice choice;
    // Why the stored medium cannot be used (a preset this release does not
    // know, a figure that is not a number, figures that are no medium); it
    // then loads as no medium rather than as a wrong size. Empty when it
    // loaded, or when none is stored.
    QString problem;
};
[[nodiscard]] Loaded Load(QSettings& store);

// Writes the choice; no medium removes the four values, unless keepStored
// (a stored medium that could not be used, and that the user has not
// replaced: it stays in the file for a release that can use it).
void Save(QSettings& store, const MediumChoice& choice, bool keepStored = false);

} // namespace sortiva::MediumSettings
