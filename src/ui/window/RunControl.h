#pragma once

#include "Medium.h"

#include "GroupingRun.h"
#include "OptionTable.h"
#include "RunClock.h"
#include "Session.h"

#include <QObject>

#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QThread;
class QTimer;
class QToolButton;
class QWidget;

namespace sortiva {

class FileListModel;
class OptionsPanel;
class GroupTreeView;
class DropList;

// The Group command and the running state: a run works on its own copy of
// the item table on a worker thread at the chosen priority, while the window
// shows the Stop button and the clock and keeps every other command away from
// the table, the tree and the list. The finished result comes back to the
// window thread once and is applied there in the run's order.
class RunControl : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunControl)

public:
    // The window's controls the run reads and changes; they outlive it.
    struct Widgets {
        QWidget* form = nullptr; // the window: its controls hold the options (OptionControls)
        QLineEdit* groupSize = nullptr;
        OptionsPanel* options = nullptr;
        QToolButton* groupButton = nullptr;   // becomes Stop while running
        std::vector<QWidget*> resting;        // disabled while running
        std::vector<QAction*> restingActions; // disabled while running
        DropList* list = nullptr;             // refuses drops while running
        FileListModel* rows = nullptr;
        GroupTreeView* tree = nullptr;
        QLabel* clock = nullptr;
    };

    RunControl(sortiva::Session& session, Widgets widgets, char decimalSeparator, QObject* parent);
    ~RunControl() override;

    // The Group button: starts a run, or asks the running one to stop.
    void Sortiva();
    // The clock: shows the time since the run started and applies the limit.
    void ClockTick();
    [[nodiscard]] bool Busy() const { return worker_ != nullptr; }
    // The group size a run would fill now (on a medium: what its reserve
    // leaves of the typed capacity); nothing when the typed size is no size.
    [[nodiscard]] std::optional<sortiva::ByteCount> GroupSizeNow() const;

    // The medium groups are made for: a run fills what its reserve leaves of
    // the group size typed. None: the group size as typed.
    sortiva::Medium Medium;
    // Listed paths holding a file the medium cannot hold: "Not grouped".
    std::set<std::string> Unstorable;

    sortiva::RunFlags Flags;
    sortiva::RunClock Clock;               // replaceable by tests
    sortiva::SearchHooks* Hooks = nullptr; // tests only

signals:
    // Just before a run copies the table: the earlier groups are to be
    // dissolved (Cancel), so that the run starts from every item.
    void Starting();
    // A run owns the document (true) or gave it back (false).
    void BusyChanged(bool busy);
    // The list's rows changed: the status bar's count and total are due.
    void TotalsChanged();
    // A run could not start or failed: the message for the user.
    void Problem(const QString& message);
    void RunEnded();

private:
    // The options as the controls hold them now, as typed.
    [[nodiscard]] sortiva::OptionValues Snapshot() const;
    void SetRunningLook(bool running);
    void Finish(const sortiva::RunResult& result, sortiva::ItemTable table, const QString& failure);

    sortiva::Session& session_;
    Widgets widgets_;
    char separator_;
    QTimer* timer_;
    QThread* worker_ = nullptr;
};

} // namespace sortiva
