#pragma once

#include <cstdint>
#include <vector>

#include "core/puzzle.h"

namespace plenwick {

// The numbers a player matches clues and cells by.
struct TWordNumbers {
    std::vector<int> ofWord;       // ofWord[i] is the number of words[i]
    std::vector<uint16_t> ofCell;  // row by row, 0 for a cell that starts no word
};

// The file's own numbers where it gives them. A puzzle whose file gives none (QXV) numbers its
// own words in reading order: each cell that starts one of its words gets the next number, so
// that printed clues and the grid can be matched.
TWordNumbers NumberWords(const TPuzzle& p);

}  // namespace plenwick
