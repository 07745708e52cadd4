/*
 * Times turning generated puzzle text into a TPuzzle and, where RapidJSON is available, parsing
 * the same text with it, the text being made before the timed loop so that only reading counts.
 */
#include <benchmark/benchmark.h>

#include "formats/puzzlefile.h"
#include "puzzlegen.h"

#ifdef PLENWICK_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#endif

namespace {

using plenwick::bench::GeneratePuzzleJson;

void BM_ReadPuzzle(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const QByteArray bytes = GeneratePuzzleJson(size, size);
    size_t clues = 0;
    for (auto _ : state) {
        // The puzzle lives for one pass, so freeing it is timed along with reading it.
        const plenwick::TPuzzle p(plenwick::ReadPuzzleBytes(bytes, QStringLiteral("bench.qxv")));
        benchmark::DoNotOptimize(p.words.data());
        clues = p.words.size();
    }
    // Total over all passes, from which the library derives bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
    state.counters["clues"] = static_cast<double>(clues);
    state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_ReadPuzzle)->Arg(15)->Arg(255);

#ifdef PLENWICK_HAVE_RAPIDJSON
// The same bytes through a fast strict parser, as a yardstick.
void BM_RapidJson(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const QByteArray bytes = GeneratePuzzleJson(size, size);
    for (auto _ : state) {
        // A new document each pass keeps one parse from reusing memory that an earlier one
        // allocated.
        rapidjson::Document d;
        d.Parse(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (d.HasParseError()) state.SkipWithError("RapidJSON rejected the puzzle");
        benchmark::DoNotOptimize(&d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_RapidJson)->Arg(15)->Arg(255);
#endif

}  // namespace
