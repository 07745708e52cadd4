#pragma once

#include <QString>
#include <optional>

#include "core/error.h"
#include "core/history.h"
#include "core/puzzle.h"
#include "core/typing.h"

namespace plenwick {

// What the window's commands can do now and which of its toggles are on.
struct TCommandStates {
    bool canMoveLeft = false;
    bool canMoveRight = false;
    bool canMoveUp = false;
    bool canMoveDown = false;
    // The direction being typed is the checked one, and only the other can be chosen.
    bool typingAcross = false;
    bool canChooseAcross = false;
    bool canChooseDown = false;
    bool markingEntries = false;
    bool canRevealCell = false;  // the cursor is on a letter cell of an open puzzle
    bool canRevealWord = false;  // a word runs through the cursor in the typing direction
    // The puzzle's answers are locked: nothing may reveal or check a letter, so both cheats and
    // the marking are off while it is open.
    bool answersLocked = false;
    bool canUndo = false;
    bool canRedo = false;

    bool operator==(const TCommandStates&) const = default;
};

// What a cursor move did, so the window redraws the grid only when the cursor moved.
enum class TCursorMove {
    Outside,  // the cell is outside the grid: nothing changes
    Stayed,   // the cursor was already there
    Moved,
};

// The rules of play over the open puzzle. Each command changes the puzzle and says what came
// of it; the window turns that into a redraw, a sound or a box.
class TGame {
  public:
    // A solved puzzle blinks for this many ticks, each alternately emptying its letter cells
    // and showing the solution, before the player is offered another puzzle.
    static constexpr int kBlinkTicks = 20;

    enum class TBlink {
        Showing,   // a tick of the blinking was shown
        Finished,  // the blinking is over; the puzzle stays as the last tick left it
    };

    // `markEntries` is the marking that the first puzzle opened takes on.
    explicit TGame(bool markEntries = false);

    // Whether the player wants bad entries marked: what the settings keep. A puzzle whose
    // answers are locked shows no marking, yet leaves this as it was.
    bool MarkingPreference() const;

    // The puzzle as it stands. Changing it directly goes around the rules: for tests and
    // benchmarks that set up a state.
    const TPuzzle& Puzzle() const { return puzzle_; }
    TPuzzle& Puzzle() { return puzzle_; }

    // Makes `next` the open puzzle. It keeps the previous puzzle's cursor, which may lie outside
    // the new grid until the cursor is moved, and the marking preference, shown unless the new
    // puzzle's answers are locked; typing goes across, the new puzzle is neither solved nor
    // blinking, and it has no changes to undo.
    void Open(TPuzzle next);
    // The first letter cell, row by row; none in a grid of block cells.
    std::optional<TCell> FirstLetterCell() const;

    TCursorMove MoveCursor(int column, int row);
    void SetDirection(TDirection direction);
    // Enters `ch` at the cursor as typing does; the cursor stays where it is (see TypeChar).
    TTypeResult Type(char16_t ch);

    // Copies the solution into the cursor cell, a block cell too; false when the cursor lies
    // outside the grid or the answers are locked, and nothing changed.
    bool RevealCursorCell();
    // Copies the solution into each cell of the word through the cursor in the typing
    // direction; false, changing nothing, when no word runs there or the answers are locked.
    bool RevealWord();
    // Copies the whole solution into the entries. It does not count as solving the puzzle
    // until the completion check says so. False, changing nothing, when the answers are locked.
    bool RevealAll();
    // Empties every letter cell; a stray letter in a block cell stays.
    void ClearAll();
    // False, changing nothing, when the answers are locked.
    bool ToggleMarking();

    // Type, RevealCursorCell, RevealWord, RevealAll and ClearAll each make one step that Undo takes
    // back whole and Redo makes again, when they change a letter; one that changes none is no step.
    // Undo puts the cursor and the typing direction back where they were when the step was
    // made, Redo where the step left them (for a typed letter, the next cell). Both say false
    // and change nothing when there is no step, or when the puzzle is solved.
    bool Undo();
    bool Redo();
    const TEntryHistory& History() const { return history_; }

    // Marks the puzzle solved when every letter cell holds its solution, and says so. Whether
    // it was solved before does not count.
    bool CompleteIfSolved();
    // One tick of the blinking of a solved puzzle: odd ticks show the solution, even ones
    // empty the letter cells. After kBlinkTicks ticks it reports the end and changes nothing.
    TBlink AdvanceBlink();

    TCommandStates Commands() const;

  private:
    // Puts the solution into every letter cell, or empties them all; what changed goes to
    // `changes` when given.
    void FillLetterCells(bool withSolution, std::vector<TCellChange>* changes = nullptr);
    // Sets the entry of the cell at `index` (row by row), noting it in `changes` when it changes.
    void SetEntry(size_t index, char16_t letter, std::vector<TCellChange>& changes);
    // Keeps the changes as one step, made with the cursor where it is now or at `place`.
    void Record(const std::vector<TCellChange>& changes);
    void Record(const TChangePlace& place, const std::vector<TCellChange>& changes);

    TPuzzle puzzle_;
    // The marking preference while a puzzle with locked answers is open; otherwise the open
    // puzzle's own marking is the preference.
    bool preferenceWhileLocked_ = false;
    TEntryHistory history_;
};

}  // namespace plenwick
