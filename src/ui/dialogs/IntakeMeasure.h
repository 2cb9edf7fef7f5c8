#pragma once

#include "Intake.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;

namespace sortiva {

// Measures the items of one drop off the window thread, so that the window
// stays painted. A drop that takes longer than about half a second shows a
// progress window: the item and folder being measured, the files counted. The
// window is modal, so nothing else can change the item table meanwhile.
class IntakeMeasure : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IntakeMeasure)

public:
    explicit IntakeMeasure(QWidget* owner);

    // The intake of one drop: the pieces each path stands for, in order.
    // Blocks the caller, not the event loop.
    std::vector<std::vector<sortiva::ItemPiece>> Pieces(const std::vector<std::string>& paths,
                                                        const sortiva::IntakeRequest& request);
    // Listed pieces measured again for `medium`, in order (Intake::Remeasure).
    std::vector<sortiva::ItemMeasure> Measure(const std::vector<sortiva::ListedPiece>& pieces,
                                              const sortiva::Medium& medium);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override {} // Escape does not abandon a measurement

private:
    // Runs `intake` off the window thread, showing its progress after half
    // a second.
    void Run(const std::function<void(sortiva::Intake&)>& intake);

    QLabel* item_;
    QLabel* folder_;
    QLabel* files_;
    bool shown_ = false;
};

} // namespace sortiva
