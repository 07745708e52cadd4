/*
 * Answers the grid's questions about single cells, such as which words cross one and which dotted
 * edges it has, and decides whether the player's fill solves the puzzle. Reindex turns the word
 * and edge lists into tables with one slot per cell, numbered row by row. The queries read those
 * tables while their sizes still fit the grid and the lists, and otherwise scan the lists.
 * Constructing a TPuzzle sizes the entries to the grid and builds the tables, so play starts with
 * quick lookups.
 */
#include "core/puzzle.h"

#include <algorithm>
#include <utility>

namespace plenwick {

namespace {
// Separate bits, so that a cell with both edges holds 3 in its one byte.
constexpr uint8_t kDottedLeftBit = 1;
constexpr uint8_t kDottedTopBit = 2;

bool ListsCell(const std::vector<TCell>& cells, int column, int row) {
    for (const TCell& cell : cells)
        if (cell.column == column && cell.row == row) return true;
    return false;
}
}  // namespace

TPuzzle::TPuzzle(TPuzzleContent content) : TPuzzleContent(std::move(content)) {
    entries.Resize(rows, columns, kSpace);
    Reindex();
}

QString TPuzzle::AcrossClue() const {
    const int found = AcrossWordAtCursor();
    // There may be fewer clues than words, so a word without a clue gives an empty string, as does
    // -1.
    return found >= 0 && found < clues.size() ? clues[found] : QString();
}

QString TPuzzle::DownClue() const {
    const int found = DownWordAtCursor();
    return found >= 0 && found < clues.size() ? clues[found] : QString();
}

int TPuzzleContent::AcrossWordAt(int column, int row) const {
    // The bounds come first because IsLetterCell reads the solution unchecked. A block gives -1
    // even where a word's span covers it.
    if (!IsInside(column, row) || !IsLetterCell(column, row)) return -1;
    if (WordsIndexed()) return acrossWordAt_[static_cast<size_t>(row) * columns + column];
    int found = -1;
    // The scan runs on after a match, so the last covering word wins, as in Reindex.
    for (int i = 0; i < static_cast<int>(words.size()); ++i) {
        const TWord& w = words[i];
        if (w.across && w.row == row && w.column <= column &&
            column < int(w.column) + int(w.length))
            found = i;
    }
    return found;
}

int TPuzzleContent::DownWordAt(int column, int row) const {
    if (!IsInside(column, row) || !IsLetterCell(column, row)) return -1;
    if (WordsIndexed()) return downWordAt_[static_cast<size_t>(row) * columns + column];
    int found = -1;
    for (int i = 0; i < static_cast<int>(words.size()); ++i) {
        const TWord& w = words[i];
        if (!w.across && w.column == column && w.row <= row && row < int(w.row) + int(w.length))
            found = i;
    }
    return found;
}

bool TPuzzle::IsSolved() const {
    if (answersLocked) return FillMatchesLockedChecksum();
    const auto& answer = solution.Cells();
    const auto& typed = entries.Cells();
    // Blocks are skipped, and an empty cell differs from its answer. Both grids are read at the
    // same index, so they must be of equal size.
    for (size_t i = 0; i < answer.size(); ++i)
        if (answer[i] != kSpace && typed[i] != answer[i]) return false;
    return true;
}

uint16_t AnswerChecksum(const std::vector<uint8_t>& bytes, uint16_t seed) {
    uint16_t sum = seed;
    for (uint8_t b : bytes) {
        // The rotation makes the order of bytes count: from seed 0, the bytes 1, 2 give 0x8002,
        // but 2, 1 give 2.
        sum = uint16_t((sum >> 1) | ((sum & 1) << 15));
        sum = uint16_t(sum + b);
    }
    return sum;
}

bool TPuzzle::FillMatchesLockedChecksum() const {
    if (!lockedAnswersChecksum) return false;
    std::vector<uint8_t> fill;
    fill.reserve(solution.Cells().size());
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            if (!IsLetterCell(column, row)) continue;
            const char16_t typed = entries[row][column];
            // The checksum is of single bytes; an empty cell or a wider character cannot match.
            if (typed == kSpace || typed > 0xFF) return false;
            fill.push_back(uint8_t(typed));
        }
    }
    return AnswerChecksum(fill, 0) == *lockedAnswersChecksum;
}

bool TPuzzleContent::EdgesIndexed() const {
    return edgeIndex_.size() == static_cast<size_t>(rows) * columns &&
           indexedEdges_ == dottedLeftEdges.size() + dottedTopEdges.size();
}

bool TPuzzleContent::WordsIndexed() const {
    // Reindex sizes both word tables together, so checking one is enough.
    return acrossWordAt_.size() == static_cast<size_t>(rows) * columns &&
           indexedWords_ == words.size();
}

void TPuzzleContent::Reindex() {
    const size_t cells = static_cast<size_t>(rows) * columns;
    indexedEdges_ = dottedLeftEdges.size() + dottedTopEdges.size();
    indexedWords_ = words.size();
    edgeIndex_.assign(cells, 0);
    auto mark = [&](const std::vector<TCell>& edges, uint8_t bit) {
        // Edges outside the grid have no slot and are left out; the queries look for those in the
        // lists.
        for (const TCell& cell : edges)
            if (cell.column < columns && cell.row < rows)
                edgeIndex_[static_cast<size_t>(cell.row) * columns + cell.column] |= bit;
    };
    mark(dottedLeftEdges, kDottedLeftBit);
    mark(dottedTopEdges, kDottedTopBit);

    // Later words overwrite earlier ones: the last word in the file that covers a cell wins.
    acrossWordAt_.assign(cells, -1);
    downWordAt_.assign(cells, -1);
    for (int i = 0; i < static_cast<int>(words.size()); ++i) {
        const TWord& w = words[i];
        if (w.across) {
            if (w.row >= rows) continue;
            // Clipped to the grid: a word at column 12 of length 5 in 15 columns fills 12 to 14.
            const int end = std::min(int(w.column) + int(w.length), int(columns));
            for (int c = w.column; c < end; ++c)
                acrossWordAt_[static_cast<size_t>(w.row) * columns + c] = i;
        } else {
            if (w.column >= columns) continue;
            const int end = std::min(int(w.row) + int(w.length), int(rows));
            for (int r = w.row; r < end; ++r)
                downWordAt_[static_cast<size_t>(r) * columns + w.column] = i;
        }
    }
}

bool TPuzzleContent::HasDottedLeftEdge(int column, int row) const {
    if (IsInside(column, row) && EdgesIndexed())
        return edgeIndex_[static_cast<size_t>(row) * columns + column] & kDottedLeftBit;
    return ListsCell(dottedLeftEdges, column, row);
}

bool TPuzzleContent::HasDottedTopEdge(int column, int row) const {
    if (IsInside(column, row) && EdgesIndexed())
        return edgeIndex_[static_cast<size_t>(row) * columns + column] & kDottedTopBit;
    return ListsCell(dottedTopEdges, column, row);
}

}  // namespace plenwick
