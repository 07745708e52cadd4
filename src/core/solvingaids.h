#pragma once

#include <optional>
#include <vector>

#include "core/puzzle.h"

namespace plenwick {

// Where the cursor goes, and which way typing goes from there.
struct TCursorPlace {
    TCell cell;
    TDirection direction = TDirection::Across;
    bool operator==(const TCursorPlace&) const = default;
};

// The puzzle's words in the order a printed list gives their clues: every across word by its
// number, then every down word, each list in the file's order where numbers tie. Words with no
// letter cell in the grid are left out, so that nothing moves the cursor onto a block. Built once
// for each puzzle opened, so that a key never looks through all the words.
class TClueOrder {
  public:
    TClueOrder() = default;
    explicit TClueOrder(const TPuzzle& p);

    bool Empty() const { return words_.empty(); }
    // Indexes into the puzzle's words, in clue order.
    const std::vector<int>& Words() const { return words_; }
    // The word `steps` places after `word` in clue order (before it, for a negative count),
    // round from the last to the first; -1 when `word` is not in the order.
    int Step(int word, int steps) const;

  private:
    std::vector<int> words_;
    std::vector<int> rank_;  // by word index: its place in words_, -1 for one left out
};

// The index of the puzzle's word that covers `cell` in `direction`; -1 for none.
int WordOfCell(const TPuzzle& p, TCell cell, TDirection direction);

// The letter cells of word `word`, first to last, those outside the grid left out.
std::vector<TCell> WordCells(const TPuzzle& p, int word);

// The first empty cell of a word, or its first cell when every one is filled, with its
// direction; nothing when it has no letter cell.
std::optional<TCursorPlace> WordStart(const TPuzzle& p, int word);

// Where the cursor goes once a letter or space has been entered at `typed`: the next empty cell
// of its word after it; when none is left, the word's next cell; from the word's last cell, the
// start of the next word in clue order. Without a word in `direction` the cursor stays.
TCursorPlace PlaceAfterTyping(const TPuzzle& p, const TClueOrder& order, TCell typed,
                              TDirection direction);

// The next (`forward`) or the previous word in clue order from the word of `at` in `direction`,
// at its start. From a cell with no word that way, the word the other way counts; from a cell
// with none at all, the first or the last word. Nothing in a puzzle without words.
std::optional<TCursorPlace> NeighbourWord(const TPuzzle& p, const TClueOrder& order, TCell at,
                                          TDirection direction, bool forward);

// What Backspace does at `at`: a letter there is erased and the cursor stays; from an empty cell
// it steps back one cell of the word and erases that one; on the word's first cell (or a cell
// with no word) it stays. `erase` is the cell emptied; nothing on a block cell.
struct TBackspace {
    std::optional<TCell> erase;
    TCell cursor;
};
TBackspace Backspace(const TPuzzle& p, TCell at, TDirection direction);

// The nearest letter cell from `at` in steps of (columns, rows); nothing when there is none.
std::optional<TCell> StepOverBlocks(const TPuzzle& p, TCell at, int columns, int rows);

}  // namespace plenwick
