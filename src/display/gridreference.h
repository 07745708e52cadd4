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

// The part of the grid that a view at `scale` shows, its corner on the device pixel `origin` of
// the whole grid, drawn the plain way: white around the grid, the cell edges in `pen` (dotted in
// pieces as long as a line is wide), then each cell's interior (a block's square outlined in
// `pen`, or its entry centred in the scaled letter square and kept inside the interior), the
// cursor, and the numbers and rings. As DrawGridReference, it is the yardstick for
// TGridRenderer::DrawView at ratios other than 1, the zoomed grid among them.
void DrawGridReferenceView(QImage& view, const TPuzzle& p, QPoint origin, const TGridScale& scale,
                           const QColor& pen);

}  // namespace plenwick
