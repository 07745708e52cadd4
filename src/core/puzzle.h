#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace plenwick {

inline constexpr char16_t kSpace = u' ';

// One cell of the grid. The column comes first, as in every list of cells of the program.
struct TCell {
    uint8_t column = 0;
    uint8_t row = 0;
    bool operator==(const TCell&) const = default;
};

// A word of the grid: its first letter's cell and its length. Sums such as column + length are
// taken in int so that a word running past column 255 does not wrap.
struct TWord {
    bool across = false;
    uint8_t row = 0;
    uint8_t column = 0;
    uint8_t length = 0;
    bool operator==(const TWord&) const = default;
};

enum class TAlphabet : uint8_t { Latin, SerbianCyrillic };

// The kind of file a puzzle was read from. It decides the progress file's name and what the
// grid shows beyond letters and blocks.
enum class TPuzzleFormat : uint8_t { Qxv, AcrossLite, Ipuz, Jpz };

// Which way the cursor moves after a letter is typed.
enum class TDirection : uint8_t { Across, Down };

// Cells of one grid, row by row, addressed as grid[row][column].
class TCellGrid {
  public:
    void Resize(int rows, int columns, char16_t fill) {
        rows_ = rows;
        columns_ = columns;
        cells_.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), fill);
    }
    void Fill(char16_t value) { cells_.assign(cells_.size(), value); }

    /* 0 <= row < Rows() */
    char16_t* operator[](int row) { return cells_.data() + static_cast<size_t>(row) * columns_; }
    const char16_t* operator[](int row) const {
        return cells_.data() + static_cast<size_t>(row) * columns_;
    }

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    std::vector<char16_t>& Cells() { return cells_; }
    const std::vector<char16_t>& Cells() const { return cells_; }

    bool operator==(const TCellGrid&) const = default;

  private:
    int rows_ = 0;
    int columns_ = 0;
    std::vector<char16_t> cells_;
};

// A puzzle as its file gives it. A reader fills it, and it stays as it was read while the
// puzzle is played; play starts from it in a TPuzzle.
struct TPuzzleContent {
    uint8_t rows = 0;
    uint8_t columns = 0;
    TCellGrid solution;  // space = block cell; rows x columns
    // Cells drawn with a dotted left edge (ending an across word) or top edge (ending a down one).
    std::vector<TCell> dottedLeftEdges;
    std::vector<TCell> dottedTopEdges;
    std::vector<TWord> words;
    QStringList clues;  // clues[i] is the clue of words[i]
    TAlphabet alphabet = TAlphabet::Latin;
    TPuzzleFormat format = TPuzzleFormat::Qxv;
    QString title;
    QString author;
    QString copyright;
    QString notes;
    // The number printed in each cell's corner, row by row, 0 for none. Empty for puzzles that
    // print no numbers, whose cells stay exactly as they have always been drawn.
    std::vector<uint16_t> cellNumbers;
    // 1 for a cell drawn with a ring, row by row. Empty when no cell has one.
    std::vector<uint8_t> circledCells;
    // A cell's whole answer where the file gives more than one character (a rebus), keyed by
    // the cell's index row by row; its solution holds the letter typed for it.
    QHash<int, QString> wholeAnswers;
    // clueNumbers[i] is the number shown before clues[i]. Empty when the clues carry none.
    std::vector<int> clueNumbers;
    // The file's answers are scrambled and could not be unscrambled: the puzzle can be played,
    // but nothing can check or reveal a letter.
    bool answersLocked = false;
    // For a locked puzzle, the checksum its file gives of the true answers (read column by
    // column, blocks left out). The player's fill counts as solved when every letter cell is
    // filled and the fill gives the same checksum. Without it a locked puzzle is never solved.
    std::optional<uint16_t> lockedAnswersChecksum;
    // Things the player should be told once the puzzle is open (a checksum that does not
    // match, answers that stay locked).
    QStringList openingWarnings;
    // The player's fill stored in the puzzle file itself (space = empty), restored when there is
    // no progress of ours yet. Zero rows when the file holds none.
    TCellGrid storedFill;

    bool IsCyrillic() const { return alphabet == TAlphabet::SerbianCyrillic; }
    /* (column, row) inside the grid */
    bool IsLetterCell(int column, int row) const { return solution[row][column] != kSpace; }
    bool IsInside(int column, int row) const {
        return column >= 0 && row >= 0 && column < columns && row < rows;
    }
    bool HasDottedLeftEdge(int column, int row) const;
    bool HasDottedTopEdge(int column, int row) const;
    // The index in `words` of the across and the down word through the cell; -1 for none.
    int AcrossWordAt(int column, int row) const;
    int DownWordAt(int column, int row) const;

    // Rebuilds the per-cell indexes of separators and words from the edge lists and words; call
    // after changing any of them. Without it the queries scan the lists.
    void Reindex();

  private:
    // Bit 1: the cell has a dotted left edge, bit 2: a dotted top edge. Lets a full redraw of a
    // 255x255 grid ask about every cell without scanning thousands of separators each time.
    std::vector<uint8_t> edgeIndex_;
    // Per cell, the index of the last across and the last down word covering it (-1 for
    // none), so that looking up the clues of a keystroke does not grow with the puzzle.
    std::vector<int32_t> acrossWordAt_;
    std::vector<int32_t> downWordAt_;
    // What the indexes were built from; lists changed in size since then are scanned instead.
    size_t indexedEdges_ = 0;
    size_t indexedWords_ = 0;
    bool EdgesIndexed() const;
    bool WordsIndexed() const;
};

// One open puzzle: what its file gave, with the player's entries, the cursor and the marking.
struct TPuzzle : TPuzzleContent {
    TPuzzle() = default;
    // Play from the start: every cell empty, with entries of the grid's size, the rest of the
    // play state as in a new puzzle, and the indexes built.
    explicit TPuzzle(TPuzzleContent content);

    TCellGrid entries;  // space = empty; rows x columns, as the solution
    TCell cursor;
    TDirection direction = TDirection::Down;
    bool markEntries = false;  // right letters in blue, wrong ones in red
    bool solved = false;
    int32_t blinkTick = 0;
    QString puzzlePath;
    QString progressPath;

    bool TypingAcross() const { return direction == TDirection::Across; }

    // The clues of the across and the down word through the cursor; empty when there is none.
    QString AcrossClue() const;
    QString DownClue() const;
    // The index in `words` of the across and the down word through the cursor; -1 for none.
    int AcrossWordAtCursor() const { return AcrossWordAt(cursor.column, cursor.row); }
    int DownWordAtCursor() const { return DownWordAt(cursor.column, cursor.row); }
    bool IsSolved() const;

  private:
    bool FillMatchesLockedChecksum() const;
};

// The checksum locked answers are checked by: for each byte, the sum is rotated right by one
// bit and the byte added, in 16 bits.
uint16_t AnswerChecksum(const std::vector<uint8_t>& bytes, uint16_t seed);

}  // namespace plenwick
