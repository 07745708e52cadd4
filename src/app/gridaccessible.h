#pragma once

#include <QString>

#include "core/puzzle.h"
#include "core/wordnumbers.h"

class QAccessibleInterface;
class QObject;

namespace plenwick {

class TGridView;

// The grid as assistive technology sees it: a table of rows and columns whose cells a listener
// can solve by. A cell is named by the words it starts, where it lies and what it holds
// ("1 Across, 1 Down, row 1, column 1, S", "row 1, column 4, block"); the cursor cell has the
// focus, and its description is the clue of the word being typed through it.
//
// Nothing here makes an object or sends an event unless assistive technology listens
// (QAccessible::isActive()): a player without one pays nothing for it.

// The name of the cell (column, row), counted from 1 for the listener.
QString AccessibleCellName(const TPuzzle& p, const TWordNumbers& numbers, int column, int row);
// The clue of p.words[word] with its letters so far: "4 Down, 5 letters: B, blank, blank, K,
// blank. Part of a ship". Empty for no such word.
QString AccessibleWordDescription(const TPuzzle& p, const TWordNumbers& numbers, int word);

// The table for a grid view; null for any other object.
QAccessibleInterface* MakeGridAccessible(QObject* object);

// The cursor moved or the typing direction changed: the new cursor cell takes the focus, and a
// new word through it gives it the word's clue as its description. With `focusAnyway` the
// focus is told even when the cursor stayed (the grid itself took the keyboard focus).
void TellGridCursor(TGridView& view, bool focusAnyway = false);
// The letter of one cell changed.
void TellGridLetter(TGridView& view, TCell cell);
// Letters changed, any number of them: a few cells are told one by one, more as one change of
// the table; with `wholeGrid` (Clear all, the whole crossword cheated, the blinking of a solved
// one) any change is one change of the table.
void TellGridLetters(TGridView& view, bool wholeGrid = false);
// Another puzzle is open in the grid: the table starts afresh, and every cell object made for
// the previous one is gone.
void TellGridOpened(TGridView& view);

}  // namespace plenwick
