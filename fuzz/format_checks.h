#pragma once

// What every reader of another program's puzzle format must hold to, checked on whatever it makes
// of arbitrary bytes: a rejection is a "Puzzle error" naming the file that leaves the open puzzle
// as it was; an accepted puzzle is consistent in every field the window and the rules of play
// read. Any disagreement aborts, so that libFuzzer keeps the input.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/error.h"
#include "core/puzzle.h"

namespace plenwick::fuzz {

[[noreturn]] inline void Fail(const char* harness, const char* what) {
    std::fprintf(stderr, "%s: %s\n", harness, what);
    std::abort();
}

// An open puzzle that a rejected file must leave exactly as it is.
inline TPuzzle Previous() {
    TPuzzle p;
    p.rows = 2;
    p.columns = 2;
    p.solution.Resize(2, 2, u'A');
    p.solution[1][1] = kSpace;
    p.entries.Resize(2, 2, u'B');
    p.words = {{true, 0, 0, 2}};
    p.clues = {QStringLiteral("before")};
    p.title = QStringLiteral("before");
    p.notes = QStringLiteral("notes");
    p.cellNumbers = {1, 0, 0, 0};
    p.cursor = {1, 0};
    p.puzzlePath = QStringLiteral("/somewhere/before.puz");
    p.Reindex();
    return p;
}

inline bool Unchanged(const TPuzzle& a, const TPuzzle& b) {
    return a.rows == b.rows && a.columns == b.columns && a.solution == b.solution &&
           a.entries == b.entries && a.words.size() == b.words.size() && a.clues == b.clues &&
           a.title == b.title && a.notes == b.notes && a.cellNumbers == b.cellNumbers &&
           a.cursor == b.cursor && a.puzzlePath == b.puzzlePath && a.format == b.format;
}

inline void CheckAccepted(const char* harness, TPuzzle& p, TPuzzleFormat format) {
    auto check = [harness](bool ok, const char* what) {
        if (!ok) Fail(harness, what);
    };
    const size_t cells = size_t(p.rows) * p.columns;
    check(p.format == format, "the puzzle names another format");
    check(p.rows > 0 && p.columns > 0, "a puzzle without cells");
    check(p.solution.Rows() == p.rows && p.solution.Columns() == p.columns &&
              p.entries.Rows() == p.rows && p.entries.Columns() == p.columns,
          "a grid of the wrong shape");
    check(std::all_of(p.entries.Cells().begin(), p.entries.Cells().end(),
                      [](char16_t c) { return c == kSpace; }),
          "a freshly read puzzle has entries");
    check(std::any_of(p.solution.Cells().begin(), p.solution.Cells().end(),
                      [](char16_t c) { return c != kSpace; }),
          "a puzzle without a letter cell");
    check(p.alphabet == TAlphabet::Latin, "a puzzle of these formats that is not Latin");
    check(size_t(p.clues.size()) == p.words.size(), "clues and words differ in number");
    check(p.clueNumbers.size() == p.words.size(), "clue numbers and words differ in number");
    check(p.cellNumbers.empty() || p.cellNumbers.size() == cells, "cell numbers of another size");
    check(p.circledCells.empty() || p.circledCells.size() == cells, "rings of another size");
    check(p.storedFill.Rows() == 0 ||
              (p.storedFill.Rows() == p.rows && p.storedFill.Columns() == p.columns),
          "a stored fill of another shape");
    for (size_t i = 0; i < p.storedFill.Cells().size(); ++i)
        check(p.storedFill.Cells()[i] == kSpace || p.solution.Cells()[i] != kSpace,
              "a stored letter on a block");
    for (const TWord& w : p.words) {
        check(w.length >= 1, "a word without cells");
        for (int k = 0; k < w.length; ++k) {
            const int c = w.column + (w.across ? k : 0), r = w.row + (w.across ? 0 : k);
            check(p.IsInside(c, r) && p.IsLetterCell(c, r), "a word off its letter cells");
        }
    }
    for (const TCell& e : p.dottedLeftEdges)
        check(e.column > 0 && p.IsInside(e.column, e.row), "a dotted left edge off the grid");
    for (const TCell& e : p.dottedTopEdges)
        check(e.row > 0 && p.IsInside(e.column, e.row), "a dotted top edge off the grid");
    check(!p.answersLocked || !p.openingWarnings.isEmpty(), "locked answers without a word why");

    // Every clue query on every cell (the grids here are small), then solving.
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c) {
            p.cursor = {uint8_t(c), uint8_t(r)};
            (void)p.AcrossClue();
            (void)p.DownClue();
        }
    check(!p.IsSolved() || !p.answersLocked || p.lockedAnswersChecksum,
          "an empty locked grid is solved");
    if (!p.answersLocked) {
        p.entries = p.solution;
        check(p.IsSolved(), "the solution does not solve the puzzle");
    }
}

// Reads `data` with `read` into a copy of the previous puzzle and checks the outcome.
template <typename Read>
void Run(const char* harness, const uint8_t* data, size_t size, TPuzzleFormat format, Read read) {
    static const TPuzzle before = Previous();
    static const QString name = QStringLiteral("fuzz.file");
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    TPuzzle p = before;
    try {
        p = TPuzzle(read(bytes, name));
    } catch (const TError& e) {
        if (e.kind() != errorkind::kPuzzle) Fail(harness, "a rejection of the wrong kind");
        if (!e.message().startsWith(name + u':')) Fail(harness, "a rejection not naming the file");
        if (!Unchanged(p, before)) Fail(harness, "a rejected file changed the open puzzle");
        return;
    }
    CheckAccepted(harness, p, format);
}

}  // namespace plenwick::fuzz
