// Clear all and its undo on a large grid, and the memory that the kept steps take.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <functional>

#include "core/game.h"
#include "formats/puzzlefile.h"
#include "puzzlegen.h"

#if __has_include(<QApplication>)
#include <QTemporaryDir>

#include "app/mainform.h"
#include "formsupport.h"
#endif

namespace {

using plenwick::TCellGrid;
using plenwick::TEntryHistory;
using plenwick::TGame;
using plenwick::TPuzzle;

// A generated puzzle with every letter cell filled in, a quarter of them wrongly.
TPuzzle FilledPuzzle(int size) {
    TPuzzle p(plenwick::ReadPuzzleBytes(plenwick::bench::GeneratePuzzleJson(size, size),
                                        QStringLiteral("bench.qxv")));
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c)
            if (p.IsLetterCell(c, r)) p.entries[r][c] = (r + c) % 4 ? p.solution[r][c] : u'Q';
    return p;
}

TGame FilledGame(int size) {
    TGame game;
    game.Open(FilledPuzzle(size));
    return game;
}

// What Clear all cost before it kept its changes: the letter cells emptied in place.
void BM_ClearAllInPlace(benchmark::State& state) {
    TPuzzle p = FilledPuzzle(static_cast<int>(state.range(0)));
    const TCellGrid filled = p.entries;
    for (auto _ : state) {
        for (int r = 0; r < p.rows; ++r)
            for (int c = 0; c < p.columns; ++c)
                if (p.IsLetterCell(c, r)) p.entries[r][c] = plenwick::kSpace;
        benchmark::DoNotOptimize(p.entries.Cells().data());
        state.PauseTiming();
        p.entries = filled;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClearAllInPlace)->Arg(255)->Unit(benchmark::kMicrosecond);

// Clear all as the game makes it now: the cells emptied and the step kept.
void BM_ClearAll(benchmark::State& state) {
    TGame game = FilledGame(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        game.ClearAll();
        state.PauseTiming();
        if (!game.Undo()) return state.SkipWithError("nothing to undo");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClearAll)->Arg(255)->Unit(benchmark::kMicrosecond);

// Undo of Clear all: every letter put back.
void BM_UndoClearAll(benchmark::State& state) {
    TGame game = FilledGame(static_cast<int>(state.range(0)));
    game.ClearAll();
    for (auto _ : state) {
        if (!game.Undo()) return state.SkipWithError("nothing to undo");
        state.PauseTiming();
        game.Redo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoClearAll)->Arg(255)->Unit(benchmark::kMicrosecond);

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// Makes as many steps as the history keeps and reports what they take: the history's own count
// of its bytes, the heap that grew meanwhile, and for comparison what a plain list of
// (cell index, old letter, new letter) per step and a copy of the grid per step would take.
void MeasureKeptSteps(benchmark::State& state, const std::function<void(TGame&, size_t)>& step) {
    for (auto _ : state) {
        state.PauseTiming();
        TGame game = FilledGame(static_cast<int>(state.range(0)));
        const size_t cells = game.Puzzle().entries.Cells().size();
        size_t changedCells = 0;
        const size_t heapBefore = HeapInUse();
        state.ResumeTiming();
        for (size_t i = 0; i < TEntryHistory::kKeptSteps; ++i) {
            state.PauseTiming();
            const TCellGrid before = game.Puzzle().entries;
            state.ResumeTiming();
            step(game, i);
            state.PauseTiming();
            for (size_t k = 0; k < cells; ++k)
                changedCells += before.Cells()[k] != game.Puzzle().entries.Cells()[k];
            state.ResumeTiming();
        }
        state.PauseTiming();
        const TEntryHistory& history = game.History();
        if (history.UndoableSteps() != TEntryHistory::kKeptSteps)
            return state.SkipWithError("a step was not kept");
        const double steps = double(history.UndoableSteps());
        state.counters["steps"] = steps;
        state.counters["history_bytes"] = double(history.MemoryBytes());
        state.counters["bytes_per_step"] = double(history.MemoryBytes()) / steps;
        state.counters["heap_growth_bytes"] = double(HeapInUse() - heapBefore);
        state.counters["cell_list_bytes"] =
            double(changedCells * sizeof(plenwick::TCellChange) + steps * 24);
        state.counters["grid_copy_bytes"] = steps * double(cells * sizeof(char16_t));
        state.ResumeTiming();
    }
}

// Clear all and Cheat the whole crossword by turns, each changing every letter cell.
void BM_KeptStepsClearAndRevealAll(benchmark::State& state) {
    MeasureKeptSteps(state, [](TGame& game, size_t i) {
        if (i % 2)
            game.RevealAll();
        else
            game.ClearAll();
    });
}
BENCHMARK(BM_KeptStepsClearAndRevealAll)->Arg(255)->Iterations(1)->Unit(benchmark::kMillisecond);

// Letters typed across the rows, the cursor following them and stepping over block cells.
void BM_KeptStepsTypedLetters(benchmark::State& state) {
    uint32_t keys = 0;
    MeasureKeptSteps(state, [&keys](TGame& game, size_t) {
        const size_t steps = game.History().UndoableSteps();
        while (game.History().UndoableSteps() == steps) {
            const plenwick::TTypeResult result = game.Type(char16_t(u'A' + keys++ % 26));
            if (result.outcome == plenwick::TTypeOutcome::Advanced) {
                game.MoveCursor(result.column, result.row);
                continue;
            }
            const plenwick::TCell at = game.Puzzle().cursor;
            const int columns = game.Puzzle().columns;
            const int next = (at.row * columns + at.column + 1) % (columns * game.Puzzle().rows);
            game.MoveCursor(next % columns, next / columns);
        }
    });
}
BENCHMARK(BM_KeptStepsTypedLetters)->Arg(255)->Iterations(1)->Unit(benchmark::kMillisecond);

#if __has_include(<QApplication>)

// Clear all from the menu, or its undo, as the player sees them: the letters changed, the whole
// grid redrawn and repainted on the offscreen platform.
void WindowClearAll(benchmark::State& state, bool timeUndo) {
    const int size = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::unique_ptr<plenwick::TMainForm> opened =
        plenwick::bench::OpenGeneratedPuzzle(state, dir, size);
    if (!opened) return;
    plenwick::TMainForm& form = *opened;
    form.Puzzle().entries = FilledPuzzle(size).entries;
    form.show();
    QCoreApplication::processEvents();
    QAction* clearAll = form.Action(plenwick::TCommand::ClearAll);
    QAction* undo = form.Action(plenwick::TCommand::Undo);
    QAction* redo = form.Action(plenwick::TCommand::Redo);
    const auto run = [](QAction* action) {
        action->trigger();
        QCoreApplication::sendPostedEvents();
    };
    run(clearAll);
    run(undo);
    for (auto _ : state) {
        if (timeUndo) {
            state.PauseTiming();
            run(redo);
            state.ResumeTiming();
            run(undo);
        } else {
            run(clearAll);
            state.PauseTiming();
            run(undo);
            state.ResumeTiming();
        }
    }
}

void BM_WindowClearAll(benchmark::State& state) {
    WindowClearAll(state, false);
}
BENCHMARK(BM_WindowClearAll)->Arg(255)->Unit(benchmark::kMillisecond);

void BM_WindowUndoClearAll(benchmark::State& state) {
    WindowClearAll(state, true);
}
BENCHMARK(BM_WindowUndoClearAll)->Arg(255)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
