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
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot write the puzzle");
        f.write(bytes);
    }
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

}  // namespace

#endif
