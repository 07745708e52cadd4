#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "core/puzzle.h"

namespace plenwick {

// One clue as the clue lists show it.
struct TClueEntry {
    TDirection direction = TDirection::Across;
    int number = 0;  // the number its word has in the grid; 0 for a word outside it
    QString text;
    int word = -1;  // its index in the puzzle's words
};

// Every clue of a puzzle, one list per direction, each by number (clues of one number in the
// file's order): the order the player reads them in and steps through them.
struct TClueEntries {
    std::vector<TClueEntry> across;
    std::vector<TClueEntry> down;
    // Where words[i] stands: its row in the list of its direction.
    std::vector<int32_t> rowOfWord;

    const std::vector<TClueEntry>& Of(TDirection direction) const {
        return direction == TDirection::Across ? across : down;
    }
};

// The file's numbers where it gives them, otherwise the grid's own (see NumberWords). A word
// without a clue has an empty text.
TClueEntries ListClues(const TPuzzle& p);

}  // namespace plenwick
