/*
 * Applies the rules of play to one puzzle and reports what each command did. Typing, revealing and
 * clearing collect the cells whose letter really changed and hand them to the history as one step,
 * which Undo and Redo replay on the same entries. The blinking writes entries without recording
 * them. Open replaces the puzzle and empties the history, so the steps kept there belong to the
 * open grid.
 */
#include "core/game.h"

namespace plenwick {

TGame::TGame(bool markEntries) : preferenceWhileLocked_(markEntries) {
    puzzle_.markEntries = markEntries;
}

bool TGame::MarkingPreference() const {
    return puzzle_.answersLocked ? preferenceWhileLocked_ : puzzle_.markEntries;
}

void TGame::Open(TPuzzle next) {
    // Read before puzzle_ is replaced, while answersLocked is still the old puzzle's. With marking
    // on, opening a locked puzzle turns markEntries off but keeps true in preferenceWhileLocked_,
    // and the next unlocked puzzle is marked again.
    const bool preference = MarkingPreference();
    preferenceWhileLocked_ = preference;
    next.cursor = puzzle_.cursor;
    // Locked answers are scrambled: marking against them would call every right letter wrong.
    next.markEntries = preference && !next.answersLocked;
    next.direction = TDirection::Across;
    next.solved = false;
    next.blinkTick = 0;
    puzzle_ = std::move(next);
    history_.Clear();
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
    // Narrowed only after the bounds check: a column of -1 would otherwise wrap to 255.
    const TCell to{static_cast<uint8_t>(column), static_cast<uint8_t>(row)};
    if (to == puzzle_.cursor) return TCursorMove::Stayed;
    puzzle_.cursor = to;
    return TCursorMove::Moved;
}

void TGame::SetDirection(TDirection direction) {
    puzzle_.direction = direction;
}

TTypeResult TGame::Type(char16_t ch) {
    const TCell at = puzzle_.cursor;
    // Taken before TypeChar can overwrite it. Open keeps the old cursor, which may lie outside a
    // smaller grid, so the cell is read only when it exists.
    const char16_t before =
        puzzle_.IsInside(at.column, at.row) ? puzzle_.entries[at.row][at.column] : kSpace;
    const TTypeResult result = TypeChar(puzzle_, ch);
    if (result.outcome != TTypeOutcome::Advanced && result.outcome != TTypeOutcome::EndOfLine)
        return result;
    const char16_t after = puzzle_.entries[at.row][at.column];
    if (after == before) return result;
    // Cells are numbered row by row: in a grid 15 columns wide, column 3 of row 2 is 2 * 15 + 3 =
    // 33.
    const uint32_t index = uint32_t(at.row) * uint32_t(puzzle_.entries.Columns()) + at.column;
    // The cursor itself has not moved here; the cell that result names is stored as the place
    // after the step, and Redo goes there.
    Record({at, {uint8_t(result.column), uint8_t(result.row)}, puzzle_.direction},
           {{index, before, after}});
    return result;
}

bool TGame::Undo() {
    // Once the puzzle is solved, the blinking rewrites entries behind the history's back, so the
    // letters kept in its steps need no longer match the grid.
    if (puzzle_.solved) return false;
    const std::optional<TChangePlace> place = history_.Undo(puzzle_.entries, puzzle_.solution);
    if (!place) return false;
    puzzle_.cursor = place->cursorBefore;
    puzzle_.direction = place->direction;
    return true;
}

bool TGame::Redo() {
    if (puzzle_.solved) return false;
    const std::optional<TChangePlace> place = history_.Redo(puzzle_.entries, puzzle_.solution);
    if (!place) return false;
    puzzle_.cursor = place->cursorAfter;
    puzzle_.direction = place->direction;
    return true;
}

bool TGame::RevealCursorCell() {
    const TCell at = puzzle_.cursor;
    // True means the command was allowed, not that a letter changed: a cell that already holds its
    // solution gives an empty list of changes.
    if (puzzle_.answersLocked || !puzzle_.IsInside(at.column, at.row)) return false;
    std::vector<TCellChange> changes;
    SetEntry(size_t(at.row) * puzzle_.entries.Columns() + at.column,
             puzzle_.solution[at.row][at.column], changes);
    Record(changes);
    return true;
}

bool TGame::RevealWord() {
    // Commands looks the word up by the same cursor and direction, so when it allows the reveal
    // the index below is not negative.
    if (puzzle_.answersLocked || !Commands().canRevealWord) return false;
    const int index =
        puzzle_.TypingAcross() ? puzzle_.AcrossWordAtCursor() : puzzle_.DownWordAtCursor();
    const TWord& word = puzzle_.words[size_t(index)];
    const int columns = puzzle_.entries.Columns();
    std::vector<TCellChange> changes;
    // Row by row, the order the history keeps its changes in, whichever way the word runs.
    for (int i = 0; i < word.length; ++i) {
        const int column = word.column + (word.across ? i : 0);
        const int row = word.row + (word.across ? 0 : i);
        // A word may run past the edge: one of length 5 from column 12 of a 15-column grid reveals
        // columns 12 to 14, and those still make one step.
        if (!puzzle_.IsInside(column, row)) break;
        SetEntry(size_t(row) * columns + column, puzzle_.solution[row][column], changes);
    }
    Record(changes);
    return true;
}

bool TGame::RevealAll() {
    if (puzzle_.answersLocked) return false;
    std::vector<char16_t>& entries = puzzle_.entries.Cells();
    const std::vector<char16_t>& solution = puzzle_.solution.Cells();
    std::vector<TCellChange> changes;
    // One flat index walks both grids, block cells included, so a stray letter there is replaced
    // too, unlike in ClearAll.
    for (size_t i = 0; i < entries.size(); ++i) SetEntry(i, solution[i], changes);
    Record(changes);
    return true;
}

void TGame::ClearAll() {
    std::vector<TCellChange> changes;
    // Passing the list sends each letter through SetEntry, which is what makes the clearing
    // undoable.
    FillLetterCells(false, &changes);
    Record(changes);
}

bool TGame::ToggleMarking() {
    if (puzzle_.answersLocked) return false;
    puzzle_.markEntries = !puzzle_.markEntries;
    return true;
}

bool TGame::CompleteIfSolved() {
    if (!puzzle_.IsSolved()) return false;
    // Set before the blinking starts, and it shuts off Undo and Redo; only Open clears it again.
    puzzle_.solved = true;
    // Locked answers are solved by a fill that matches their checksum; that fill is the answer,
    // and the blinking must show it rather than the scrambled letters.
    if (puzzle_.answersLocked)
        for (int row = 0; row < puzzle_.rows; ++row)
            for (int column = 0; column < puzzle_.columns; ++column)
                if (puzzle_.IsLetterCell(column, row))
                    puzzle_.solution[row][column] = puzzle_.entries[row][column];
    return true;
}

TGame::TBlink TGame::AdvanceBlink() {
    if (puzzle_.blinkTick == kBlinkTicks) return TBlink::Finished;
    // Counting from 0, ticks 0, 2 and so on to 18 empty the cells and 1, 3 and so on to 19 fill
    // them, so the last one leaves the solution showing.
    FillLetterCells(puzzle_.blinkTick % 2 != 0);
    ++puzzle_.blinkTick;
    return TBlink::Showing;
}

TCommandStates TGame::Commands() const {
    const TPuzzle& p = puzzle_;
    const TCell at = p.cursor;
    // The cursor kept by Open may be outside the grid, so the cell and word lookups below depend
    // on this test.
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
    states.canRevealCell = onOpenGrid && p.IsLetterCell(at.column, at.row) && !p.answersLocked;
    const int word = !onOpenGrid        ? -1
                     : p.TypingAcross() ? p.AcrossWordAtCursor()
                                        : p.DownWordAtCursor();
    states.canRevealWord = word >= 0 && !p.answersLocked;
    states.answersLocked = p.answersLocked;
    states.canUndo = !p.solved && history_.CanUndo();
    states.canRedo = !p.solved && history_.CanRedo();
    return states;
}

void TGame::FillLetterCells(bool withSolution, std::vector<TCellChange>* changes) {
    for (int row = 0; row < puzzle_.rows; ++row)
        for (int column = 0; column < puzzle_.columns; ++column) {
            // Block cells are skipped, so whatever they hold survives clearing and blinking.
            if (!puzzle_.IsLetterCell(column, row)) continue;
            const char16_t letter = withSolution ? puzzle_.solution[row][column] : kSpace;
            if (changes)
                SetEntry(size_t(row) * puzzle_.entries.Columns() + column, letter, *changes);
            else
                puzzle_.entries[row][column] = letter;
        }
}

void TGame::SetEntry(size_t index, char16_t letter, std::vector<TCellChange>& changes) {
    char16_t& entry = puzzle_.entries.Cells()[index];
    // Letters already in place are left out, so a step lists real changes only and Undo has no
    // needless cells to restore.
    if (entry == letter) return;
    changes.push_back({uint32_t(index), entry, letter});
    entry = letter;
}

void TGame::Record(const std::vector<TCellChange>& changes) {
    const TCell at = puzzle_.cursor;
    // Revealing and clearing leave the cursor alone, so the same cell serves as the place before
    // and after the step.
    Record({at, at, puzzle_.direction}, changes);
}

void TGame::Record(const TChangePlace& place, const std::vector<TCellChange>& changes) {
    history_.Record(place, changes, puzzle_.solution);
}

}  // namespace plenwick
