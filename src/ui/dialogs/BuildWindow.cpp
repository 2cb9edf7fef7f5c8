#include "BuildWindow.h"

#include "OffThread.h"
#include "SizeText.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <mutex>

namespace sortiva {

namespace {

QString Text(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

struct Shared : BuildProgress {
    std::mutex Lock;
    bool Started = false; // the first item is being built: the preparation is over
    BuildStep Step = BuildStep::CheckingItems;
    std::size_t StepDone = 0, StepCount = 0;
    ItemIndex Group = 0;
    std::string Item;
    ByteCount Done = 0, Total = 0;
    std::atomic<bool>* Cancel = nullptr;

    bool Preparing(BuildStep step, std::size_t done, std::size_t count) override
    {
        std::lock_guard guard(Lock);
        Step = step;
        StepDone = done;
        StepCount = count;
        return !*Cancel;
    }
    bool Continue(ItemIndex group, const std::string& item, ByteCount done,
                  ByteCount total) override
    {
        std::lock_guard guard(Lock);
        Started = true;
        Group = group;
        Item = item;
        Done = done;
        Total = total;
        return !*Cancel;
    }
};

// What the build is doing before its first item.
QString StepText(BuildStep step, std::size_t done, std::size_t count, const QString& target)
{
    switch (step) {
    case BuildStep::CheckingItems: return QStringLiteral("Checking the items and their folders");
    case BuildStep::OpeningTarget:
        return QStringLiteral("Opening the target folder %1").arg(target);
    case BuildStep::GroupFolders:
        return QStringLiteral("Preparing group folder %1 of %2 in %3")
            .arg(done + 1)
            .arg(count)
            .arg(target);
    }
    return {};
}

} // namespace

BuildWindow::BuildWindow(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Building the groups"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    group_ = new QLabel(this);
    item_ = new QLabel(this);
    bytes_ = new QLabel(this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 1000);
    group_->setObjectName(QStringLiteral("Group"));
    item_->setObjectName(QStringLiteral("Item"));
    bytes_->setObjectName(QStringLiteral("Bytes"));
    bar_->setObjectName(QStringLiteral("Progress"));
    for (QLabel* label : {group_, item_, bytes_}) {
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(380);
        label->setMinimumHeight(label->fontMetrics().height()); // an empty line keeps its place
        layout->addWidget(label);
    }
    layout->addWidget(bar_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &BuildWindow::reject);
    layout->addWidget(buttons);
}

void BuildWindow::reject()
{
    Cancel(); // the window closes when the build has stopped
}

BuildReport BuildWindow::Build(const ItemTable& items, const ItemPaths& paths,
                               const BuildRequest& request, FileCalls* calls)
{
    Shared shared;
    shared.Cancel = &cancel_;
    cancel_ = false;
    BuildReport report;
    const QString target = Text(WithoutTrailingSeparator(request.Target));
    const auto refresh = [&] {
        std::lock_guard guard(shared.Lock);
        if (!shared.Started) {
            group_->setText(QStringLiteral("Preparing the build"));
            item_->setText(StepText(shared.Step, shared.StepDone, shared.StepCount, target));
            bytes_->clear();
            // The group folders are counted; the other steps show a busy bar.
            const bool counted = shared.Step == BuildStep::GroupFolders && shared.StepCount > 0;
            bar_->setRange(0, counted ? static_cast<int>(std::min<std::size_t>(
                                            shared.StepCount, std::numeric_limits<int>::max()))
                                      : 0);
            bar_->setValue(counted ? static_cast<int>(std::min(shared.StepDone, shared.StepCount))
                                   : 0);
            return;
        }
        group_->setText(QStringLiteral("Group %1").arg(shared.Group));
        item_->setText(Text(shared.Item));
        bytes_->setText(QStringLiteral("%1 of %2")
                            .arg(QString::fromStdString(SizeToText(shared.Done)),
                                 QString::fromStdString(SizeToText(shared.Total))));
        bar_->setRange(0, 1000);
        bar_->setValue(shared.Total ? static_cast<int>(1000.0 * static_cast<double>(shared.Done) /
                                                       static_cast<double>(shared.Total))
                                    : 0);
    };
    refresh(); // the first step shows with the window
    show();
    RunOffWindowThread([&] { report = BuildGroups(items, paths, request, &shared, calls); },
                       refresh, 100, true);
    hide();
    return report;
}

QString BuildWindow::Summary(const BuildReport& report)
{
    QStringList lines;
    if (report.Cancelled)
        lines << QStringLiteral("The build was cancelled.");
    if (!report.Problems.empty()) {
        lines << QStringLiteral("Not built:");
        for (const BuildProblem& p : report.Problems) {
            lines << QStringLiteral("    group %1: %2: %3")
                         .arg(p.Group)
                         .arg(Text(p.Path), QString::fromStdString(p.What));
        }
    }
    if (!report.Renamed.empty()) {
        lines << QStringLiteral("Kept under another name, beside an item of the same name:");
        for (const auto& [path, name] : report.Renamed)
            lines << QStringLiteral("    %1 as \"%2\"").arg(Text(path), Text(name));
    }
    // What the destination could not keep, and leftovers of an interrupted
    // build that were cleared: said once, not per file.
    if (!report.Notes.empty()) {
        lines << QStringLiteral("Notes:");
        for (const std::string& note : report.Notes)
            lines << QStringLiteral("    %1").arg(Text(note));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace sortiva
