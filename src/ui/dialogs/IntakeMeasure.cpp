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
struct Shared : sortiva::MeasureProgress {
    std::mutex Lock;
    std::string Item, Folder;
    std::uint64_t FilesBefore = 0, FilesNow = 0;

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

std::vector<sortiva::ItemMeasure> IntakeMeasure::Measure(const std::vector<std::string>& paths,
                                                         const sortiva::Medium& medium)
{
    std::vector<sortiva::ItemMeasure> measures;
    measures.reserve(paths.size());
    for (std::vector<ItemPiece>& pieces : Pieces(paths, false, 0, medium))
        measures.push_back(std::move(pieces.front().Measure));
    return measures;
}

std::vector<std::vector<ItemPiece>> IntakeMeasure::Pieces(const std::vector<std::string>& paths,
                                                          bool split, ByteCount groupSize,
                                                          const sortiva::Medium& medium)
{
    std::vector<std::vector<ItemPiece>> results(paths.size());
    Shared shared;
    shown_ = false;

    QElapsedTimer clock;
    clock.start();
    RunOffWindowThread(
        [&] {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                {
                    std::lock_guard guard(shared.Lock);
                    shared.Item = paths[i];
                    shared.Folder.clear();
                }
                results[i] = SplitItem(paths[i], split, groupSize, medium, &shared);
                std::lock_guard guard(shared.Lock);
                for (const ItemPiece& piece : results[i])
                    shared.FilesBefore += piece.Measure.Files;
                shared.FilesNow = shared.FilesBefore;
            }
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
    return results;
}

} // namespace sortiva
