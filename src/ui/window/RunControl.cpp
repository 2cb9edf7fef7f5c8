#include "RunControl.h"

#include "FileListModel.h"
#include "OptionsPanel.h"
#include "ParseDecimal.h"
#include "Pictures.h"
#include "RunLimits.h"
#include "TGroupTree.h"
#include "TListViewDropFile.h"
#include "TMainForm.h"
#include "TreeListHandlers.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using namespace sortiva;

namespace {

QThread::Priority PriorityOf(int position)
{
    switch (position) {
    case 0: return QThread::IdlePriority;
    case 2: return QThread::HighestPriority;
    case 3: return QThread::TimeCriticalPriority;
    default: return QThread::NormalPriority;
    }
}

// Passes the run's visible steps to the window thread, in order.
class WindowSide : public RunObserver {
public:
    explicit WindowSide(std::function<void()> started) : started_(std::move(started)) {}
    void RunStarted() override { started_(); }

private:
    std::function<void()> started_;
};

} // namespace

RunControl::RunControl(TMainForm& form) : QObject(&form), form_(form), timer_(new QTimer(this))
{
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &RunControl::ClockTick);
    Report = [&form](const QString& message) {
        QMessageBox::information(&form, form.windowTitle(), message);
    };
}

RunControl::~RunControl()
{
    if (worker_) { // the program ends under a run: stop it and wait
        Flags.StopRequested = true;
        worker_->wait();
        delete worker_;
    }
}

RunSettings RunControl::Snapshot() const
{
    const OptionsPanel& o = *form_.Options;
    RunSettings s;
    s.GroupSizeText = form_.Edit->text().toStdString();
    s.Unit = form_.CbUnit->currentIndex();
    s.AcceptType = o.DefAcceptType->checkedId();
    s.AcceptCoef = o.DefAcceptCoef->text().toStdString();
    s.AcceptSize = o.DefAcceptSize->text().toStdString();
    s.AcceptUnit = o.DefAcceptUnit->currentIndex();
    s.SmallType = o.DefSmallType->checkedId();
    s.SmallCoef = o.DefSmallCoef->text().toStdString();
    s.SmallSize = o.DefSmallSize->text().toStdString();
    s.SmallUnit = o.DefSmallUnit->currentIndex();
    s.MaxTimeText = o.DefMaxTime->text().toStdString();
    s.DecimalSeparator = form_.DecimalSeparator();
    return s;
}

void RunControl::Sortiva()
{
    if (Busy()) {
        Flags.StopRequested = true;
        return;
    }
    const RunSettings settings = Snapshot();
    try {
        (void)ReadRunLimits(settings);
    } catch (const ConversionError&) {
        Report(QStringLiteral("The group size \"%1\" is not a number.").arg(form_.Edit->text()));
        return;
    } catch (const SettingError& e) {
        Report(QStringLiteral("Cannot group: %1.").arg(QString::fromStdString(e.what())));
        return;
    }

    // From the press on, a drop would land in the table the run is about to
    // replace: refuse it (the no-drop cursor) until the result is in.
    form_.FileList->SetDropsAllowed(false);
    form_.Handlers->Cancel();
    Flags.Running = true;
    // The run works on a copy: the list keeps showing the window's table
    // until the result replaces it.
    auto* side = new WindowSide([this] {
        QMetaObject::invokeMethod(this, [this] {
            timer_->start();
            if (form_.Options->DefMaxTime->text().isEmpty())
                form_.Options->DefMaxTime->setText(QStringLiteral("0"));
            SetRunningLook(true);
        }, Qt::QueuedConnection);
    });
    worker_ = QThread::create([this, settings, side, table = form_.ItemTable]() mutable {
        RunResult result;
        QString failure;
        try {
            result = GroupingRun(table, settings, Flags, Clock, side, Hooks);
        } catch (const std::exception& e) {
            failure = QString::fromStdString(e.what());
        }
        delete side;
        QMetaObject::invokeMethod(this, [this, result = std::move(result), table = std::move(table),
                                         failure]() mutable {
            Finish(std::move(result), std::move(table), failure);
        }, Qt::QueuedConnection);
    });
    worker_->start(PriorityOf(form_.Options->PriorityTrack->value()));
}

void RunControl::ClockTick()
{
    form_.StatusPanels[3]->setText(QString::fromStdString(
        sortiva::ClockTick(Flags, Clock, form_.Options->DefTimeOut->isChecked())));
}

// Group becomes Stop; Flush, Cancel and Quit rest, and so does everything
// else that would touch the table, the tree or the list (drops, Build).
void RunControl::SetRunningLook(bool running)
{
    form_.BtGroup->setIcon(Pictures::ListIcon(running ? Pictures::Stop : Pictures::Group));
    form_.BtGroup->setText(running ? QStringLiteral("Stop") : QStringLiteral("Group"));
    for (QWidget* w : std::initializer_list<QWidget*>{form_.BtClear, form_.BtCancel, form_.BtQuit,
                                                      form_.TreeGroups, form_.FileList, form_.BtBuild})
        w->setEnabled(!running);
    form_.mnBuild->setEnabled(!running);
    form_.FileList->SetDropsAllowed(!running);
}

void RunControl::Finish(RunResult result, ItemTable table, QString failure)
{
    worker_->wait();
    worker_->deleteLater();
    worker_ = nullptr;
    if (!failure.isEmpty()) {
        // Nothing of the run is applied: the window's table is as it was.
        timer_->stop();
        SetRunningLook(false);
        Flags.Running = false;
        Report(QStringLiteral("The grouping failed: %1").arg(failure));
        emit RunEnded();
        return;
    }
    // Rows refer to the old table's indices: they go before it does.
    form_.Rows->Clear();
    form_.ItemTable = std::move(table);
    if (result.Ran) {
        form_.NotGroupedNumber = result.NotGroupedNumber;
        form_.TreeGroups->Fill(result.Tree, result.Limits.GroupSize, form_.DecimalSeparator());
        form_.ShowTotals();
        if (!result.ElapsedText.empty())
            form_.StatusPanels[3]->setText(QString::fromStdString(result.ElapsedText));
        timer_->stop();
    }
    SetRunningLook(false); // also takes drops again after a run that found nothing to group
    Flags.Running = false;
    emit RunEnded();
}
