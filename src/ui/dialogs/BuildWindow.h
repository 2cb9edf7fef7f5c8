#pragma once

#include "GroupBuilder.h"

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;

namespace sortiva {

// Builds the group folders off the window thread, showing the step of the
// preparation until the first item, then the group, the item and the bytes
// done of the bytes to do; Cancel stops between steps and files.
class BuildWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BuildWindow)

public:
    explicit BuildWindow(QWidget* owner);
    // calls: the build's system calls (see BuildGroups); null: the system's own.
    sortiva::BuildReport Build(const sortiva::ItemTable& items, const sortiva::ItemPaths& paths,
                               const sortiva::BuildRequest& request,
                               sortiva::FileCalls* calls = nullptr);

    // Stops the build as the Cancel button does: at the next step or file,
    // leaving nothing half built.
    void Cancel() { cancel_ = true; }

    // The summary of what was not built, or renamed; empty when all went as asked.
    static QString Summary(const sortiva::BuildReport& report);

protected:
    void reject() override; // Escape and the close button cancel

private:
    QLabel* group_;
    QLabel* item_;
    QLabel* bytes_;
    QProgressBar* bar_;
    std::atomic<bool> cancel_{false};
};

} // namespace sortiva
