#pragma once

#include "GroupingRun.h"
#include "RunClock.h"

#include <QObject>

#include <functional>

class QThread;
class QTimer;
class TMainForm;

// The Group command and the running state: a run works on its own copy of
// the item table on a worker thread at the chosen priority, while the window
// shows the Stop button and the clock and keeps every other command away from
// the table, the tree and the list. The finished result comes back to the
// window thread once and is applied there in the run's order.
class RunControl : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunControl)

public:
    explicit RunControl(TMainForm& form);
    ~RunControl() override;

    // The Group button: starts a run, or asks the running one to stop.
    void Sortiva();
    // The clock: shows the time since the run started and applies the limit.
    void ClockTick();
    [[nodiscard]] bool Busy() const { return worker_ != nullptr; }

    sortiva::RunFlags Flags;
    sortiva::RunClock Clock;               // replaceable by tests
    sortiva::SearchHooks* Hooks = nullptr; // tests only
    std::function<void(const QString&)> Report;

signals:
    void RunEnded();

private:
    [[nodiscard]] sortiva::RunSettings Snapshot() const;
    void SetRunningLook(bool running);
    void Finish(sortiva::RunResult result, sortiva::ItemTable table, QString failure);

    TMainForm& form_;
    QTimer* timer_;
    QThread* worker_ = nullptr;
};
