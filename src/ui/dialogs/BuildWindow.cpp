#include "BuildWindow.h"

#include "OffThread.h"
#include "SizeText.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

namespace sortiva {

namespace {

QString Text(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

struct Shared : BuildProgress {
    std::mutex Lock;
    ItemIndex Group = 0;
    std::string Item;
    ByteCount Done = 0, Total = 0;
    std::atomic<bool>* Cancel = nullptr;

    bool Continue(ItemIndex group, const std::string& item, ByteCount done,
                  ByteCount total) override
    {
        std::lock_guard guard(Lock);
        Group = group;
        Item = item;
        Done = done;
        Total = total;
        return !*Cancel;
    }
};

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
    for (QLabel* label : {group_, item_, bytes_}) {
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(380);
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

BuildReport BuildWindow::Build(const ItemTable& items, const BuildRequest& request)
{
    Shared shared;
    shared.Cancel = &cancel_;
    cancel_ = false;
    BuildReport report;
    show();
    RunOffWindowThread(
        [&] { report = BuildGroups(items, request, &shared); },
        [&] {
            std::lock_guard guard(shared.Lock);
            group_->setText(QStringLiteral("Group %1").arg(shared.Group));
            item_->setText(Text(shared.Item));
            bytes_->setText(QStringLiteral("%1 of %2")
                                .arg(QString::fromStdString(SizeToText(shared.Done)),
                                     QString::fromStdString(SizeToText(shared.Total))));
            bar_->setValue(shared.Total
                               ? static_cast<int>(1000.0 * static_cast<double>(shared.Done) /
                                                  static_cast<double>(shared.Total))
                               : 0);
        },
        100, true);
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
