#include "model/game.h"

#include "model/progress.h"
#include "model/puzzlefile.h"

namespace plenwick {

TReadPuzzle ReadPuzzleWithProgress(const QString& path) {
    TReadPuzzle read;
    ReadPuzzleFile(path, read.puzzle);
    read.puzzle.puzzlePath = path;
    read.puzzle.progressPath = ProgressPathFor(path, read.puzzle.format);
    // The file's own fill (an Across Lite player grid, an ipuz "saved" grid) is shown only until
    // we keep progress of our own.
    const TCellGrid& stored = read.puzzle.storedFill;
    if (stored.Rows() == read.puzzle.rows && stored.Columns() == read.puzzle.columns &&
        !HasProgress(read.puzzle))
        read.puzzle.entries = stored;
    try {
        RestoreProgress(read.puzzle);
    } catch (const TError& error) {
        read.progressError = error;
    }
    return read;
}

TGame::TGame(bool markEntries) {
    puzzle_.markEntries = markEntries;
}

void TGame::Open(TPuzzle next) {
    next.cursor = puzzle_.cursor;
    next.markEntries = puzzle_.markEntries;
    next.direction = TDirection::Across;
    next.solved = false;
    next.blinkTick = 0;
    puzzle_ = std::move(next);
}

std::optional<TCell> TGame::FirstLetterCell() const {
    for (int row = 0; row < puzzle_.rows; ++row)
        for (int column = 0; column < puzzle_.columns; ++column)
            if (puzzle_.IsLetterCell(column, row))
                return TCell{static_cast<uint8_t>(column), static_cast<uint8_t>(row)};
    return std::nullopt;
}

TCursorMove TGame::MoveCursor(int column, int row) {
    if (!puzzle_.IsInside(column, row)) return TCursorMove::Outside;
    const TCell to{static_cast<uint8_t>(column), static_cast<uint8_t>(row)};
    if (to == puzzle_.cursor) return TCursorMove::Stayed;
    puzzle_.cursor = to;
    return TCursorMove::Moved;
}

void TGame::SetDirection(TDirection direction) {
    puzzle_.direction = direction;
}

TTypeResult TGame::Type(char16_t ch) {
    return TypeChar(puzzle_, ch);
}

bool TGame::RevealCursorCell() {
    const TCell at = puzzle_.cursor;
    if (!puzzle_.IsInside(at.column, at.row)) return false;
    puzzle_.entries[at.row][at.column] = puzzle_.solution[at.row][at.column];
    return true;
}

void TGame::RevealAll() {
    puzzle_.entries = puzzle_.solution;
}

void TGame::ClearAll() {
    FillLetterCells(false);
}

void TGame::ToggleMarking() {
    puzzle_.markEntries = !puzzle_.markEntries;
}

bool TGame::CompleteIfSolved() {
    if (!puzzle_.IsSolved()) return false;
    puzzle_.solved = true;
    return true;
}

TGame::TBlink TGame::AdvanceBlink() {
    if (puzzle_.blinkTick == kBlinkTicks) return TBlink::Finished;
    FillLetterCells(puzzle_.blinkTick % 2 != 0);
    ++puzzle_.blinkTick;
    return TBlink::Showing;
}

TCommandStates TGame::Commands() const {
    const TPuzzle& p = puzzle_;
    const TCell at = p.cursor;
    const bool onOpenGrid = p.rows > 0 && p.columns > 0 && p.IsInside(at.column, at.row);
    TCommandStates states;
    states.canMoveLeft = at.column > 0;
    states.canMoveRight = at.column < p.columns - 1;
    states.canMoveUp = at.row > 0;
    states.canMoveDown = at.row < p.rows - 1;
    states.typingAcross = p.TypingAcross();
    states.canChooseAcross = !p.TypingAcross();
    states.canChooseDown = p.TypingAcross();
    states.markingEntries = p.markEntries;
    states.canRevealCell = onOpenGrid && p.IsLetterCell(at.column, at.row);
    return states;
}

void TGame::FillLetterCells(bool withSolution) {
    for (int row = 0; row < puzzle_.rows; ++row)
        for (int column = 0; column < puzzle_.columns; ++column)
            if (puzzle_.IsLetterCell(column, row))
                puzzle_.entries[row][column] =
                    withSolution ? puzzle_.solution[row][column] : kSpace;
}

}  // namespace plenwick
