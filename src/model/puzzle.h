#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace plenwick {

inline constexpr char16_t kSpace = u' ';

// Screen order: x is the column, y the row.
struct TPlace {
    uint8_t x = 0;
    uint8_t y = 0;
};

// Grid order: x is the row of the first letter, y its column. Sums such as y + length are
// taken in int so that a word running past column 255 does not wrap.
struct TWordData {
    bool h = false;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t length = 0;
    int32_t d = 0;
};

// Cells of one grid, row by row, addressed as grid[row][column].
class TCellGrid {
  public:
    void Resize(int rows, int cols, char16_t fill) {
        rows_ = rows;
        cols_ = cols;
        cells_.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), fill);
    }
    void Fill(char16_t value) { cells_.assign(cells_.size(), value); }

    /* 0 <= row < Rows() */
    char16_t* operator[](int row) { return cells_.data() + static_cast<size_t>(row) * cols_; }
    const char16_t* operator[](int row) const {
        return cells_.data() + static_cast<size_t>(row) * cols_;
    }

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    std::vector<char16_t>& Cells() { return cells_; }
    const std::vector<char16_t>& Cells() const { return cells_; }

    bool operator==(const TCellGrid&) const = default;

  private:
    int rows_ = 0;
    int cols_ = 0;
    std::vector<char16_t> cells_;
};

// One open puzzle with the player's entries and the cursor. Rows come first in the grids and
// in `words`; the cursor and the separator lists put the column first.
struct TPuzzle {
    uint8_t mx = 0;  // rows
    uint8_t my = 0;  // columns
    TCellGrid mat;   // solution; space = block cell
    TCellGrid res;   // entries; space = empty
    std::vector<TPlace> dotH;
    std::vector<TPlace> dotV;
    std::vector<TWordData> words;
    QStringList Desc;  // Desc[i] is the clue of words[i]
    uint8_t cs = 0;    // 1 = Serbian Cyrillic, anything else Latin
    QString ftitle;
    QString author;

    uint8_t posX = 0;  // cursor column
    uint8_t posY = 0;  // cursor row
    bool horiz = false;
    bool show = false;
    bool solved = false;
    int32_t blink = 0;
    QString fn;
    QString rfn;

    bool IsCyrillic() const { return cs == 1; }
    /* (column, row) inside the grid */
    bool IsLetterCell(int column, int row) const { return mat[row][column] != kSpace; }
    bool IsInside(int column, int row) const {
        return column >= 0 && row >= 0 && column < my && row < mx;
    }

    QString GetDescriptionH() const;
    QString GetDescriptionV() const;
    bool IsSolved() const;
    bool IsDotH(int column, int row) const;
    bool IsDotV(int column, int row) const;

    // Rebuilds the per-cell indexes of separators and words from dotH, dotV and words; call
    // after changing any of them. Without it the queries scan the lists.
    void Reindex();

  private:
    // Bit 1: a dotH entry names this cell, bit 2: a dotV entry does. Lets a full redraw of a
    // 255x255 grid ask about every cell without scanning thousands of separators each time.
    std::vector<uint8_t> dotIndex_;
    // Per cell, the index of the last horizontal and the last vertical word covering it (-1 for
    // none), so that looking up the clues of a keystroke does not grow with the puzzle.
    std::vector<int32_t> wordH_;
    std::vector<int32_t> wordV_;
    // What the indexes were built from; lists changed in size since then are scanned instead.
    size_t indexedDots_ = 0;
    size_t indexedWords_ = 0;
    bool DotsIndexed() const;
    bool WordsIndexed() const;
};

}  // namespace plenwick
