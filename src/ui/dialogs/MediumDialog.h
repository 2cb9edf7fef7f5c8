#pragma once

#include "MediumChoice.h"

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace sortiva {

// Chooses the medium groups are measured for: "None", or a preset whose
// figures fill the fields, each of which can then be changed (the same kind
// of medium with figures of one's own). Knows nothing of the window that
// asks: a choice goes in, a choice comes out.
class MediumDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MediumDialog)

public:
    MediumDialog(QWidget* owner, const MediumChoice& current);

    // Shows the dialog modally: the choice made, or nothing when cancelled.
    [[nodiscard]] static std::optional<MediumChoice> Ask(QWidget* owner,
                                                         const MediumChoice& current);

    // The choice as the dialog shows it now: the selected preset (or none)
    // with the fields' figures. Meaningful while OK is enabled.
    [[nodiscard]] MediumChoice Choice() const;

    QListWidget* Presets = nullptr; // "None", then the presets
    QLineEdit* AllocationUnit = nullptr;
    QLineEdit* EntryOverhead = nullptr;
    QLineEdit* Reserve = nullptr;
    QLabel* Problem = nullptr; // why OK is disabled
    QDialogButtonBox* Buttons = nullptr;

private:
    void PresetChosen();
    void FillFields();
    void Check();

    // What the fields' figures replace: the preset chosen last, or the
    // choice the dialog was opened with.
    MediumChoice base_;
};

} // namespace sortiva
