#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/puzzle.h"

namespace plenwick {

// One clue as the clue lists show it.
struct TClueEntry {
    int number = 0;  // the number its word has in the grid; 0 for a word outside it
    int word = -1;   // its index in the puzzle's words, and of its text in the list's texts
};

// The clues of one direction, by number (clues of one number in the file's order): the order
// the player reads them in and steps through them.
struct TClueList {
    std::vector<TClueEntry> rows;
    // The puzzle's clues, by word, shared with it rather than copied into each row: a list
    // opens with up to 20,000 rows, and memory new to the program is slow to come by.
    QStringList texts;

    int Count() const { return int(rows.size()); }
    const TClueEntry& operator[](int row) const { return rows[size_t(row)]; }
    // The row's clue; empty for a word without one.
    const QString& Text(int row) const;
};

// Every clue of a puzzle, one list per direction.
struct TClueEntries {
    TClueList across;
    TClueList down;
    // Where words[i] stands: its row in the list of its direction.
    std::vector<int32_t> rowOfWord;

    const TClueList& Of(TDirection direction) const {
        return direction == TDirection::Across ? across : down;
    }
};

// The file's numbers where it gives them, otherwise the grid's own (see NumberWords). A word
// without a clue has an empty text.
TClueEntries ListClues(const TPuzzle& p);

}  // namespace plenwick
