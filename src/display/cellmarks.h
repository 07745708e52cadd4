#pragma once

#include <QPainter>
#include <QRect>

#include "model/puzzle.h"

namespace plenwick {

// What some puzzles print in their cells beside the letter: a number in the top-left corner and
// a ring. Each step takes the painter and the cell's interior (the square the cursor covers),
// paints only inside it and leaves the painter as it found it.

// Whether any cell may carry a number or a ring. A puzzle without them is drawn exactly as
// before they existed.
bool HasCellMarks(const TPuzzle& p);

// A ring just inside the interior's edges.
void PaintCellRing(QPainter& painter, const QRect& interior);

// The number, small, in the interior's top-left corner; digits that do not fit are cut off at
// the interior's right edge.
void PaintCellNumber(QPainter& painter, const QRect& interior, int number);

// The letter of a numbered cell, lower than elsewhere so that the number above it stays clear,
// in `colour` on `background`, over whatever the interior inside the cursor's outline held.
void PaintLetterBelowNumber(QPainter& painter, const QRect& interior, char16_t letter,
                            const QColor& colour, const QColor& background);

// What the letter cell (column, row) carries, where it has it: its letter lowered below the
// number, its ring, then its number.
void PaintCellMarks(QPainter& painter, const TPuzzle& p, int column, int row,
                    const QRect& interior);

}  // namespace plenwick
