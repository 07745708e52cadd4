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

namespace {

// A band of a cell's edge at a scale, from `from` for `length` device pixels along it and
// `width` across; dotted in pieces of `width` pixels, the first in the pen and the gaps white.
void EdgeBand(QPainter& g, bool across, int from, int at, int length, int width, bool dotted,
              const QColor& pen) {
    const auto piece = [&](int start, int n, const QColor& colour) {
        if (across)
            g.fillRect(start, at, n, width, colour);
        else
            g.fillRect(at, start, width, n, colour);
    };
    if (!dotted) return piece(from, length, pen);
    for (int k = 0; k < length; k += width)
        piece(from + k, std::min(width, length - k), (k / width) % 2 ? kWhite : pen);
}

}  // namespace

void DrawGridReferenceView(QImage& view, const TPuzzle& p, QPoint origin, const TGridScale& s,
                           const QColor& pen) {
    if (view.isNull()) return;
    const TExtent extent = DrawableExtent(p);
    QPainter g(&view);
    // From here on the whole grid's device pixels.
    g.resetTransform();
    g.translate(-origin);
    g.fillRect(QRect(origin, view.size()), kWhite);
    if (extent.columns <= 0 || extent.rows <= 0) return;

    // The edges, a cell's top edge and then its left one; the last column's right edge. The
    // bottom edge is the clue panel's separator line, below the view.
    for (int c = 0; c < extent.columns; ++c)
        for (int r = 0; r < extent.rows; ++r) {
            const int x = c * s.cell + s.edge;
            const int y = r * s.cell + s.edge;
            EdgeBand(g, true, x, y, s.cell, s.line, p.HasDottedTopEdge(c, r), pen);
            EdgeBand(g, false, y, x, s.cell, s.line, p.HasDottedLeftEdge(c, r), pen);
        }
    const int right = extent.columns * s.cell + s.edge;
    g.fillRect(right, s.edge, s.line, extent.rows * s.cell, pen);

    // The interiors, each clipped to itself: a view keeps every letter inside its cell.
    QFont font = LetterFont();
    font.setPixelSize(s.letterPixels);
    const QImage probe(1, 1, QImage::Format_RGB32);
    const QFontMetrics fm(font, &probe);
    g.setFont(font);
    for (int c = 0; c < extent.columns; ++c)
        for (int r = 0; r < extent.rows; ++r) {
            const QRect interior = s.Interior(c, r);
            g.setClipRect(interior);
            const bool cursor = p.cursor == TCell{uint8_t(c), uint8_t(r)};
            const char16_t entry = p.entries[r][c];
            const char16_t solution = p.solution[r][c];
            const auto frame = [&](const QColor& inside) {
                g.fillRect(interior, kNavy);
                g.fillRect(interior.adjusted(s.line, s.line, -s.line, -s.line), inside);
            };
            if (cursor && solution == kSpace && entry == kSpace) {
                frame(kRed);
                continue;
            }
            if (!cursor && solution == kSpace) {
                g.fillRect(interior, kWhite);
                const QRect square = s.Block(c, r);
                g.fillRect(square, pen);
                g.fillRect(square.adjusted(s.line, s.line, -s.line, -s.line), kNavy);
                continue;
            }
            const QColor background = cursor ? kYellow : kWhite;
            if (cursor)
                frame(background);
            else
                g.fillRect(interior, background);
            const QString text(QChar{entry});
            const int w = fm.horizontalAdvance(text);
            const int h = fm.height();
            const QPoint box(c * s.cell + s.letterOffset + (s.letterSquare - w) / 2,
                             r * s.cell + s.letterOffset + (s.letterSquare - h) / 2);
            g.fillRect(box.x(), box.y(), w, h, background);
            g.setPen(MarkColour(p.markEntries, entry, solution));
            g.drawText(box.x(), box.y() + fm.ascent(), text);
        }
    g.setClipping(false);

    // Numbers and rings, laid out in the unscaled grid's pixels and drawn at the scale.
    if (!HasCellMarks(p)) return;
    g.scale(s.ratio, s.ratio);
    for (int c = 0; c < extent.columns; ++c)
        for (int r = 0; r < extent.rows; ++r)
            PaintCellMarks(g, p, c, r, CellInterior(c, r),
                           p.cursor == TCell{uint8_t(c), uint8_t(r)} ? kYellow : kWhite);
}

}  // namespace plenwick
