#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/puzzle.h"
#include "display/gridgeometry.h"
#include "display/gridrenderer.h"

namespace plenwick {

// The grid area: shows the grid, or the part of it that fits, and reports presses on it.
//
// It keeps only the pixels it shows. A grid that fits at device pixel ratio 1 is kept whole, as
// one bitmap that the renderer paints cell by cell; any other view keeps an image of its own
// size in device pixels, drawn at the screen's ratio, and moves over the grid: the mouse wheel
// pans it (Shift or a sideways wheel across), and FollowCursor brings the cursor back.
class TGridView : public QWidget {
    Q_OBJECT
  public:
    // Calls `onPressed` with the pixel a mouse button of any kind went down on.
    TGridView(const TPuzzle& puzzle, std::function<void(QPoint)> onPressed, QWidget* parent);

    // The size of the whole grid in this widget's pixels, at its screen's ratio.
    QSize GridSize() const;
    // Shows a view of `size` pixels, at most GridSize(); with `afresh`, on a new image even when
    // the size stays. The next Draw paints all of it.
    void SetViewSize(QSize size, bool afresh);

    // Draws what changed since the last Draw without asking for a repaint; Repaint() asks for
    // it. The window's size decides where the outline of a whole grid falls.
    void Draw(int windowWidth, int windowHeight);
    void Repaint();

    // Moves the view, when it does not show the whole grid, so that the cursor cell lies inside
    // it with a margin of cells; true when it moved.
    bool FollowCursor();
    bool ShowsCursor() const;

    // The cell (column, row) under a pixel of this widget; outside the grid when none is.
    QPoint CellAt(QPoint pixel) const;
    // Where a cell lies in this widget's pixels, from its left and top edges through the next
    // cells'; outside the widget when the view does not show it.
    QRect CellRect(int column, int row) const;

    const TPuzzle& Puzzle() const { return puzzle_; }

    bool ShowsWholeGrid() const { return whole_; }
    // Where the view lies over the grid, in device pixels of the whole grid.
    QPoint Origin() const { return origin_; }
    const TGridScale& Scale() const { return scale_; }
    const QImage& Image() const { return image_; }
    const TGridRenderer& Renderer() const { return renderer_; }
    // From the next Draw on, `cells` show `background` behind their letters (see
    // TGridRenderer::SetBackground).
    void SetBackground(const std::vector<QPoint>& cells, const QColor& background) {
        renderer_.SetBackground(cells, background);
    }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    QSize DeviceGridSize() const;
    QRect DeviceCell(int column, int row) const;  // device pixels of the whole grid
    QRect CursorCell() const;
    // Keeps the view over the grid.
    void MoveTo(QPoint origin);
    // Makes the next Repaint move what the widget shows by the image's move.
    void ShiftShown(QPoint devicePixels);
    bool WhollyDirty() const;
    QRect ToWidget(const QRect& devicePixels) const;

    const TPuzzle& puzzle_;
    std::function<void(QPoint)> onPressed_;
    QImage image_;
    TGridRenderer renderer_;
    TGridScale scale_;
    QPoint origin_;
    QPoint drawnOrigin_;  // where the image's pixels lie
    bool whole_ = true;
    QRegion dirty_;  // drawn into the image but not yet repainted, widget pixels
    QPoint shift_;   // how far the next Repaint moves the pixels shown, widget pixels
    int windowWidth_ = 0;
    int windowHeight_ = 0;
};

}  // namespace plenwick
