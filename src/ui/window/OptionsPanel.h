#pragma once

#include <QObject>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;
class QWidget;

namespace sortiva {

// The options panel below the fold of the command strip: tolerance, merging,
// groups building, thread priority and time limit, with the rules that tie
// its controls together. Its controls are the only store of the run
// settings; numbers stay text exactly as typed.
class OptionsPanel : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionsPanel)

public:
    // Creates the controls on `panel` at their design places.
    OptionsPanel(QWidget* panel, char decimalSeparator);

    // The Reset button: every option the table marks for it back to its
    // default, through the controls' change handlers.
    void ResetOptions();
    void ModifyAccept();
    void ModifySmall();
    void ModifyPriority();
    void SetTimeOut();
    void Spell();

    // Asks whether the critical priority is wanted; true = Yes. Replaceable
    // so that tests can answer.
    std::function<bool()> AskCritical;
    // Reports an error the way an event handler's failure is reported.
    std::function<void(const QString&)> ReportError;

    // Where groups are built unless the user chose a folder: "C:\" on
    // Windows, the home folder elsewhere.
    static QString DefaultGroupPath();

    QToolButton* SpeedButton3 = nullptr;
    QGroupBox* DefAcceptBox = nullptr;
    QButtonGroup* DefAcceptType = nullptr;
    QLineEdit* DefAcceptCoef = nullptr;
    QLineEdit* DefAcceptSize = nullptr;
    QComboBox* DefAcceptUnit = nullptr;
    QGroupBox* DefSmallBox = nullptr;
    QButtonGroup* DefSmallType = nullptr;
    QLineEdit* DefSmallCoef = nullptr;
    QLineEdit* DefSmallSize = nullptr;
    QComboBox* DefSmallUnit = nullptr;
    QGroupBox* DefGroupBox = nullptr;
    QButtonGroup* DefGroupType = nullptr;
    QLineEdit* DefGroupPath = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* PriorityLabel = nullptr;
    QSlider* PriorityTrack = nullptr;
    QCheckBox* DefTimeOut = nullptr;
    QLineEdit* DefMaxTime = nullptr;
    QLabel* TimeUnit = nullptr;
    // Dropped folders larger than the group size stand for their contents.
    QCheckBox* SplitFolders = nullptr;

private:
    bool priorityGuard_ = false;
};

// Selects item `index` of a radio group, or none for -1.
void SelectItem(QButtonGroup* group, int index);

} // namespace sortiva
