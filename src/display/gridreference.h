#pragma once

#include <QImage>
#include <functional>

#include "core/puzzle.h"
#include "display/gridgeometry.h"
#include "display/gridstyle.h"

namespace plenwick {

// The grid drawn the plain way, every step through QPainter in the painting order written out
// at its definition. Slow on large grids; it stays as the yardstick that TGridRenderer's pixels
// and canvas state are checked against.
//
// `background`, when given, is the colour behind the letter of each letter cell (column, row)
// other than the cursor's, as TGridRenderer::SetBackground gives it; white where not given.
using TCellBackground = std::function<QRgb(int column, int row)>;
void DrawGridReference(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight,
                       TCanvasState& state, const TCellBackground& background = {});

}  // namespace plenwick
