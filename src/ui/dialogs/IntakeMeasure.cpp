#include "IntakeMeasure.h"

#include "OffThread.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

#include <mutex>

namespace sortiva {

namespace {

// What the worker has reached, read by the window's timer.
struct Shared : sortiva::IntakeProgress {
    std::mutex Lock;
    std::string Item, Folder;
    std::uint64_t FilesBefore = 0, FilesNow = 0;

    void Starting(std::size_t, std::size_t, const std::string& path, sortiva::ByteCount,
                  std::uint64_t files) override
    {
        std::lock_guard guard(Lock);
        Item = path;
        Folder.clear();
        FilesBefore = FilesNow = files;
    }
    bool Continue(const sortiva::ItemMeasure& sofar, const std::string& folder) override
    {
        std::lock_guard guard(Lock);
        Folder = folder;
        FilesNow = FilesBefore + sofar.Files;
        return true;
    }
};

QString Text(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

} // namespace

IntakeMeasure::IntakeMeasure(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Measuring"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    item_ = new QLabel(this);
    folder_ = new QLabel(this);
    files_ = new QLabel(this);
    for (QLabel* label : {item_, folder_, files_}) {
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(360);
        layout->addWidget(label);
    }
    folder_->setStyleSheet(QStringLiteral("color: palette(mid)"));
}

void IntakeMeasure::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

std::vector<std::vector<ItemPiece>> IntakeMeasure::Pieces(const std::vector<std::string>& paths,
                                                          const IntakeRequest& request)
{
    std::vector<std::vector<ItemPiece>> results;
    results.reserve(paths.size());
    Run([&](Intake& intake) {
        intake.TakeIn(paths, request,
                      [&](std::vector<ItemPiece> pieces) { results.push_back(std::move(pieces)); });
    });
    return results;
}

std::vector<ItemMeasure> IntakeMeasure::Measure(const std::vector<ListedPiece>& pieces,
                                                const Medium& medium)
{
    std::vector<ItemMeasure> measures;
    Run([&](Intake& intake) { measures = intake.Remeasure(pieces, medium); });
    return measures;
}

void IntakeMeasure::Run(const std::function<void(Intake&)>& intake)
{
    Shared shared;
    shown_ = false;

    QElapsedTimer clock;
    clock.start();
    RunOffWindowThread(
        [&] {
            Intake measuring(&shared);
            intake(measuring);
        },
        [&] {
            if (clock.elapsed() < 500)
                return;
            std::lock_guard guard(shared.Lock);
            item_->setText(QStringLiteral("Measuring %1").arg(Text(shared.Item)));
            folder_->setText(Text(shared.Folder));
            files_->setText(QStringLiteral("%L1 files counted").arg(shared.FilesNow));
            if (!shown_) {
                shown_ = true;
                show();
            }
        },
        50, false);
    hide();
}

} // namespace sortiva
