#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>

#include "application.h"
#include "core/wordnumbers.h"
#include "display/gridreference.h"
#include "display/gridrenderer.h"
#include "formats/puzzlefile.h"
#include "puzzlegen.h"

namespace {

using plenwick::TGridRenderer;
using plenwick::TPuzzle;

using plenwick::bench::EnsureApplication;

// A generated puzzle with every letter cell filled in, a quarter of them wrongly, marking on.
TPuzzle FilledPuzzle(int size) {
    TPuzzle p(plenwick::ReadPuzzleBytes(plenwick::bench::GeneratePuzzleJson(size, size),
                                        QStringLiteral("bench.qxv")));
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c)
            if (p.IsLetterCell(c, r)) p.entries[r][c] = (r + c) % 4 ? p.solution[r][c] : u'Q';
    p.markEntries = true;
    p.cursor.column = 0;
    p.cursor.row = 0;
    return p;
}

// Every pass below writes into a bitmap made as the window makes its own: already filled once,
// so that no timed pass pays for the system handing out its pages. Google Benchmark calls each
// function again for every trial count, and a fresh 104 MB image's first touch alone would cost
// several passes.
void BM_FullPass(benchmark::State& state) {
    EnsureApplication();
    const TPuzzle p = FilledPuzzle(static_cast<int>(state.range(0)));
    QImage bmp = TGridRenderer::NewBitmap(plenwick::GridBitmapSize(p));
    TGridRenderer renderer;
    const int windowWidth = p.columns * 20 + 2;
    const int windowHeight = p.rows * 20 + 2;
    for (auto _ : state) {
        renderer.DrawGrid(bmp, p, windowWidth, windowHeight);
        benchmark::DoNotOptimize(bmp.constBits());
    }
    state.counters["cells"] = static_cast<double>(p.rows) * p.columns;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bmp.sizeInBytes());
}
BENCHMARK(BM_FullPass)->Arg(15)->Arg(100)->Arg(255)->Unit(benchmark::kMillisecond);

// The same pass through QPainter, step by step: the yardstick the fast pass replaced.
void BM_ReferencePass(benchmark::State& state) {
    EnsureApplication();
    const TPuzzle p = FilledPuzzle(static_cast<int>(state.range(0)));
    QImage bmp = TGridRenderer::NewBitmap(plenwick::GridBitmapSize(p));
    plenwick::TCanvasState canvas;
    const int windowWidth = p.columns * 20 + 2;
    const int windowHeight = p.rows * 20 + 2;
    for (auto _ : state) {
        plenwick::DrawGridReference(bmp, p, windowWidth, windowHeight, canvas);
        benchmark::DoNotOptimize(bmp.constBits());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bmp.sizeInBytes());
}
BENCHMARK(BM_ReferencePass)->Arg(15)->Arg(100)->Arg(255)->Unit(benchmark::kMillisecond);

// Writing every pixel of the same bitmap once: no full pass can be faster.
// A full pass over a view of 1920 x 1080 pixels at ratio 1 (Arg 10) or of the same window at
// another ratio (Arg 15, 20: tenths), over a 255 x 255 grid. Marking is switched on every pass, so
// that each one paints all of the view.
void BM_ViewPass(benchmark::State& state) {
    EnsureApplication();
    TPuzzle p = FilledPuzzle(255);
    const double ratio = double(state.range(0)) / 10;
    const plenwick::TGridScale scale = plenwick::TGridScale::ForRatio(ratio);
    QImage view(int(1920 * ratio), int(1080 * ratio), QImage::Format_RGB32);
    view.fill(Qt::white);
    TGridRenderer renderer;
    const QPoint origin(100 * scale.cell, 100 * scale.cell);
    for (int warm = 0; warm < 2; ++warm) {
        renderer.DrawView(view, p, origin, scale);
        p.markEntries = !p.markEntries;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer.DrawView(view, p, origin, scale));
        p.markEntries = !p.markEntries;
    }
    state.counters["pixels"] = double(view.width()) * view.height();
}
BENCHMARK(BM_ViewPass)->Arg(10)->Arg(15)->Arg(20)->Unit(benchmark::kMillisecond);

// What a keystroke asks of the grid's view, the renderer alone: the letter at the cursor
// changes and the cursor moves one cell right, over a view of 800 x 600 pixels at ratio 1 (the
// offscreen platform's screen) in the middle of a 255 x 255 grid, without numbers (Arg 0) or
// with every word's number in its first cell (1), as the solving aids give a grid.
void BM_ViewKeystroke(benchmark::State& state) {
    EnsureApplication();
    TPuzzle p = FilledPuzzle(255);
    if (state.range(0) != 0) p.cellNumbers = plenwick::NumberWords(p).ofCell;
    const plenwick::TGridScale scale;
    QImage view(800, 600, QImage::Format_RGB32);
    view.fill(Qt::white);
    TGridRenderer renderer;
    constexpr int kFirst = 100;
    const QPoint origin(kFirst * scale.cell, kFirst * scale.cell);
    p.cursor = {uint8_t(kFirst + 2), uint8_t(kFirst + 2)};
    renderer.DrawView(view, p, origin, scale);
    for (auto _ : state) {
        char16_t& entry = p.entries[p.cursor.row][p.cursor.column];
        entry = entry == u'Q' ? u'Z' : u'Q';
        // Along a band of cells well inside the view, row after row.
        if (++p.cursor.column > kFirst + 30) {
            p.cursor.column = kFirst + 2;
            p.cursor.row = uint8_t(p.cursor.row >= kFirst + 20 ? kFirst + 2 : p.cursor.row + 1);
        }
        benchmark::DoNotOptimize(renderer.DrawView(view, p, origin, scale));
    }
}
BENCHMARK(BM_ViewKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FillLimit(benchmark::State& state) {
    EnsureApplication();
    const int size = static_cast<int>(state.range(0));
    QImage bmp = TGridRenderer::NewBitmap(plenwick::GridBitmapSize(size, size));
    for (auto _ : state) {
        bmp.fill(Qt::white);
        benchmark::DoNotOptimize(bmp.constBits());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bmp.sizeInBytes());
}
BENCHMARK(BM_FillLimit)->Arg(255)->Unit(benchmark::kMillisecond);

}  // namespace
