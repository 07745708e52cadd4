#pragma once

// A puzzle as the readers of formats other than QXV leave it: numbered cells, numbered clues,
// rings, details. Built in memory, so that the window can be tested without those readers.

#include <QString>
#include <QStringList>
#include <vector>

#include "core/puzzle.h"

namespace plenwick::testing {

// `rows` of the solution, '#' for a block cell; `circled` lists the ringed cells. Cells are
// numbered as crosswords number them: row by row, every cell that starts a word across or down
// (two letters or more) takes the next number. The words follow in number order, across before
// down, with the clues "Across N" and "Down N" and their numbers.
inline TPuzzle MarkedPuzzle(const std::vector<QString>& rows,
                            const std::vector<TCell>& circled = {},
                            TPuzzleFormat format = TPuzzleFormat::AcrossLite) {
    TPuzzle p;
    p.format = format;
    p.rows = uint8_t(rows.size());
    p.columns = uint8_t(rows.front().size());
    p.solution.Resize(p.rows, p.columns, kSpace);
    p.entries.Resize(p.rows, p.columns, kSpace);
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c)
            p.solution[r][c] = rows[r][c] == u'#' ? kSpace : rows[r][c].unicode();
    const auto letter = [&p](int c, int r) { return p.IsInside(c, r) && p.IsLetterCell(c, r); };
    p.cellNumbers.assign(size_t(p.rows) * p.columns, 0);
    int number = 0;
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c) {
            if (!letter(c, r)) continue;
            int across = 0, down = 0;
            if (!letter(c - 1, r))
                while (letter(c + across, r)) ++across;
            if (!letter(c, r - 1))
                while (letter(c, r + down)) ++down;
            if (across < 2 && down < 2) continue;
            p.cellNumbers[size_t(r) * p.columns + c] = uint16_t(++number);
            for (const bool isAcross : {true, false}) {
                const int length = isAcross ? across : down;
                if (length < 2) continue;
                p.words.push_back({isAcross, uint8_t(r), uint8_t(c), uint8_t(length)});
                p.clues << (isAcross ? QStringLiteral("Across %1") : QStringLiteral("Down %1"))
                               .arg(number);
                p.clueNumbers.push_back(number);
            }
        }
    if (!circled.empty()) {
        p.circledCells.assign(size_t(p.rows) * p.columns, 0);
        for (const TCell& cell : circled)
            p.circledCells[size_t(cell.row) * p.columns + cell.column] = 1;
    }
    p.title = QStringLiteral("Ringed Letters");
    p.author = QStringLiteral("Ada Setter");
    p.copyright = QStringLiteral("\u00A9 2026 Quarnel");
    p.notes = QStringLiteral("The ringed letters spell a bird.");
    p.puzzlePath = QStringLiteral("/puzzles/ringed.puz");
    p.Reindex();
    return p;
}

}  // namespace plenwick::testing
