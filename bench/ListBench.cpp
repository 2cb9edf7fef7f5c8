// The file list with many rows: appending 65,535 rows to the list, shown and
// laid out, as one drop or one listing of a group does.
//   QT_QPA_PLATFORM=offscreen build/bench/sortiva_list_bench

#include "TListViewDropFile.h"
#include "TMainForm.h"
#include "FileListModel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_AppendRows(benchmark::State& state)
{
    const auto count = static_cast<sortiva::ItemIndex>(state.range(0));
    TMainForm form;
    form.show();
    for (sortiva::ItemIndex i = 0; i < count; ++i) {
        sortiva::TFileItem item;
        item.Path = "/home/user/photos/2026/holiday/IMG_" + std::to_string(100000 + i) + ".jpg";
        item.Size = 1000 + i * 37;
        form.ItemTable.push_back(std::move(item));
    }
    std::vector<sortiva::ItemIndex> rows(count);
    for (sortiva::ItemIndex i = 0; i < count; ++i)
        rows[i] = i;
    for (auto _ : state) {
        form.Rows->Clear();
        QApplication::processEvents();
        form.Rows->AppendRows(rows);
        form.ShowTotals();
        QApplication::processEvents(); // layout and paint
    }
}
BENCHMARK(BM_AppendRows)->Arg(65535)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
