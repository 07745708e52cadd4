// The clue lists beside the grid: what they add to opening a puzzle, and scrolling one by a page.
#if __has_include(<QApplication>)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <memory>

#include "app/cluelists.h"
#include "app/mainform.h"
#include "formsupport.h"
#include "puzzlegen.h"

namespace {

using plenwick::bench::EnsureApplication;
using plenwick::bench::TPaintCounter;
using plenwick::bench::TQuietDialogs;

// Opening a size x size puzzle into a window on screen, as "Try another" does, up to the
// repainted window: without the clue lists (range(1) == 0) and with them (1), which then hold
// every clue and show the cursor's. The two are the same work but for the lists.
void BM_OpenPuzzleShown(benchmark::State& state) {
    EnsureApplication();
    const int size = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.qxv"));
    if (!plenwick::bench::WritePuzzleFile(path, plenwick::bench::GeneratePuzzleJson(size, size)))
        return state.SkipWithError("cannot write the puzzle");
    plenwick::TMainFormOptions options;
    options.dialogs = std::make_unique<TQuietDialogs>();
    plenwick::TMainForm form(std::move(options));
    form.Initialize({path});
    if (state.range(1) != 0) form.Action(plenwick::TCommand::SolvingAids)->trigger();
    form.show();
    TPaintCounter counter;
    form.GridView()->installEventFilter(&counter);
    QCoreApplication::processEvents();
    long unpainted = 0;
    for (auto _ : state) {
        const long before = counter.paints;
        form.LoadPuzzle(path);
        form.DrawGrid();
        for (int spins = 0; counter.paints == before && spins < 1000; ++spins)
            QCoreApplication::processEvents();
        unpainted += counter.paints == before;
    }
    if (unpainted > 0) state.SkipWithError("an opening was not repainted");
    if ((form.ClueLists() != nullptr) != (state.range(1) != 0))
        state.SkipWithError("the lists are not as asked");
    state.counters["clues"] = double(form.Puzzle().words.size());
}
BENCHMARK(BM_OpenPuzzleShown)->ArgsProduct({{15, 255}, {0, 1}})->Unit(benchmark::kMillisecond);

// The across list of a size x size puzzle scrolled down by a page, as a click beside the scroll
// bar's slider does, up to its repaint. At the end of the list it starts afresh from the top,
// outside the timing, with no row laid out yet.
//
// With `idle` 0, page follows page with no moment between them, so that every page timed meets
// rows never laid out, and lays them out and draws their text then. With 1, the program goes idle
// between two pages, outside the timing, as it does between a player's two clicks: what is timed
// is what the player waits for, once the pages around were made ready in that idle time.
void BM_ClueListPageScroll(benchmark::State& state) {
    const bool idle = state.range(1) != 0;
    const int size = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::unique_ptr<plenwick::TMainForm> opened =
        plenwick::bench::OpenGeneratedPuzzle(state, dir, size);
    if (!opened) return;
    plenwick::TMainForm& form = *opened;
    form.Action(plenwick::TCommand::SolvingAids)->trigger();
    form.show();
    QCoreApplication::processEvents();
    plenwick::TClueLists& lists = *form.ClueLists();
    plenwick::TClueListView& list = lists.List(plenwick::TDirection::Across);
    TPaintCounter counter;
    list.viewport()->installEventFilter(&counter);
    QScrollBar& bar = *list.verticalScrollBar();
    auto settle = [&] {
        for (int spins = 0; list.PreparingAhead() && spins < 1000; ++spins)
            QCoreApplication::processEvents();
    };
    auto restart = [&] {
        lists.Open(form.Puzzle());
        bar.setValue(0);
        QCoreApplication::processEvents();
        if (idle) settle();
    };
    restart();
    long unpainted = 0;
    long pages = 0;
    for (auto _ : state) {
        if (bar.value() >= bar.maximum()) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        const long before = counter.paints;
        bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCoreApplication::sendPostedEvents();
        for (int spins = 0; counter.paints == before && spins < 1000; ++spins)
            QCoreApplication::processEvents();
        unpainted += counter.paints == before;
        ++pages;
        if (idle) {
            state.PauseTiming();
            settle();
            state.ResumeTiming();
        }
    }
    if (unpainted > 0) state.SkipWithError("a page was not repainted");
    state.counters["rows"] = double(list.Rows().Count());
    state.counters["page_px"] = double(bar.pageStep());
}
BENCHMARK(BM_ClueListPageScroll)
    ->ArgsProduct({{255}, {0, 1}})
    ->ArgNames({"size", "idle"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

#endif
