#pragma once

class QSettings;
class TMainForm;

// The 21 stored values of the window: the group size, every option, the fold
// and stay-on-top states and the frame, under the per-user store of
// "Baltrine"/"Sortiva" (on Windows the registry key Software\Baltrine\Sortiva).
// Numbers of the options stay text exactly as typed; booleans are the
// integers 1 and 0.
namespace SettingsStore {

// Applies each stored value in the fixed order, through the controls' own
// change handlers. A value of the wrong type, or minutes that are not an
// integer, stops the loading there with an error naming it; the values after
// it keep their defaults.
void Load(TMainForm& form, QSettings& store);

// Writes all 21 values in the fixed order; no selection is written as -1.
// Returns false (and reports) when the store could not be written.
bool Save(TMainForm& form, QSettings& store);

} // namespace SettingsStore
