#pragma once

#include <QStringList>
class QSettings;
class QString;
class QWidget;

namespace sortiva {

class OptionsPanel;
class Prompts;

// The 22 stored values of the window (OptionTable): the group size, every
// option, the fold and stay-on-top states and the frame, under the per-user
// store of "Baltrine"/"Sortiva" (on Windows the registry key
// Software\Baltrine\Sortiva, elsewhere the file
// ~/.config/Baltrine/Sortiva.conf). Numbers of the options stay text exactly
// as typed; booleans are the integers 1 and 0.
namespace SettingsStore {

// The window, whose controls (OptionControls) and frame hold the stored
// values; they outlive a Load or Save. Errors go to prompts, owned by frame.
struct Controls {
    QWidget* frame = nullptr;
    OptionsPanel* options = nullptr; // its errors while loading go into the one box
    Prompts* prompts = nullptr;

    void Report(const QString& message) const;
};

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
// A text longer than its box's typing limit is kept whole: the limit grows
// to hold it. Findings of other stored values (the medium) go into the same
// box, as values that could not be used.
void Load(const Controls& controls, QSettings& store, const QStringList& alsoUnusable = {});

// Writes all 22 values in the table's order; no selection is written as -1.
// A file the settings library cannot read in full is kept beside it first
// and then written anew, never merged with what the library made of it.
// Returns false, and reports with the reason, when the store could not be
// written.
bool Save(const Controls& controls, QSettings& store);

} // namespace SettingsStore

} // namespace sortiva
