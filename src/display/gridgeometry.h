#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <cmath>

#include "core/puzzle.h"

namespace plenwick {

// Where things lie in the grid bitmap. Cell (column, row) is a square of kCellSize pixels with
// its corner at (column * kCellSize, row * kCellSize); the offsets below are taken from that
// corner. The bitmap's first pixel row and column are never drawn.
inline constexpr int kCellSize = 20;

// A cell's top edge runs along its first pixel row below the corner and its left edge down its
// first pixel column; the next cells' edges close it on the right and at the bottom.
inline constexpr int kEdgeOffset = 1;

// The interior, everything between the cell's own edges and the next ones: the outline and the
// edges never touch it, and the cursor's rectangle covers exactly it.
inline constexpr int kInteriorOffset = 2;
inline constexpr int kInteriorSize = 19;

// A block cell's square, one pixel in from the interior on every side.
inline constexpr int kBlockOffset = 3;
inline constexpr int kBlockSize = 17;

// The square a letter is centred in. A letter's box may be wider or taller than it, and may
// then reach over the edges into the neighbouring cells.
inline constexpr int kLetterOffset = 3;
inline constexpr int kLetterSquare = 18;

// Where a letter's box (its advance by the font's height) begins, relative to the cell's corner:
// centred in the letter square. The division truncates toward zero, for boxes larger than the
// square too.
inline QPoint LetterBoxCorner(int width, int height) {
    return {kLetterOffset + (kLetterSquare - width) / 2,
            kLetterOffset + (kLetterSquare - height) / 2};
}

inline QRect CellInterior(int column, int row) {
    return {column * kCellSize + kInteriorOffset, row * kCellSize + kInteriorOffset, kInteriorSize,
            kInteriorSize};
}

// The cell under a pixel coordinate of the grid area, along either axis. The division truncates
// toward zero, so the few pixels left of or above the first cell's edge count as that cell.
constexpr int CellAtPixel(int pixel) {
    return (pixel - kEdgeOffset) / kCellSize;
}

// The grid bitmap: its last pixel column is the grid's right edge. Its last pixel row is the one
// above the grid's bottom edge; the clue panel's separator line is drawn there instead.
inline QSize GridBitmapSize(int columns, int rows) {
    return {columns * kCellSize + 2, rows * kCellSize + 1};
}
inline QSize GridBitmapSize(const TPuzzle& p) {
    return GridBitmapSize(p.columns, p.rows);
}

// The grid at a device pixel ratio, in device pixels. Every length of the geometry above is
// scaled and rounded once, so that every cell is drawn alike and lines stay sharp: at ratio 1.5
// a cell is 30 pixels with 2-pixel lines, not 20 pixels stretched unevenly. At ratio 1 it is
// exactly the geometry above.
struct TGridScale {
    double ratio = 1;
    int cell = kCellSize;
    int line = 1;  // the width of edges and outlines
    int edge = kEdgeOffset;
    int letterOffset = kLetterOffset;
    int letterSquare = kLetterSquare;
    int letterPixels = 11;  // the letters' font size

    static TGridScale ForRatio(double ratio) {
        if (!(ratio > 0) || ratio > 16) ratio = 1;
        const auto scaled = [ratio](int length) {
            return std::max(1, int(std::lround(length * ratio)));
        };
        TGridScale s;
        s.ratio = ratio;
        s.cell = scaled(kCellSize);
        s.line = scaled(1);
        s.edge = scaled(kEdgeOffset);
        s.letterOffset = scaled(kLetterOffset);
        s.letterSquare = scaled(kLetterSquare);
        s.letterPixels = scaled(11);
        return s;
    }
    bool IsUnscaled() const { return cell == kCellSize && line == 1 && edge == kEdgeOffset; }

    // Everything between a cell's own edges and the next ones.
    QRect Interior(int column, int row) const {
        return {column * cell + edge + line, row * cell + edge + line, cell - line, cell - line};
    }
    // A block cell's square, one line in from the interior on every side.
    QRect Block(int column, int row) const {
        return Interior(column, row).adjusted(line, line, -line, -line);
    }
    // As GridBitmapSize: through the last column's right edge, and down to the bottom edge,
    // which the clue panel's separator line draws.
    QSize GridSize(int columns, int rows) const {
        return {columns * cell + edge + line, rows * cell + edge};
    }
    // The cell under a device pixel, truncating toward zero as CellAtPixel does.
    int CellAt(int pixel) const { return (pixel - edge) / cell; }

    bool operator==(const TGridScale&) const = default;
};

constexpr int FloorDivide(int a, int b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Calls `paint(base, piece)` for each part of `inGrid` between the seams of a ring of `ring`
// pixels, in which the grid's pixel (x, y) lies at (x mod width, y mod height): `piece` in the
// ring's pixels, `base` the grid pixel that the ring's corner stands for there.
template <class TPaint>
void ForEachRingPiece(const QRect& inGrid, QSize ring, TPaint paint) {
    if (inGrid.isEmpty() || ring.isEmpty()) return;
    const int w = ring.width();
    const int h = ring.height();
    for (int ty = FloorDivide(inGrid.top(), h); ty <= FloorDivide(inGrid.bottom(), h); ++ty)
        for (int tx = FloorDivide(inGrid.left(), w); tx <= FloorDivide(inGrid.right(), w); ++tx) {
            const QPoint base(tx * w, ty * h);
            const QRect piece = inGrid & QRect(base, ring);
            if (!piece.isEmpty()) paint(base, piece.translated(-base));
        }
}

// The columns and rows of a puzzle that can be drawn.
struct TExtent {
    int columns = 0;
    int rows = 0;

    bool Contains(int column, int row) const {
        return column >= 0 && row >= 0 && column < columns && row < rows;
    }
    bool operator==(const TExtent&) const = default;
};

// A puzzle whose arrays disagree with its size is drawn only as far as all of them reach.
inline TExtent DrawableExtent(const TPuzzle& p) {
    return {std::min({int(p.columns), p.solution.Columns(), p.entries.Columns()}),
            std::min({int(p.rows), p.solution.Rows(), p.entries.Rows()})};
}

}  // namespace plenwick
