#pragma once

#include <QPagedPaintDevice>

#include "core/puzzle.h"

namespace plenwick {

// What the printed grid's letter cells hold.
enum class TPrintedLetters {
    None,      // the blank puzzle: numbers and rings only
    Entries,   // the player's letters
    Solution,  // the answers, a rebus cell's whole answer included
};

// Whether the answers can be printed: a locked puzzle, or one whose file gave none, has none
// to show.
bool CanPrintSolution(const TPuzzle& p);

// Paints the puzzle on the pages of `device`, in its page size and margins, in ink only: the
// title, author and copyright at the top; the grid as large as fits the page's width with
// cells of at most 10 mm (a grid that would need cells under 4 mm is split over pages, each
// saying which rows and columns it shows); then the clues, numbered, in columns, each
// direction under its name, continued over further pages, and the puzzle's notes after them.
// Everything is drawn as lines and text, never as an image, so it is sharp at any resolution.
// Returns false when the device can't be painted on (a PDF file that can't be written).
bool PrintPuzzle(QPagedPaintDevice& device, const TPuzzle& p, TPrintedLetters letters);

}  // namespace plenwick
