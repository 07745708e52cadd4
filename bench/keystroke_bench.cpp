// A typed letter on a shown window, from the key event to the repainted screen.
#if __has_include(<QApplication>)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "app/mainform.h"
#include "formsupport.h"
#include "listening.h"
#include "puzzlegen.h"

namespace {

using plenwick::TMainForm;

using plenwick::bench::EnsureApplication;
using plenwick::bench::TPaintCounter;
using plenwick::bench::TQuietDialogs;

// Clue lines the panel shows for each cell: one per word through it (the generated clues are
// short enough never to wrap).
std::vector<int> ClueLines(const plenwick::TPuzzle& p) {
    std::vector<int> lines(size_t(p.rows) * p.columns, 0);
    std::vector<uint8_t> seen(lines.size() * 2, 0);
    for (const plenwick::TWord& w : p.words)
        for (int k = 0; k < w.length; ++k) {
            const int r = w.across ? w.row : w.row + k;
            const int c = w.across ? w.column + k : w.column;
            if (r >= p.rows || c >= p.columns) continue;
            const size_t i = size_t(r) * p.columns + c;
            if (!seen[i * 2 + w.across]) lines[i] += 1;
            seen[i * 2 + w.across] = 1;
        }
    return lines;
}

// Whether the cell and its right neighbour lie in the same across word.
bool InOneWord(const plenwick::TPuzzle& p, int c, int r) {
    const int word = p.AcrossWordAt(c, r);
    return word >= 0 && word == p.AcrossWordAt(c + 1, r);
}

// Includes: the key event's delivery to the window and TypeCharacter (translation, the entry,
// the cursor move), the grid bitmap's redraw, the clue panel's layout and drawing, the action
// states, the completion check, and then the posted update request: the window's repaint of
// the changed grid cells and of the clue panel into Qt's backing store and its flush to the
// offscreen platform. The letter typed is wrong, so the puzzle is never solved.
//
// `resizing` picks the keystrokes: false, those after which the clue panel keeps its height;
// true, those that move the cursor to a cell with another number of clue lines, so that the
// window changes its height and Qt repaints all of it. When the cursor reaches a cell not of
// the kind asked for, it is moved on outside the timing.
//
// The platform decides what a resize costs. The offscreen platform makes a new backing-store
// image for every new size, and a 100 MB image met page by page costs far more than the repaint;
// X keeps its shared-memory segment while the new size fits in it. To see what a player on X
// sees, run the benchmark on the xcb platform in an X server:
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" plenwick_bench
//   --benchmark_filter=Keystroke
//
// With `keysPerSave`, every that many keystrokes also pay for the save that the autosave timer
// would make, so the time per keystroke includes its share of the saving.
//
// With `aids`, the solving aids are on or off as it says, and only cells whose right neighbour
// lies in the same across word are typed in, where the aids move the cursor one cell right as
// typing without them does; so the two settings time the same keystrokes.
void TypeLetters(benchmark::State& state, bool resizing, int keysPerSave = 0,
                 std::optional<bool> aids = std::nullopt) {
    const int size = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::unique_ptr<plenwick::TMainForm> opened =
        plenwick::bench::OpenGeneratedPuzzle(state, dir, size);
    if (!opened) return;
    plenwick::TMainForm& form = *opened;
    if (aids.value_or(false)) form.Action(plenwick::TCommand::SolvingAids)->trigger();
    form.show();
    TPaintCounter counter;
    form.GridView()->installEventFilter(&counter);
    QCoreApplication::processEvents();

    // Cells where a typed letter moves the cursor one cell right, keeping the panel's height
    // or changing it as asked.
    plenwick::TPuzzle& p = form.Puzzle();
    const std::vector<int> lines = ClueLines(p);
    // Without resizing, every cell used shows two clues, so that moving on between the timed
    // keystrokes does not resize the window either.
    auto fits = [&](int c, int r) {
        if (c + 1 >= p.columns || !p.IsLetterCell(c, r) || !p.IsLetterCell(c + 1, r)) return false;
        if (aids && !InOneWord(p, c, r)) return false;
        const size_t i = size_t(r) * p.columns + c;
        return resizing ? lines[i] != lines[i + 1] : lines[i] == 2 && lines[i + 1] == 2;
    };
    std::vector<std::pair<int, int>> starts;
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c)
            if (fits(c, r)) starts.emplace_back(c, r);
    if (starts.empty()) return state.SkipWithError("no such cell");
    size_t next = starts.size() / 2;
    auto moveOn = [&] {
        const auto [c, r] = starts[next++ % starts.size()];
        form.SelectCell(c, r);
        QCoreApplication::sendPostedEvents();
    };
    moveOn();
    moveOn();  // the first pass after opening drew black edges; from now on they are navy

    const long paintsBefore = counter.paints;
    long keys = 0;
    for (auto _ : state) {
        if (!fits(p.cursor.column, p.cursor.row)) {
            state.PauseTiming();
            moveOn();
            state.ResumeTiming();
        }
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, QStringLiteral("q"));
        QCoreApplication::sendEvent(&form, &event);
        QCoreApplication::sendPostedEvents();
        ++keys;
        if (keysPerSave > 0 && keys % keysPerSave == 0) {
            if (!form.AutosaveTimer().isActive()) return state.SkipWithError("no save pending");
            form.AutosaveTimer().stop();
            form.SaveLetters();
        }
    }
    if (counter.paints - paintsBefore < keys) state.SkipWithError("a keystroke was not repainted");
    state.counters["cells"] = static_cast<double>(p.rows) * p.columns;
}

void BM_Keystroke(benchmark::State& state) {
    TypeLetters(state, false);
}
BENCHMARK(BM_Keystroke)->Arg(15)->Arg(255)->Unit(benchmark::kMicrosecond);

// The same keystroke with assistive technology listening: the letter's cell is told its new
// name, the next cell the focus, and the grid's cells are made as the events ask for them. No
// bridge runs on the offscreen platform, so this is what the program itself adds.
void BM_KeystrokeAccessible(benchmark::State& state) {
    if (!plenwick::SetScreenReaderListening(true))
        return state.SkipWithError("the platform has no accessibility");
    TypeLetters(state, false);
    plenwick::SetScreenReaderListening(false);
}
BENCHMARK(BM_KeystrokeAccessible)->Arg(255)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeResizing(benchmark::State& state) {
    TypeLetters(state, true);
}
BENCHMARK(BM_KeystrokeResizing)->Arg(15)->Arg(255)->Unit(benchmark::kMicrosecond);

// A typed letter in a grid larger than the screen (the offscreen platform's is 800 x 600), so
// that the window shows a view of it. With `scrolling`, the cursor stands at the view's right
// margin before each keystroke, so that the move it makes scrolls the view by a cell; without,
// at its left margin, so that nothing scrolls. The cursor is put there outside the timing, and
// the panel keeps its height.
// With `aids`, as for TypeLetters.
void TypeInView(benchmark::State& state, bool scrolling, std::optional<bool> aids = std::nullopt) {
    const int size = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::unique_ptr<plenwick::TMainForm> opened =
        plenwick::bench::OpenGeneratedPuzzle(state, dir, size);
    if (!opened) return;
    plenwick::TMainForm& form = *opened;
    if (aids.value_or(false)) form.Action(plenwick::TCommand::SolvingAids)->trigger();
    form.show();
    TPaintCounter counter;
    form.GridView()->installEventFilter(&counter);
    QCoreApplication::processEvents();
    if (form.GridView()->ShowsWholeGrid()) return state.SkipWithError("the grid fits the screen");

    plenwick::TPuzzle& p = form.Puzzle();
    const std::vector<int> lines = ClueLines(p);
    // Farther from the grid's sides than a view of a 1920-pixel screen is wide, so that the
    // view comes to the cursor from one side or the other.
    constexpr int kAway = 100;
    std::vector<std::pair<int, int>> starts;
    for (int r = 0; r < p.rows; ++r)
        for (int c = kAway; c + 1 < p.columns - kAway; ++c) {
            const size_t i = size_t(r) * p.columns + c;
            if (p.IsLetterCell(c, r) && p.IsLetterCell(c + 1, r) && lines[i] == 2 &&
                lines[i + 1] == 2 && (!aids || InOneWord(p, c, r)))
                starts.emplace_back(c, r);
        }
    if (starts.empty()) return state.SkipWithError("no such cell");
    size_t next = starts.size() / 2;
    long scrolls = 0;
    long unpainted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto [c, r] = starts[next++ % starts.size()];
        form.SelectCell(scrolling ? 0 : p.columns - 1, r);
        // With the aids a letter moves the cursor to the next empty cell of its word, which
        // after earlier rounds may lie farther on: emptied, the next cell is where it goes.
        p.entries[r][c + 1] = plenwick::kSpace;
        form.SelectCell(c, r);
        QCoreApplication::sendPostedEvents();
        const QPoint before = form.GridView()->Origin();
        const long paintsBefore = counter.paints;
        state.ResumeTiming();
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, QStringLiteral("q"));
        QCoreApplication::sendEvent(&form, &event);
        QCoreApplication::sendPostedEvents();
        // The offscreen platform paints from the posted events; a real display from its update
        // timer, which the event loop runs.
        for (int spins = 0; counter.paints == paintsBefore && spins < 1000; ++spins)
            QCoreApplication::processEvents();
        scrolls += form.GridView()->Origin() != before;
        unpainted += counter.paints == paintsBefore;
    }
    if (scrolls != (scrolling ? state.iterations() : 0))
        state.SkipWithError("the keystrokes did not scroll as asked");
    if (unpainted > 0) state.SkipWithError("a keystroke was not repainted");
}

void BM_KeystrokeInView(benchmark::State& state) {
    TypeInView(state, false);
}
BENCHMARK(BM_KeystrokeInView)->Arg(255)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeScrolling(benchmark::State& state) {
    TypeInView(state, true);
}
BENCHMARK(BM_KeystrokeScrolling)->Arg(255)->Unit(benchmark::kMicrosecond);

// The same keystrokes with the solving aids off (0) and on (1): the cursor's word stands out,
// and the aids decide where the cursor goes.
void BM_KeystrokeAids(benchmark::State& state) {
    TypeLetters(state, false, 0, state.range(1) != 0);
}
BENCHMARK(BM_KeystrokeAids)
    ->ArgsProduct({{15, 255}, {0, 1}})
    ->ArgNames({"size", "aids"})
    ->Unit(benchmark::kMicrosecond);

// A keystroke that leaves the view where it is, with the aids off (0) and on (1): with them
// on, the view is narrower, so that more of the keys of a row scroll it.
void BM_KeystrokeInViewAids(benchmark::State& state) {
    TypeInView(state, false, state.range(1) != 0);
}
BENCHMARK(BM_KeystrokeInViewAids)
    ->ArgsProduct({{255}, {0, 1}})
    ->ArgNames({"size", "aids"})
    ->Unit(benchmark::kMicrosecond);

void BM_KeystrokeScrollingAids(benchmark::State& state) {
    TypeInView(state, true, state.range(1) != 0);
}
BENCHMARK(BM_KeystrokeScrollingAids)
    ->ArgsProduct({{255}, {0, 1}})
    ->ArgNames({"size", "aids"})
    ->Unit(benchmark::kMicrosecond);

// A brisk typist's ten keys a second give fifteen keystrokes in the autosave's 1.5 s: one save
// for every fifteen keystrokes. A slower one shares each save among fewer keystrokes but has
// more time between them.
constexpr int kKeysPerAutosave = 15;

void BM_KeystrokeWithAutosave(benchmark::State& state) {
    TypeLetters(state, false, kKeysPerAutosave);
}
BENCHMARK(BM_KeystrokeWithAutosave)->Arg(255)->Unit(benchmark::kMicrosecond);

// One autosave of a grid full of letters: the file written whole, synced, and put in place.
// It lands in the temporary folder, so the disk under it decides much of the cost.
void BM_SaveProgress(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::unique_ptr<plenwick::TMainForm> opened =
        plenwick::bench::OpenGeneratedPuzzle(state, dir, size);
    if (!opened) return;
    plenwick::TMainForm& form = *opened;
    form.Puzzle().entries.Fill(u'Q');
    for (auto _ : state) form.SaveLetters();
    state.SetBytesProcessed(state.iterations() * int64_t(size) * size * 2);
}
BENCHMARK(BM_SaveProgress)->Arg(255)->Unit(benchmark::kMicrosecond);

}  // namespace

#endif
