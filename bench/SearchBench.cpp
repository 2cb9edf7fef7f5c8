// The grouping search, literal reference against production, side by side:
//   build/bench/sortiva_bench                      (everything, a few minutes)
//   build/bench/sortiva_bench --benchmark_filter=Production
//   build/bench/sortiva_bench --benchmark_filter='HardCase|DvdCase|Diskette'  (the hard tables)
// Every production run on a case that the reference also ran is checked
// against the reference's result; a difference fails the benchmark.

#include "CombinationSearch.h"
#include "ExchangeSortOrder.h"
#include "GroupingRun.h"
#include "LiteralSearch.h"
#include "MediumPresets.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>

namespace sortiva {
namespace {

const std::vector<ByteCount>& RealSizes()
{
    static const std::vector<ByteCount> sizes = [] {
        std::ifstream in(SORTIVA_BENCH_DATA);
        if (!in)
            throw std::runtime_error("missing " SORTIVA_BENCH_DATA);
        std::vector<ByteCount> list;
        for (ByteCount size; in >> size;)
            list.push_back(size);
        return list;
    }();
    return sizes;
}

ItemTable TableOf(const std::vector<ByteCount>& sizes)
{
    ItemTable items(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        items[i].Id = static_cast<ItemId>(i);
        items[i].Size = sizes[i];
    }
    return items;
}

// 30 items of 1/16 to 1/6 of the group size and no tolerance: no group fills
// exactly, so every cycle enumerates all its combinations.
std::vector<ByteCount> HardSizes()
{
    std::mt19937_64 rng(1509949);
    const ByteCount g = 1509949;
    std::vector<ByteCount> sizes;
    for (int i = 0; i < 30; ++i)
        sizes.push_back(std::uniform_int_distribution<ByteCount>(g / 16, g / 6)(rng));
    return sizes;
}

RunOptions HardSettings()
{
    RunOptions s; // no tolerance, no merging
    s.GroupSize = 1509949;
    return s;
}

// Videos for DVDs with no tolerance: n files of odd sizes drawn evenly
// between 1/16 and 1/6 of 4,707,319,808 bytes. With odd sizes, no odd number
// of files fills the even group size exactly, and with sizes this large exact
// fills are rare, so most passes of most cycles are searched to their end.
constexpr ByteCount DvdSize = 4707319808;

std::vector<ByteCount> DvdSizes(int n)
{
    std::mt19937_64 rng(DvdSize);
    std::vector<ByteCount> sizes;
    for (int i = 0; i < n; ++i)
        sizes.push_back(std::uniform_int_distribution<ByteCount>(DvdSize / 16, DvdSize / 6)(rng) |
                        1);
    return sizes;
}

RunOptions DvdSettings()
{
    RunOptions s;
    s.GroupSize = DvdSize;
    return s;
}

RunOptions DiskSettings()
{
    OptionValues v; // the options panel's defaults
    v[Option::GroupSize] = "1.44";
    v.SetInteger(Option::Unit, 2);
    return ReadRunOptions(v);
}

// Real files of 10 to 60 KB on a 1.44 MB diskette with no tolerance: on the
// medium every size is 64 modulo 512 (whole sectors and a 64-byte entry) and
// the group size 58, so no group can come closer than the best total the
// first passes find, and every later pass has to be proved unable to.
std::vector<ByteCount> DisketteSizes(std::size_t n)
{
    const Medium& medium = FindMediumPreset("diskette")->Figures;
    std::vector<ByteCount> sizes;
    for (ByteCount length : RealSizes()) {
        if (sizes.size() == n)
            break;
        if (length >= 10240 && length <= 61440)
            sizes.push_back(FileOnMedium(medium, length, 12)); // "file0000.dat"
    }
    return sizes;
}

RunOptions DisketteSettings()
{
    const MediumPreset& preset = *FindMediumPreset("diskette");
    RunOptions s;
    s.GroupSize = UsableGroupSize(preset.Figures, preset.Capacity);
    return s;
}

std::map<std::string, std::vector<ItemIndex>>& ReferenceGroups()
{
    static std::map<std::string, std::vector<ItemIndex>> groups;
    return groups;
}

std::vector<ItemIndex> GroupsOf(const ItemTable& items)
{
    std::vector<ItemIndex> groups;
    for (const FileItem& item : items)
        groups.push_back(item.Group);
    return groups;
}

void RunGrouping(benchmark::State& state, const std::string& name,
                 const std::vector<ByteCount>& sizes, const RunOptions& settings, bool reference)
{
    const ItemTable source = TableOf(sizes);
    ItemTable items;
    std::size_t groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        items = source;
        RunFlags flags;
        RunClock clock;
        state.ResumeTiming();
        RunResult result = GroupingRun(items, settings, flags, clock, nullptr, nullptr,
                                       reference ? reference::LiteralFormGroups : FormGroups);
        groups = result.Tree.GroupCount();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["groups"] = static_cast<double>(groups);
    auto& known = ReferenceGroups();
    if (reference)
        known[name] = GroupsOf(items);
    else if (auto it = known.find(name); it != known.end() && it->second != GroupsOf(items))
        state.SkipWithError("production result differs from the reference");
}

void BM_HardCase_Reference(benchmark::State& s)
{
    RunGrouping(s, "hard", HardSizes(), HardSettings(), true);
}
void BM_HardCase_Production(benchmark::State& s)
{
    RunGrouping(s, "hard", HardSizes(), HardSettings(), false);
}

void BM_DvdCase_Reference(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0));
    RunGrouping(s, "dvd" + std::to_string(n), DvdSizes(n), DvdSettings(), true);
}
void BM_DvdCase_Production(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0));
    RunGrouping(s, "dvd" + std::to_string(n), DvdSizes(n), DvdSettings(), false);
}

void BM_DisketteCase_Production(benchmark::State& s)
{
    const auto n = static_cast<std::size_t>(s.range(0));
    RunGrouping(s, "diskette" + std::to_string(n), DisketteSizes(n), DisketteSettings(), false);
}

std::vector<ByteCount> FirstReal(std::size_t n)
{
    const auto& all = RealSizes();
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size()))};
}

void BM_RealFiles_Reference(benchmark::State& s)
{
    const auto n = static_cast<std::size_t>(s.range(0));
    RunGrouping(s, "real" + std::to_string(n), FirstReal(n), DiskSettings(), true);
}
void BM_RealFiles_Production(benchmark::State& s)
{
    const auto n = static_cast<std::size_t>(s.range(0));
    RunGrouping(s, "real" + std::to_string(n), FirstReal(n), DiskSettings(), false);
}

// Many equal sizes: the real size mix with every size rounded to whole
// kilobytes, as a pile of mail or thumbnails gives.
std::vector<ByteCount> TiedSizes()
{
    std::vector<ByteCount> sizes = FirstReal(65535);
    for (ByteCount& size : sizes)
        size = size / 1024 % 64;
    return sizes;
}

void BM_ExchangeSortOrder(benchmark::State& state)
{
    const std::vector<ByteCount> sizes = TiedSizes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ExchangeSortOrder(sizes));
}

// The size mix of bench/make-big-list: the real sizes repeated to two
// million entries, each size's ties spread all over.
void BM_ExchangeSortOrder_BigList(benchmark::State& state)
{
    const std::vector<ByteCount>& real = RealSizes();
    std::vector<ByteCount> sizes(2000000);
    for (std::size_t i = 0; i < sizes.size(); ++i)
        sizes[i] = real[i % real.size()];
    for (auto _ : state)
        benchmark::DoNotOptimize(ExchangeSortOrder(sizes));
}

void BM_ExchangeSort_Reference(benchmark::State& state)
{
    const std::vector<ByteCount> sizes = TiedSizes();
    const ItemTable source = TableOf(sizes);
    ItemTable items;
    for (auto _ : state) {
        state.PauseTiming();
        items = source;
        state.ResumeTiming();
        reference::LiteralSortBySize(items);
    }
    const std::vector<ItemIndex> order = ExchangeSortOrder(sizes);
    for (std::size_t k = 0; k < order.size(); ++k)
        if (items[k].Id != source[order[k]].Id) {
            state.SkipWithError("ExchangeSortOrder differs from the exchange sort");
            break;
        }
}

BENCHMARK(BM_HardCase_Reference)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HardCase_Production)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DvdCase_Reference)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(5);
// The literal search would need hours for 120 of these files.
BENCHMARK(BM_DvdCase_Production)->Arg(30)->Arg(120)->Unit(benchmark::kMillisecond);
// The literal search would need years for passes of 30 and more of these.
BENCHMARK(BM_DisketteCase_Production)
    ->Arg(100)
    ->Arg(120)
    ->Arg(160)
    ->Arg(199)
    ->Arg(999)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealFiles_Reference)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RealFiles_Reference)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);
// The reference needs more than seven minutes on 1,000 of these files: only
// on request (SORTIVA_BENCH_SLOW=1).
[[maybe_unused]] const bool slowReference = [] {
    if (const char* slow = std::getenv("SORTIVA_BENCH_SLOW"); slow && *slow == '1')
        benchmark::RegisterBenchmark("BM_RealFiles_Reference/1000",
                                     [](benchmark::State& s) {
                                         RunGrouping(s, "real1000", FirstReal(1000), DiskSettings(),
                                                     true);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();
BENCHMARK(BM_RealFiles_Production)
    ->Arg(300)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangeSort_Reference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExchangeSortOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangeSortOrder_BigList)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sortiva

BENCHMARK_MAIN();
