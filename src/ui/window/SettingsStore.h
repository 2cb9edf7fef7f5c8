#pragma once

class QSettings;
class TMainForm;

// The 21 stored values of the window: the group size, every option, the fold
// and stay-on-top states and the frame, under the per-user store of
// "Baltrine"/"Sortiva" (on Windows the registry key Software\Baltrine\Sortiva,
// elsewhere the file ~/.config/Baltrine/Sortiva.conf). Numbers of the options
// stay text exactly as typed; booleans are the integers 1 and 0.
namespace SettingsStore {

// Applies each stored value in the fixed order, through the controls' own
// change handlers. A damaged store never costs the user a value:
// - a value that cannot be read (wrong type, an integer beyond 32 bits, a
//   line the file's reader would drop or cut) keeps its default, and the
//   values after it still load;
// - every line of the file that the settings library would lose is skipped
//   alone (a stray "[" line, an unclosed quote), so the values after it load;
// - the time limit keeps its text as stored, even when it is not a number;
// - the stored frame is fitted to the screens present.
// All of it is reported in one error box naming each value or line, and
// when anything could not be read the file as it was is first kept beside it
// (Sortiva.conf.bak), and the box says where.
void Load(TMainForm& form, QSettings& store);

// Writes all 21 values in the fixed order; no selection is written as -1.
// A file the settings library cannot read in full is kept beside it first
// and then written anew, never merged with what the library made of it.
// Returns false, and reports with the reason, when the store could not be
// written.
bool Save(TMainForm& form, QSettings& store);

} // namespace SettingsStore
