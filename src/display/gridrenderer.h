#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>

#include "model/puzzle.h"

namespace plenwick {

// Pen, brush and font colour of the grid bitmap. They outlive a pass: whatever one pass leaves
// is what the next one starts with (the outline and cell edges take the pen colour left by the
// previous pass's cursor).
struct TCanvasState {
    QColor pen = Qt::black;
    QColor brush = Qt::white;
    QColor font = Qt::black;
};

// Drawing conventions of the grid bitmap, shared by everything that paints into it:
// - A rectangle (l, t, r, b) fills x = l..r-1, y = t..b-1 with the brush and draws its one-pixel
//   outline with the pen on x = l, x = r-1, y = t and y = b-1.
// - A line never includes its end point.
// - A dotted line alternates single pixels, starting with a pen pixel on its start point; the
//   gaps are painted in the brush colour, so a dotted line drawn over a solid one interrupts it.
// - A character drawn at (x, y) first fills its cell box (advance x font height) with the brush.
class TGridRenderer {
  public:
    // Paints every cell of `p` into `bmp`, which is (my*20+2) x (mx*20+1) pixels. The window's
    // size decides where the outline of the first step falls.
    void DrawGrid(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight);

    const TCanvasState& State() const { return state_; }

    // The grid bitmap's size for `p`: as wide as the window, one pixel less high than the
    // window before the clue panel grows it.
    static QSize BitmapSize(const TPuzzle& p) { return {p.my * 20 + 2, p.mx * 20 + 1}; }

    // The letters' face: "Tahoma" at 11 pixels (8 points at 96 dpi), left to fontconfig to
    // substitute, without antialiasing and with full hinting so that a letter has the same pixels
    // on every machine that resolves the face to the same font file.
    static QFont LetterFont();

    static inline const QColor kWhite{0xFF, 0xFF, 0xFF};
    static inline const QColor kBlack{0x00, 0x00, 0x00};
    static inline const QColor kNavy{0x00, 0x00, 0x80};
    static inline const QColor kYellow{0xFF, 0xFF, 0x00};
    static inline const QColor kRed{0xFF, 0x00, 0x00};
    static inline const QColor kBlue{0x00, 0x00, 0xFF};

  private:
    TCanvasState state_;
};

}  // namespace plenwick
