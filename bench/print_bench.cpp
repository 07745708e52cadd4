#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QPdfWriter>

#include "application.h"
#include "display/printedpuzzle.h"
#include "formats/puzzlefile.h"
#include "puzzlegen.h"

namespace {

using plenwick::TPrintedLetters;
using plenwick::TPuzzle;

// A whole print into a PDF held in memory: the page layout, every cell, every clue. The peak
// resident memory of the process so far is reported beside it.
void BM_PrintToPdf(benchmark::State& state) {
    plenwick::bench::EnsureApplication();
    const int size = static_cast<int>(state.range(0));
    const TPuzzle p(plenwick::ReadPuzzleBytes(plenwick::bench::GeneratePuzzleJson(size, size),
                                              QStringLiteral("bench.qxv")));
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        if (!plenwick::PrintPuzzle(writer, p, TPrintedLetters::Solution))
            state.SkipWithError("the PDF could not be painted");
        bytes = pdf.size();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_PrintToPdf)->Arg(21)->Arg(255)->Unit(benchmark::kMillisecond);

}  // namespace
