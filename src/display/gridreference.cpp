#include "display/gridreference.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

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

    // Centres one character in the 18-pixel square whose top-left corner is (x, y).
    void CentredLetter(int x, int y, char16_t ch) {
        const QString text(QChar{ch});
        const int w = fm_.horizontalAdvance(text);
        const int h = fm_.height();
        // C++ division truncates toward zero, as the centring rule asks for wide glyphs too.
        const int left = x + (18 - w) / 2;
        const int top = y + (18 - h) / 2;
        g_.fillRect(left, top, w, h, state_.brush);
        g_.setPen(state_.font);
        g_.drawText(left, top + fm_.ascent(), text);
    }

  private:
    QPainter g_;
    TCanvasState& state_;
    QFontMetrics fm_;
};

}  // namespace

void DrawGridReference(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight,
                       TCanvasState& state) {
    if (bmp.isNull()) return;
    const TExtent extent = DrawableExtent(p);
    const int columns = extent.columns;
    const int rows = extent.rows;

    TCanvas canvas(bmp, state, LetterFont());

    state.brush = kWhite;
    canvas.Rectangle(1, 1, windowWidth, windowHeight);

    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const int x = c * kCellSize + 1;
            const int y = r * kCellSize + 1;
            canvas.HorizontalLine(x, x + kCellSize, y, p.HasDottedTopEdge(c, r));
            canvas.VerticalLine(x, y, y + kCellSize, p.HasDottedLeftEdge(c, r));
        }
    }

    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const int x = c * kCellSize;
            const int y = r * kCellSize;
            if (!p.IsLetterCell(c, r)) {
                state.brush = kNavy;
                canvas.Rectangle(x + 3, y + 3, x + 20, y + 20);
                state.brush = kWhite;
            } else {
                state.font = MarkColour(p.markEntries, p.entries[r][c], p.solution[r][c]);
                canvas.CentredLetter(x + 3, y + 3, p.entries[r][c]);
            }
        }
    }

    // A cursor left outside the grid (a puzzle without letter cells keeps the old one) has no
    // cell to highlight.
    const int cx = p.cursor.column;
    const int cy = p.cursor.row;
    if (cx >= columns || cy >= rows) return;
    const int x = cx * kCellSize;
    const int y = cy * kCellSize;
    state.brush = kYellow;
    state.pen = kNavy;
    canvas.Rectangle(x + 2, y + 2, x + 21, y + 21);
    state.font = kBlack;
    const char16_t entry = p.entries[cy][cx];
    const char16_t solution = p.solution[cy][cx];
    if (solution == kSpace && entry == kSpace) {
        state.brush = kRed;
        canvas.Rectangle(x + 2, y + 2, x + 21, y + 21);
        state.brush = kWhite;
        return;
    }
    if (p.markEntries) state.font = MarkColour(true, entry, solution);
    canvas.CentredLetter(x + 3, y + 3, entry);
}

}  // namespace plenwick
