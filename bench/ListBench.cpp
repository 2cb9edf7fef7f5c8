// The file list with many rows: appending 65,535 rows to the list, shown and
// laid out, as one drop or one listing of a group does; and sorting them by
// a click on a column's header with every row selected, the selection
// following its items.
//   QT_QPA_PLATFORM=offscreen build/bench/sortiva_list_bench

#include "DropList.h"
#include "FileListModel.h"
#include "MainWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

using namespace sortiva;

namespace {

// Fills the window's document only. The list shows nothing until the returned row numbers, 0 to
// count - 1, are passed to AppendRows.
std::vector<sortiva::ItemIndex> FillTable(MainWindow& form, sortiva::ItemIndex count)
{
    for (sortiva::ItemIndex i = 0; i < count; ++i) {
        sortiva::FileItem item;
        // Scatters the names so that they don't arrive sorted. 7919 shares no factor with 65535,
        // so each number comes up once: item 1 gets 107919, item 9 gets 105736.
        item.Id = form.Document().Paths.Add("/home/user/photos/2026/holiday/IMG_" +
                                            std::to_string(100000 + (i * 7919) % count) + ".jpg");
        // 37 is odd, so up to 65,536 items get sizes that all differ, out of order: item 2000 has
        // 74000 - 65536 + 1000 = 9464.
        item.Size = 1000 + (i * 37) % 65536;
        form.Document().Items.push_back(item);
    }
    std::vector<sortiva::ItemIndex> rows(count);
    for (sortiva::ItemIndex i = 0; i < count; ++i)
        rows[i] = i;
    return rows;
}

void BM_AppendRows(benchmark::State& state)
{
    const auto count = static_cast<sortiva::ItemIndex>(state.range(0));
    MainWindow form;
    form.show();
    const std::vector<sortiva::ItemIndex> rows = FillTable(form, count);
    for (auto _ : state) {
        // Without this the rows would pile up from one iteration to the next. Emptying the list
        // and painting it empty are part of the measured time; the document's items stay.
        form.findChild<FileListModel*>(QStringLiteral("Rows"))->Clear();
        QApplication::processEvents();
        form.findChild<FileListModel*>(QStringLiteral("Rows"))->AppendRows(rows);
        form.ShowTotals();
        QApplication::processEvents(); // layout and paint
    }
}
BENCHMARK(BM_AppendRows)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_SortSelectedRowsByHeaderClick(benchmark::State& state)
{
    const auto count = static_cast<sortiva::ItemIndex>(state.range(0));
    MainWindow form;
    form.show();
    form.findChild<FileListModel*>(QStringLiteral("Rows"))->AppendRows(FillTable(form, count));
    form.findChild<DropList*>(QStringLiteral("FileList"))->selectAll();
    QApplication::processEvents();
    QHeaderView* header = form.findChild<DropList*>(QStringLiteral("FileList"))->header();
    int column = 0;
    for (auto _ : state) {
        column = 1 - column; // each click a new order
        // The middle of the section, away from its edges, where a press would begin a resize
        // instead of a click.
        const QPointF at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                         header->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &press);
        // The release comes at the same point as the press, which makes the pair a click. Its set
        // of held buttons is empty, as the button is already up.
        QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &release);
        QApplication::processEvents(); // layout and paint
    }
    // Checked once, outside the timed loop: had the selection been lost, the later sorts would
    // have measured less work.
    if (form.findChild<DropList*>(QStringLiteral("FileList"))
            ->selectionModel()
            ->selectedRows()
            .size() != static_cast<qsizetype>(count))
        state.SkipWithError("the selection did not stay on every row");
}
BENCHMARK(BM_SortSelectedRowsByHeaderClick)->Arg(65535)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication is constructed, which is when the platform plugin is chosen. A
    // value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own options out of argv first, then the benchmark library reads what is left.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
