#pragma once

#include "OptionTable.h"

#include <QVariant>

class QObject;

namespace sortiva {

// The window's side of OptionTable: each row's control, found under the
// window by its object name, and how a value goes into it and out of it. A
// control is a line edit (text), a unit list or radio group (the item's
// index), the priority slider (its position), a check box or a menu's check
// mark (1 and 0). The frame rows ("MainForm") are the window's place and size,
// which only the settings store reads and writes.
namespace OptionControls {

[[nodiscard]] bool IsFrame(const OptionRow& row);

// The row's control under `window`; null for the frame rows.
[[nodiscard]] QObject* Find(const QObject* window, const OptionRow& row);

// What the control holds, in the row's stored form: a QString for a text,
// an int otherwise.
[[nodiscard]] QVariant Value(const QObject* control);

// Puts `value` (a QString, an int or a bool, by the row's kind) into the
// control, whose own change handler follows as when the user changes it:
// - a text goes in whole, growing a typing limit that would cut it;
// - a unit list shows no selection for an index outside its items;
// - a radio group takes an index above its last item as its last item and
//   one below -1 as no selection;
// - the slider stays within its range;
// - a menu's check mark is toggled through its command when it differs.
void Apply(QObject* control, const QVariant& value);

// The row's default as Apply takes it; the home folder ("~") is the
// platform's default group path.
[[nodiscard]] QVariant Default(const OptionRow& row);

// Every option as the controls under `window` hold it now; the frame rows
// keep their defaults.
[[nodiscard]] OptionValues Snapshot(const QObject* window);

// Every row the options panel's Reset restores, back to its default, in the
// table's order. `root` holds the panel's controls.
void Reset(const QObject* root);

} // namespace OptionControls

} // namespace sortiva
