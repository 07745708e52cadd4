#include "display/gridreference.h"

#include <QFontMetrics>
#include <QPainter>

#include "display/cellmarks.h"

namespace plenwick {

using namespace gridcolour;

namespace {

// One pass over the bitmap: the painter and the canvas colours it draws with.
class TCanvas {
  public:
    TCanvas(QImage& bmp, TCanvasState& state, const QFont& font)
        : g_(&bmp), state_(state), fm_(font, &bmp) {
        g_.setFont(font);
    }

    void Rectangle(int l, int t, int r, int b) {
        if (r <= l || b <= t) return;
        g_.fillRect(l, t, r - l, b - t, state_.brush);
        g_.fillRect(l, t, r - l, 1, state_.pen);
        g_.fillRect(l, b - 1, r - l, 1, state_.pen);
        g_.fillRect(l, t, 1, b - t, state_.pen);
        g_.fillRect(r - 1, t, 1, b - t, state_.pen);
    }
    void Rectangle(const QRect& area) {
        Rectangle(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
    }

    /* x0 <= x1; the pixel at x1 is not drawn */
    void HorizontalLine(int x0, int x1, int y, bool dotted) {
        if (!dotted) {
            g_.fillRect(x0, y, x1 - x0, 1, state_.pen);
            return;
        }
        g_.fillRect(x0, y, x1 - x0, 1, state_.brush);
        for (int x = x0; x < x1; x += 2) g_.fillRect(x, y, 1, 1, state_.pen);
    }

    /* y0 <= y1; the pixel at y1 is not drawn */
    void VerticalLine(int x, int y0, int y1, bool dotted) {
        if (!dotted) {
            g_.fillRect(x, y0, 1, y1 - y0, state_.pen);
            return;
        }
        g_.fillRect(x, y0, 1, y1 - y0, state_.brush);
        for (int y = y0; y < y1; y += 2) g_.fillRect(x, y, 1, 1, state_.pen);
    }

    // One character centred in the letter square of the cell whose corner is (x, y), on its box
    // in the brush colour.
    void CentredLetter(int x, int y, char16_t ch) {
        const QString text(QChar{ch});
        const int w = fm_.horizontalAdvance(text);
        const int h = fm_.height();
        const QPoint box = QPoint(x, y) + LetterBoxCorner(w, h);
        g_.fillRect(box.x(), box.y(), w, h, state_.brush);
        g_.setPen(state_.font);
        g_.drawText(box.x(), box.y() + fm_.ascent(), text);
    }

    QPainter& Painter() { return g_; }

  private:
    QPainter g_;
    TCanvasState& state_;
    QFontMetrics fm_;
};

QColor BackgroundOf(const TCellBackground& background, int column, int row) {
    return background ? QColor::fromRgb(background(column, row)) : kWhite;
}

// Step 2: the edges of each cell, its top edge first.
void PaintCellEdges(TCanvas& canvas, const TPuzzle& p, TExtent extent) {
    for (int c = 0; c < extent.columns; ++c) {
        for (int r = 0; r < extent.rows; ++r) {
            const int x = c * kCellSize + kEdgeOffset;
            const int y = r * kCellSize + kEdgeOffset;
            canvas.HorizontalLine(x, x + kCellSize, y, p.HasDottedTopEdge(c, r));
            canvas.VerticalLine(x, y, y + kCellSize, p.HasDottedLeftEdge(c, r));
        }
    }
}

// Step 3: a block cell's square or a letter cell's entry.
void PaintBlocksAndLetters(TCanvas& canvas, TCanvasState& state, const TPuzzle& p, TExtent extent,
                           const TCellBackground& background) {
    for (int c = 0; c < extent.columns; ++c) {
        for (int r = 0; r < extent.rows; ++r) {
            const int x = c * kCellSize;
            const int y = r * kCellSize;
            if (!p.IsLetterCell(c, r)) {
                state.brush = kNavy;
                canvas.Rectangle(x + kBlockOffset, y + kBlockOffset, x + kBlockOffset + kBlockSize,
                                 y + kBlockOffset + kBlockSize);
                state.brush = kWhite;
            } else {
                state.font = MarkColour(p.markEntries, p.entries[r][c], p.solution[r][c]);
                const QColor back = BackgroundOf(background, c, r);
                if (back != kWhite) canvas.Painter().fillRect(CellInterior(c, r), back);
                state.brush = back;
                canvas.CentredLetter(x, y, p.entries[r][c]);
                state.brush = kWhite;
            }
        }
    }
}

// Step 4, for a cursor inside the grid.
void PaintCursor(TCanvas& canvas, TCanvasState& state, const TPuzzle& p) {
    const int cx = p.cursor.column;
    const int cy = p.cursor.row;
    const QRect interior = CellInterior(cx, cy);
    state.brush = kYellow;
    state.pen = kNavy;
    canvas.Rectangle(interior);
    state.font = kBlack;
    const char16_t entry = p.entries[cy][cx];
    const char16_t solution = p.solution[cy][cx];
    if (solution == kSpace && entry == kSpace) {
        state.brush = kRed;
        canvas.Rectangle(interior);
        state.brush = kWhite;
        return;
    }
    if (p.markEntries) state.font = MarkColour(true, entry, solution);
    canvas.CentredLetter(cx * kCellSize, cy * kCellSize, entry);
}

// Step 5: every cell's number and ring.
void PaintMarks(TCanvas& canvas, const TPuzzle& p, TExtent extent,
                const TCellBackground& background) {
    for (int c = 0; c < extent.columns; ++c)
        for (int r = 0; r < extent.rows; ++r)
            PaintCellMarks(canvas.Painter(), p, c, r, CellInterior(c, r),
                           p.cursor == TCell{uint8_t(c), uint8_t(r)}
                               ? kYellow
                               : BackgroundOf(background, c, r));
}

}  // namespace

// The painting order. Where two steps paint the same pixel the later one wins, and the fast
// renderer has to give the same pixels:
//  1. The outline: a rectangle from (1, 1) to the window's width and height, white inside, in
//     the pen the previous pass left. Its left and top edges lie where the first column's and
//     the first row's edges will; a window taller than the bitmap puts its bottom edge off it.
//  2. The cell edges, column by column and down each column: a cell's top edge, then its left
//     edge, each solid or dotted. A dotted edge's gaps are white, so a dotted edge in the first
//     column or row interrupts the outline.
//  3. Blocks and letters, in the same order: a navy square outlined in the pen on a block cell;
//     on a letter cell its entry, on a white box, in its marking colour; a letter cell with
//     another background has its interior filled with it first, and its box in it. A letter wider
//     than its cell covers its neighbours' edges, and cells painted after it may cover it in turn.
//  4. The cursor, when it lies inside the grid: a yellow rectangle outlined in navy over the
//     cell's interior, then the entry in black or in its marking colour. On a block cell without
//     an entry the rectangle is painted again in red, and no letter.
//  5. On a letter cell of a puzzle that has them, the ring and then the number, inside the
//     cell's interior, over the letter and the cursor. They leave the colours of `state` alone.
// The colours each step leaves in `state` are where the next pass starts: once a cursor has
// been painted, the next outline and edges are navy.
void DrawGridReference(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight,
                       TCanvasState& state, const TCellBackground& background) {
    if (bmp.isNull()) return;
    const TExtent extent = DrawableExtent(p);
    TCanvas canvas(bmp, state, LetterFont());

    state.brush = kWhite;
    canvas.Rectangle(kEdgeOffset, kEdgeOffset, windowWidth, windowHeight);
    PaintCellEdges(canvas, p, extent);
    PaintBlocksAndLetters(canvas, state, p, extent, background);
    // A cursor left outside the grid (a puzzle without letter cells keeps the old one) has no
    // cell to highlight.
    if (extent.Contains(p.cursor.column, p.cursor.row)) PaintCursor(canvas, state, p);
    if (HasCellMarks(p)) PaintMarks(canvas, p, extent, background);
}

}  // namespace plenwick
