#pragma once

#include <string>

#include "core/puzzle.h"

namespace plenwick::testing {

// The entries, rows joined by '|', an empty cell as a space.
inline std::string Entries(const TPuzzle& p) {
    std::string text;
    for (int row = 0; row < p.entries.Rows(); ++row) {
        if (row > 0) text += '|';
        for (int column = 0; column < p.entries.Columns(); ++column)
            text += char(p.entries[row][column]);
    }
    return text;
}

// Sets the entries from rows joined by '|'.
inline void SetEntries(TPuzzle& p, const std::string& text) {
    int row = 0, column = 0;
    for (char c : text) {
        if (c == '|') {
            ++row;
            column = 0;
        } else {
            p.entries[row][column++] = char16_t(c);
        }
    }
}

}  // namespace plenwick::testing
