#pragma once

#include "core/puzzle.h"

namespace plenwick {

// What a typed character did, so the window can choose the redraw and the sound cue.
enum class TTypeOutcome {
    Ignored,    // the puzzle is solved: nothing happens, no completion check either
    Rejected,   // not a valid entry, or the cursor is on a block cell
    Advanced,   // entered; the cursor should move to (column, row)
    EndOfLine,  // entered in the last column (typing right) or last row (typing down)
};

struct TTypeResult {
    TTypeOutcome outcome = TTypeOutcome::Ignored;
    char16_t key = 0;  // the character after upper-casing and translation
    int column = 0;    // where the cursor goes (Advanced) or stays
    int row = 0;
    TDirection direction = TDirection::Across;  // the typing direction from there
};

// Upper-cases and translates `ch` for the puzzle's alphabet and, when it is valid and the
// cursor is on a letter cell, stores it. The cursor itself is not moved: the caller does that
// through its SelectCell so that the views follow.
TTypeResult TypeChar(TPuzzle& p, char16_t ch);

}  // namespace plenwick
