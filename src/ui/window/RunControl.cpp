#include "RunControl.h"

#include "DropList.h"
#include "FileListModel.h"
#include "GroupTreeView.h"
#include "OptionControls.h"
#include "OptionsPanel.h"
#include "ParseDecimal.h"
#include "Pictures.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QToolButton>

namespace sortiva {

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

RunControl::RunControl(Session& session, Widgets widgets, char decimalSeparator, QObject* parent)
    : QObject(parent), session_(session), widgets_(std::move(widgets)),
      separator_(decimalSeparator), timer_(new QTimer(this))
{
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &RunControl::ClockTick);
}

RunControl::~RunControl()
{
    if (worker_) { // the program ends under a run: stop it and wait
        Flags.StopRequested = true;
        worker_->wait();
        delete worker_;
    }
}

std::optional<ByteCount> RunControl::GroupSizeNow() const
{
    try {
        const ByteCount typed = ReadGroupSize(Snapshot());
        return Medium.IsNone() ? typed : UsableGroupSize(Medium, typed);
    } catch (const MediumError&) {
        return std::nullopt;
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

OptionValues RunControl::Snapshot() const
{
    return OptionControls::Snapshot(widgets_.form);
}

void RunControl::Sortiva()
{
    if (Busy()) {
        Flags.StopRequested = true;
        return;
    }
    // The texts as typed are converted here, once: the run gets bytes and modes.
    RunOptions options;
    try {
        options = ReadRunOptions(Snapshot());
        if (!Medium.IsNone()) {
            // The typed size is the medium's capacity; the run fills what
            // the medium's own structures leave of it, in exact bytes.
            options.GroupSize = UsableGroupSize(Medium, options.GroupSize);
            // The medium's own limits (root entries, file lengths) hold
            // around the search, as in sortiva-cli.
            // The run reads the session's paths: drops and anything else
            // that would change them wait for its end.
            options.Medium =
                RulesOfMedium(Medium, session_.Paths,
                              std::vector<std::string>(Unstorable.begin(), Unstorable.end()));
        }
    } catch (const MediumError& e) {
        emit Problem(QStringLiteral("Cannot group for this medium: %1.")
                         .arg(QString::fromStdString(e.what())));
        return;
    } catch (const ConversionError&) {
        emit Problem(QStringLiteral("The group size \"%1\" is not a number.")
                         .arg(widgets_.groupSize->text()));
        return;
    } catch (const SettingError& e) {
        emit Problem(QStringLiteral("Cannot group: %1.").arg(QString::fromStdString(e.what())));
        return;
    }

    // From the press on, a drop would land in the table the run is about to
    // replace: refuse it (the no-drop cursor) until the result is in.
    widgets_.list->SetDropsAllowed(false);
    emit Starting();
    Flags.Running = true;
    // The run works on a copy: the list keeps showing the window's table
    // until the result replaces it.
    auto* side = new WindowSide([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                timer_->start();
                if (widgets_.options->DefMaxTime->text().isEmpty())
                    widgets_.options->DefMaxTime->setText(QStringLiteral("0"));
                SetRunningLook(true);
            },
            Qt::QueuedConnection);
    });
    worker_ = QThread::create([this, options, side, table = session_.Items]() mutable {
        RunResult result;
        QString failure;
        try {
            result = GroupingRun(table, options, Flags, Clock, side, Hooks);
        } catch (const std::exception& e) {
            failure = QString::fromStdString(e.what());
        }
        delete side;
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result), table = std::move(table), failure]() mutable {
                Finish(result, std::move(table), failure);
            },
            Qt::QueuedConnection);
    });
    emit BusyChanged(true);
    worker_->start(PriorityOf(widgets_.options->PriorityTrack->value()));
}

void RunControl::ClockTick()
{
    widgets_.clock->setText(QString::fromStdString(
        sortiva::ClockTick(Flags, Clock, widgets_.options->DefTimeOut->isChecked())));
}

// Group becomes Stop; Flush, Cancel and Quit rest, and so does everything
// else that would touch the table, the tree or the list (drops, Build, the
// medium, which changes every size) or read it half-made (Save lists).
void RunControl::SetRunningLook(bool running)
{
    widgets_.groupButton->setIcon(Pictures::ListIcon(running ? Pictures::Stop : Pictures::Group));
    widgets_.groupButton->setText(running ? QStringLiteral("Stop") : QStringLiteral("Group"));
    for (QWidget* w : widgets_.resting)
        w->setEnabled(!running);
    for (QAction* action : widgets_.restingActions)
        action->setEnabled(!running);
    widgets_.list->SetDropsAllowed(!running);
}

void RunControl::Finish(const RunResult& result, ItemTable table, const QString& failure)
{
    worker_->wait();
    worker_->deleteLater();
    worker_ = nullptr;
    emit BusyChanged(false);
    if (!failure.isEmpty()) {
        // Nothing of the run is applied: the window's table is as it was.
        timer_->stop();
        SetRunningLook(false);
        Flags.Running = false;
        emit Problem(QStringLiteral("The grouping failed: %1").arg(failure));
        emit RunEnded();
        return;
    }
    // Rows refer to the old table's indices: they go before it does.
    widgets_.rows->Clear();
    if (result.Ran) {
        session_.AdoptRun(std::move(table), result.Tree, result.NotGroupedNumber,
                          result.Limits.GroupSize);
        widgets_.tree->Fill(result.Tree, result.Limits.GroupSize, separator_);
        emit TotalsChanged();
        if (!result.ElapsedText.empty())
            widgets_.clock->setText(QString::fromStdString(result.ElapsedText));
        timer_->stop();
    } else {
        session_.Items = std::move(table); // what was left after compaction: nothing
        session_.Paths.Clear();
    }
    SetRunningLook(false); // also takes drops again after a run that found nothing to group
    Flags.Running = false;
    emit RunEnded();
}

} // namespace sortiva
