// Feeds arbitrary bytes to the QXV puzzle-file reader. A rejected file must come back as a TError
// that leaves the open puzzle untouched; an accepted one must give a model whose every query
// agrees with a plain re-computation from its fields. Any disagreement aborts, so libFuzzer
// keeps the input.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/error.h"
#include "core/puzzle.h"
#include "formats/puzzlefile.h"

using plenwick::kSpace;
using plenwick::TAlphabet;
using plenwick::TCell;
using plenwick::TDirection;
using plenwick::TError;
using plenwick::TPuzzle;
using plenwick::TWord;

namespace {

const QString kName = QStringLiteral("fuzz.qxv");

// Calls to AcrossClue/V each scan every word; this bounds the scans one input may cost so
// that a grid of thousands of cells with hundreds of words still runs in about a millisecond.
constexpr size_t kScanBudget = 1 << 18;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_reader: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// The fields a puzzle file fills.
bool SameModel(const TPuzzle& a, const TPuzzle& b) {
    return a.rows == b.rows && a.columns == b.columns && a.solution == b.solution &&
           a.entries == b.entries && a.dottedLeftEdges == b.dottedLeftEdges &&
           a.dottedTopEdges == b.dottedTopEdges && a.words == b.words && a.clues == b.clues &&
           a.alphabet == b.alphabet && a.title == b.title && a.author == b.author;
}

// The fields a puzzle file never fills.
bool SamePlayState(const TPuzzle& a, const TPuzzle& b) {
    return a.cursor.column == b.cursor.column && a.cursor.row == b.cursor.row &&
           a.TypingAcross() == b.TypingAcross() && a.markEntries == b.markEntries &&
           a.solved == b.solved && a.blinkTick == b.blinkTick && a.puzzlePath == b.puzzlePath &&
           a.progressPath == b.progressPath;
}

// A small open puzzle, with entries and a cursor, that a rejected file must leave as it is.
TPuzzle Previous() {
    TPuzzle p;
    p.rows = 2;
    p.columns = 3;
    p.solution.Resize(2, 3, u'A');
    p.solution[1][2] = kSpace;
    p.entries.Resize(2, 3, u'B');
    p.dottedLeftEdges = {{1, 0}, {7, 9}};
    p.dottedTopEdges = {{2, 1}};
    p.words = {{true, 0, 0, 3}, {false, 0, 1, 2}};
    p.clues = {QStringLiteral("across"), QStringLiteral("down")};
    p.alphabet = TAlphabet::SerbianCyrillic;
    p.title = QStringLiteral("before");
    p.author = QStringLiteral("someone");
    p.cursor.column = 1;
    p.cursor.row = 1;
    p.direction = TDirection::Across;
    p.markEntries = true;
    p.solved = false;
    p.blinkTick = 42;
    p.puzzlePath = QStringLiteral("/somewhere/before.qxv");
    p.progressPath = QStringLiteral("/somewhere/before.RES_CW");
    p.Reindex();
    return p;
}

// The separator queries against a bitmap built straight from the lists, on every cell of the
// grid, on every listed place (inside or not) and on places no byte coordinate can name.
void CheckDots(const TPuzzle& p) {
    std::bitset<256 * 256> h, v;
    for (const TCell& d : p.dottedLeftEdges) h.set(size_t(d.row) * 256 + d.column);
    for (const TCell& d : p.dottedTopEdges) v.set(size_t(d.row) * 256 + d.column);
    for (int r = 0; r < p.rows; ++r) {
        for (int c = 0; c < p.columns; ++c) {
            Check(p.HasDottedLeftEdge(c, r) == h.test(size_t(r) * 256 + c),
                  "HasDottedLeftEdge disagrees on a cell");
            Check(p.HasDottedTopEdge(c, r) == v.test(size_t(r) * 256 + c),
                  "HasDottedTopEdge disagrees on a cell");
        }
    }
    for (const TCell& d : p.dottedLeftEdges)
        Check(p.HasDottedLeftEdge(d.column, d.row), "HasDottedLeftEdge misses a listed cell");
    for (const TCell& d : p.dottedTopEdges)
        Check(p.HasDottedTopEdge(d.column, d.row), "HasDottedTopEdge misses a listed cell");
    const int edges[][2] = {
        {-1, 0},    {0, -1},  {-1, -1}, {p.columns, 0}, {0, p.rows}, {p.columns, p.rows},
        {255, 255}, {256, 0}, {0, 256}, {-256, -256}};
    for (const auto& e : edges) {
        const int c = e[0], r = e[1];
        const bool inMap = c >= 0 && r >= 0 && c < 256 && r < 256;
        Check(p.HasDottedLeftEdge(c, r) == (inMap && h.test(size_t(r) * 256 + c)),
              "HasDottedLeftEdge off the grid");
        Check(p.HasDottedTopEdge(c, r) == (inMap && v.test(size_t(r) * 256 + c)),
              "HasDottedTopEdge off the grid");
    }
}

// Clue queries against maps painted word by word in file order, so the later word wins.
void CheckClues(TPuzzle& p) {
    const size_t cells = size_t(p.rows) * p.columns;
    std::vector<int> across(cells, -1), down(cells, -1);
    for (size_t i = 0; i < p.words.size(); ++i) {
        const TWord& w = p.words[i];
        const int first = w.across ? w.column : w.row;
        const int limit = std::min(first + int(w.length), w.across ? int(p.columns) : int(p.rows));
        for (int k = first; k < limit; ++k) {
            if (w.across && w.row < p.rows) across[size_t(w.row) * p.columns + k] = int(i);
            if (!w.across && w.column < p.columns) down[size_t(k) * p.columns + w.column] = int(i);
        }
    }

    const uint8_t savedX = p.cursor.column, savedY = p.cursor.row;
    auto check = [&](size_t cell) {
        const int r = int(cell / p.columns), c = int(cell % p.columns);
        p.cursor.column = uint8_t(c);
        p.cursor.row = uint8_t(r);
        const bool letter = p.solution[r][c] != kSpace;
        Check(p.IsLetterCell(c, r) == letter, "IsLetterCell disagrees with the solution");
        Check(p.IsInside(c, r), "IsInside refuses a cell of the grid");
        const QString wantH = letter && across[cell] >= 0 ? p.clues[across[cell]] : QString();
        const QString wantV = letter && down[cell] >= 0 ? p.clues[down[cell]] : QString();
        Check(p.AcrossClue() == wantH, "AcrossClue gives the wrong clue");
        Check(p.DownClue() == wantV, "DownClue gives the wrong clue");
    };
    const size_t affordable = std::max<size_t>(64, kScanBudget / (p.words.size() + 1));
    if (cells <= affordable) {
        for (size_t cell = 0; cell < cells; ++cell) check(cell);
    } else {
        // Spread the sample over the grid and add the first cell of every word (while the
        // budget lasts), where clues begin and overlap most.
        const size_t spread = affordable / 2;
        for (size_t k = 0; k < spread; ++k) check(k * cells / spread);
        size_t left = affordable - spread;
        for (const TWord& w : p.words) {
            if (left-- == 0) break;
            if (w.row < p.rows && w.column < p.columns) check(size_t(w.row) * p.columns + w.column);
        }
    }

    // Cursor places no cell has: nothing to check but that the queries survive them.
    const uint8_t outside[][2] = {{p.columns, 0}, {0, p.rows}, {255, 255}};
    for (const auto& o : outside) {
        p.cursor.column = o[0];
        p.cursor.row = o[1];
        (void)p.AcrossClue();
        (void)p.DownClue();
    }
    p.cursor.column = savedX;
    p.cursor.row = savedY;
}

// Solved means every letter cell holds its solution; block cells never count.
void CheckSolved(TPuzzle& p) {
    const auto& mat = p.solution.Cells();
    const auto letter =
        std::find_if(mat.begin(), mat.end(), [](char16_t c) { return c != kSpace; });
    const bool anyLetter = letter != mat.end();
    Check(p.IsSolved() == !anyLetter, "IsSolved on an empty grid");

    p.entries = p.solution;
    Check(p.IsSolved(), "IsSolved refuses the solution itself");
    const auto block = std::find(mat.begin(), mat.end(), kSpace);
    if (block != mat.end()) {
        p.entries.Cells()[size_t(block - mat.begin())] = u'Q';
        Check(p.IsSolved(), "IsSolved looks at a block cell");
    }
    if (anyLetter) {
        const size_t at = size_t(letter - mat.begin());
        p.entries.Cells()[at] = char16_t(mat[at] ^ 1);
        Check(!p.IsSolved(), "IsSolved misses a wrong letter");
        // A lower-case entry is not the upper-case solution.
        p.entries.Cells()[at] = char16_t(mat[at] ^ 0x20);
        Check(!p.IsSolved(), "IsSolved ignores case");
    }
    p.entries.Fill(kSpace);
}

void CheckAccepted(TPuzzle& p, const TPuzzle& before) {
    const size_t cells = size_t(p.rows) * p.columns;
    Check(p.solution.Rows() == p.rows && p.solution.Columns() == p.columns,
          "solution grid has the wrong shape");
    Check(p.entries.Rows() == p.rows && p.entries.Columns() == p.columns,
          "entry grid has the wrong shape");
    Check(p.solution.Cells().size() == cells && p.entries.Cells().size() == cells,
          "grid holds the wrong number of cells");
    Check(std::all_of(p.entries.Cells().begin(), p.entries.Cells().end(),
                      [](char16_t c) { return c == kSpace; }),
          "a freshly read puzzle has entries");
    Check(size_t(p.clues.size()) == p.words.size(), "clues and words differ in number");
    Check(SamePlayState(p, TPuzzle()), "a freshly read puzzle carries a play state");

    CheckDots(p);
    CheckClues(p);
    CheckSolved(p);
}

// Reads `bytes` into a copy of the previous puzzle. Returns the error, if any, after checking
// that a rejection left the puzzle exactly as it was.
bool Read(const QByteArray& bytes, const TPuzzle& before, TPuzzle& p, TError* error) {
    p = before;
    try {
        p = TPuzzle(plenwick::ReadQxvBytes(bytes, kName));
        return true;
    } catch (const TError& e) {
        Check(e.kind() == plenwick::errorkind::kPuzzle, "a rejection of the wrong kind");
        Check(e.message().startsWith(kName + u':'), "a rejection that does not name the file");
        Check(SameModel(p, before) && SamePlayState(p, before),
              "a rejected file changed the open puzzle");
        Check(p.HasDottedLeftEdge(1, 0) && p.HasDottedTopEdge(2, 1) && !p.HasDottedLeftEdge(2, 1),
              "a rejected file changed the separators");
        *error = e;
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TPuzzle before = Previous();
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    TPuzzle p;
    TError error{QString(), QString()};
    const bool accepted = Read(bytes, before, p, &error);
    if (accepted) CheckAccepted(p, before);

    // One byte per character and UTF-16LE after FF FE are two spellings of the same text, so
    // the same bytes widened must give the same puzzle or the same complaint. Reading twice
    // more than halves the rate of executions, so only every fourth length is widened.
    const bool marked =
        size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) ||
                      (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF));
    if (!marked && size % 4 == 0) {
        QByteArray wide(qsizetype(2 + 2 * size), '\0');
        char* w = wide.data();
        w[0] = char(0xFF);
        w[1] = char(0xFE);
        for (size_t i = 0; i < size; ++i) w[2 + 2 * i] = char(data[i]);
        TPuzzle q;
        TError wideError{QString(), QString()};
        const bool wideAccepted = Read(wide, before, q, &wideError);
        Check(wideAccepted == accepted, "UTF-16 and single-byte spellings differ in acceptance");
        if (accepted) {
            p.entries.Fill(kSpace);
            Check(SameModel(p, q), "UTF-16 and single-byte spellings give different puzzles");
        } else {
            Check(wideError.message() == error.message(),
                  "UTF-16 and single-byte spellings give different complaints");
        }
    }
    return 0;
}
