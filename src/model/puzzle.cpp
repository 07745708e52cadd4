/*
 * Answers which clues belong to the cursor's cell, where separators lie and whether the grid is
 * solved. Reindex turns the lists into per-cell tables, and the queries use a table only while the
 * recorded list sizes still match, otherwise scanning the lists. An element edited in place keeps
 * the sizes equal, so only a new Reindex makes that change visible.
 */
#include "model/puzzle.h"

#include <algorithm>

namespace plenwick {

namespace {
constexpr uint8_t kDotHBit = 1;
constexpr uint8_t kDotVBit = 2;

bool ScanDots(const std::vector<TPlace>& dots, int column, int row) {
    for (const TPlace& p : dots)
        if (p.x == column && p.y == row) return true;
    return false;
}
}  // namespace

QString TPuzzle::GetDescriptionH() const {
    // The bounds test must come first, because IsLetterCell indexes the grid unchecked.
    if (!IsInside(posX, posY) || !IsLetterCell(posX, posY)) return {};
    int found = -1;
    if (WordsIndexed()) {
        found = wordH_[static_cast<size_t>(posY) * my + posX];
    } else {
        // The scan runs on after a match so that the last covering word wins, as in the index.
        for (int i = 0; i < static_cast<int>(words.size()); ++i) {
            const TWordData& w = words[i];
            if (w.h && w.x == posY && w.y <= posX && posX < int(w.y) + int(w.length)) found = i;
        }
    }
    return found >= 0 && found < Desc.size() ? Desc[found] : QString();
}

QString TPuzzle::GetDescriptionV() const {
    if (!IsInside(posX, posY) || !IsLetterCell(posX, posY)) return {};
    int found = -1;
    if (WordsIndexed()) {
        found = wordV_[static_cast<size_t>(posY) * my + posX];
    } else {
        for (int i = 0; i < static_cast<int>(words.size()); ++i) {
            const TWordData& w = words[i];
            if (!w.h && w.y == posX && w.x <= posY && posY < int(w.x) + int(w.length)) found = i;
        }
    }
    return found >= 0 && found < Desc.size() ? Desc[found] : QString();
}

bool TPuzzle::IsSolved() const {
    const auto& m = mat.Cells();
    const auto& r = res.Cells();
    // Block cells are skipped; res must hold at least as many cells as mat.
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i] != kSpace && r[i] != m[i]) return false;
    return true;
}

bool TPuzzle::DotsIndexed() const {
    // Only the sum is compared, so moving an entry from dotH to dotV goes unnoticed until Reindex
    // runs.
    return dotIndex_.size() == static_cast<size_t>(mx) * my &&
           indexedDots_ == dotH.size() + dotV.size();
}

bool TPuzzle::WordsIndexed() const {
    return wordH_.size() == static_cast<size_t>(mx) * my && indexedWords_ == words.size();
}

void TPuzzle::Reindex() {
    const size_t cells = static_cast<size_t>(mx) * my;
    indexedDots_ = dotH.size() + dotV.size();
    indexedWords_ = words.size();
    dotIndex_.assign(cells, 0);
    auto mark = [&](const std::vector<TPlace>& dots, uint8_t bit) {
        // Without the column test, a dot at column my would mark the first cell of the next row.
        for (const TPlace& p : dots)
            if (p.x < my && p.y < mx) dotIndex_[static_cast<size_t>(p.y) * my + p.x] |= bit;
    };
    mark(dotH, kDotHBit);
    mark(dotV, kDotVBit);

    // Later words overwrite earlier ones: the last word in the file that covers a cell wins.
    wordH_.assign(cells, -1);
    wordV_.assign(cells, -1);
    for (int i = 0; i < static_cast<int>(words.size()); ++i) {
        const TWordData& w = words[i];
        if (w.h) {
            if (w.x >= mx) continue;
            // Clips a word at the grid's edge: with y 12, length 5 and 15 columns, end is 15 and
            // columns 12 to 14 are marked.
            const int end = std::min(int(w.y) + int(w.length), int(my));
            for (int c = w.y; c < end; ++c) wordH_[static_cast<size_t>(w.x) * my + c] = i;
        } else {
            if (w.y >= my) continue;
            const int end = std::min(int(w.x) + int(w.length), int(mx));
            for (int r = w.x; r < end; ++r) wordV_[static_cast<size_t>(r) * my + w.y] = i;
        }
    }
}

bool TPuzzle::IsDotH(int column, int row) const {
    // Places outside the grid have no index cell, so they are looked up in the list itself.
    if (IsInside(column, row) && DotsIndexed())
        return dotIndex_[static_cast<size_t>(row) * my + column] & kDotHBit;
    return ScanDots(dotH, column, row);
}

bool TPuzzle::IsDotV(int column, int row) const {
    if (IsInside(column, row) && DotsIndexed())
        return dotIndex_[static_cast<size_t>(row) * my + column] & kDotVBit;
    return ScanDots(dotV, column, row);
}

}  // namespace plenwick
