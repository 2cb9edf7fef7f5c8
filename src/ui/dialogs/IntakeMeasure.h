#pragma once

#include "FolderSplit.h"
#include "ItemSize.h"

#include <QDialog>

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

    // Measures every path in order, for `medium` (none: plain lengths), and
    // returns one result per path. Blocks the caller, not the event loop.
    std::vector<sortiva::ItemMeasure> Measure(const std::vector<std::string>& paths,
                                              const sortiva::Medium& medium = {});
    // The same, each path taken apart as SplitItem does when split is set:
    // the pieces of each path, in order.
    std::vector<std::vector<sortiva::ItemPiece>> Pieces(const std::vector<std::string>& paths,
                                                        bool split, sortiva::ByteCount groupSize,
                                                        const sortiva::Medium& medium = {});

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override {} // Escape does not abandon a measurement

private:
    QLabel* item_;
    QLabel* folder_;
    QLabel* files_;
    bool shown_ = false;
};

} // namespace sortiva
