#pragma once

#include <QColor>
#include <QImage>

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

class TGridRenderer {
public:
    // Paints every cell of `p` into `bmp`, which is (my*20+2) x (mx*20+1) pixels. The window's
    // size decides where the outline of the first step falls.
    void DrawGrid(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight);

    const TCanvasState& State() const { return state_; }

private:
    TCanvasState state_;
};

}  // namespace plenwick
