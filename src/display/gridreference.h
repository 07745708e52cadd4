#pragma once

#include <QImage>

#include "core/puzzle.h"
#include "display/gridgeometry.h"
#include "display/gridstyle.h"

namespace plenwick {

// The grid drawn the plain way, every step through QPainter in the painting order written out
// at its definition. Slow on large grids; it stays as the yardstick that TGridRenderer's pixels
// and canvas state are checked against.
void DrawGridReference(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight,
                       TCanvasState& state);

}  // namespace plenwick
