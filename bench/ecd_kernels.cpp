// Kernels of the ECD generator: field formatting and the record writer (the end-to-end figures,
// database included, come from bench/ecd.sh).
#include "sped/Format.h"
#include "sped/RecordWriter.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void FormatNumber(benchmark::State& state)
{
    double v = 1234.56;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sped::formatNumber(v));
        v += 0.01;
    }
}
BENCHMARK(FormatNumber);

static void FormatCents(benchmark::State& state)
{
    sped::Cents v = 123456;
    for (auto _ : state)
        benchmark::DoNotOptimize(sped::formatCents(v++));
}
BENCHMARK(FormatCents);

// One I250 line per iteration, into a real file.
static void WriteI250(benchmark::State& state)
{
    QTemporaryDir dir;
    sped::RecordWriter w(dir.filePath("b.txt"));
    for (auto _ : state)
        w.write("I250", {"1.1.01.01.0001", "10", sped::formatCents(123456), "D", QString(), "001",
                         QString::fromUtf8(" histórico"), QString()});
    w.close();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteI250);

BENCHMARK_MAIN();
