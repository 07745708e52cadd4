// Opening a puzzle: the file read from disk, the model, the window's geometry and the grid
// bitmap, and the first full pass over it.
#if __has_include(<QApplication>)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/mainform.h"
#include "formsupport.h"
#include "puzzlegen.h"

namespace {

using plenwick::TMainForm;

using plenwick::bench::EnsureApplication;
using plenwick::bench::TQuietDialogs;

// TMainForm::LoadPuzzle followed by DrawGrid, as every caller of LoadPuzzle does: reading and
// parsing the file, restoring progress (there is none), sizing the window, a new white bitmap,
// the cursor on the first letter cell with its clue panel, and one full pass. The window is
// not shown, so Qt's own backing store is not part of it.
void BM_OpenPuzzle(benchmark::State& state) {
    EnsureApplication();
    const int size = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.qxv"));
    const QByteArray bytes = plenwick::bench::GeneratePuzzleJson(size, size);
    if (!plenwick::bench::WritePuzzleFile(path, bytes))
        return state.SkipWithError("cannot write the puzzle");
    plenwick::TMainFormOptions options;
    options.dialogs = std::make_unique<TQuietDialogs>();
    TMainForm form(std::move(options));
    for (auto _ : state) {
        form.LoadPuzzle(path);
        form.DrawGrid();
        benchmark::DoNotOptimize(form.GridImage().constBits());
    }
    state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_OpenPuzzle)->Arg(15)->Arg(255)->Unit(benchmark::kMillisecond);

// A clue of `kB` kilobytes made of words, or of one word, as long as it is.
QByteArray LongClue(qsizetype kB, bool oneWord) {
    static const char words[] = "the quick brown fox jumps over a lazy dog near ancient ruins ";
    QByteArray clue;
    clue.reserve(kB * 1024 + sizeof words);
    while (clue.size() < kB * 1024) clue += oneWord ? "Wonderland" : words;
    clue.truncate(kB * 1024);
    return clue;
}

// BM_OpenPuzzle/15 with the clue under the cursor `range(0)` kilobytes long, of words
// (range(1) == 0) or of one word (range(1) == 1): the clue panel breaks the whole clue to size
// the window.
void BM_OpenPuzzleWithLongClue(benchmark::State& state) {
    EnsureApplication();
    const QByteArray clue = LongClue(state.range(0), state.range(1) != 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.qxv"));
    const QByteArray bytes = plenwick::bench::GeneratePuzzleJson(15, 15, clue);
    if (!plenwick::bench::WritePuzzleFile(path, bytes))
        return state.SkipWithError("cannot write the puzzle");
    plenwick::TMainFormOptions options;
    options.dialogs = std::make_unique<TQuietDialogs>();
    TMainForm form(std::move(options));
    form.LoadPuzzle(path);
    if (form.Puzzle().AcrossClue().size() != clue.size())
        return state.SkipWithError("the long clue is not the one under the cursor");
    for (auto _ : state) {
        form.LoadPuzzle(path);
        form.DrawGrid();
        benchmark::DoNotOptimize(form.PanelImage().constBits());
    }
    state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_OpenPuzzleWithLongClue)
    ->ArgsProduct({{100, 1024}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

#endif
