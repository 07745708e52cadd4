// Opening a puzzle: the file read from disk, the model, the window's geometry and the grid
// bitmap, and the first full pass over it.
#if __has_include(<QApplication>)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/mainform.h"
#include "formats/acrosslite.h"
#include "formatwriters.h"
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

// One rows-by-columns grid, a block in about every seventh cell, as each format writes it.
plenwick::testing::TGridText BenchGrid(int rows, int columns) {
    uint32_t state = 0x2545F491u;
    plenwick::testing::TGridText grid;
    grid.assign(size_t(rows), std::vector<std::string>(size_t(columns)));
    for (auto& row : grid)
        for (std::string& cell : row) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            cell = state % 7 == 0 ? "." : std::string(1, char('A' + (state >> 8) % 26));
        }
    grid[0][0] = "A";
    return grid;
}

// BM_OpenPuzzle for one puzzle of 21 by 21 cells written as QXV (0), .puz (1), .ipuz (2) and
// .jpz (3, plain XML): what each format's recognition and reader add to opening it.
void BM_OpenFormat(benchmark::State& state) {
    using namespace plenwick::testing;
    EnsureApplication();
    const TGridText grid = BenchGrid(21, 21);
    const std::vector<std::string> clues = PlaceholderClues(grid);
    QByteArray bytes;
    const char* name = "bench.qxv";
    switch (state.range(0)) {
        case 0:
            bytes = QxvBytes(grid, clues);
            break;
        case 1: {
            TPuzFile f;
            f.grid = grid;
            f.clues.clear();
            // The .puz order: by number, across first.
            for (const TWordPlace& w : NumberedWords(grid))
                f.clues.push_back(std::to_string(w.number) + (w.across ? " Across" : " Down"));
            bytes = PuzBytes(f);
            name = "bench.puz";
            break;
        }
        case 2:
            bytes = IpuzBytes(grid, clues);
            name = "bench.ipuz";
            break;
        default:
            bytes = JpzBytes(grid, clues);
            name = "bench.jpz";
            break;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(name));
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
    if (form.Puzzle().words.size() != clues.size())
        state.SkipWithError("the puzzle was not read whole");
    state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_OpenFormat)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Unlocking the scrambled answers of a 21 by 21 grid: every one of the 10,000 keys is tried.
void BM_UnlockAcrossLite(benchmark::State& state) {
    std::vector<uint8_t> scrambled;
    for (const auto& row : BenchGrid(21, 21))
        for (const std::string& cell : row)
            if (cell != ".") scrambled.push_back(uint8_t(cell[0]));
    const uint16_t checksum = 0x1234;
    for (auto _ : state) {
        std::vector<uint8_t> answers = scrambled;
        benchmark::DoNotOptimize(plenwick::UnlockAcrossLiteAnswers(answers, checksum));
    }
    state.counters["letters"] = double(scrambled.size());
}
BENCHMARK(BM_UnlockAcrossLite)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
