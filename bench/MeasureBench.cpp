// Measuring a large folder with 1 to 4 threads, warm cache: what the crew's
// size buys on this machine (bench/measure-vs-du compares the whole program
// with du).
//   build/bench/sortiva_measure_bench [--benchmark_min_time=2]   (SORTIVA_TREE: /usr)

#include "ItemSize.h"
#include "MeasureCrew.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

using namespace sortiva;

namespace {

std::string Tree()
{
    const char* tree = std::getenv("SORTIVA_TREE");
    return tree && *tree ? tree : "/usr";
}

void BM_Measure(benchmark::State& state)
{
    const std::string tree = Tree();
    MeasureCrew crew(static_cast<unsigned>(state.range(0)));
    (void)ItemSize(tree, Medium{}, nullptr, &crew); // the cache warm, the helpers started
    std::uint64_t files = 0;
    for (auto _ : state) {
        const ItemMeasure measure = ItemSize(tree, Medium{}, nullptr, &crew);
        benchmark::DoNotOptimize(measure.Size);
        files = measure.Files;
    }
    state.counters["files"] = static_cast<double>(files);
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(files) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Measure)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
