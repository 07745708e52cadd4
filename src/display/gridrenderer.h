#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <memory>
#include <vector>

#include "core/puzzle.h"
#include "display/gridgeometry.h"
#include "display/gridreference.h"
#include "display/gridstyle.h"

namespace plenwick {

class TCellMarkShapes;
class TCellTiles;

// Draws the grid, or any part of it, at any device pixel ratio, into 32-bit pixels. Every pass
// goes the same way: each pixel row is written once, left to right, from the cells' edges and
// from a tile of each cell's interior (TCellTiles: drawn once for each character, colours and
// scale, then copied); then the numbers and rings. Only what changed since this renderer's last
// pass over the same image is painted again.
//
// A cell's look comes from the puzzle and from its background: white unless SetBackground gave
// it another colour, yellow under the cursor.
//
// A whole grid at ratio 1 gives exactly the pixels of DrawGridReference, which draws the same
// painting order through QPainter. Where a letter reaches past its cell, or the bitmap is of
// another format or size, the order of overlapping steps decides the pixels, and the pass is the
// reference's own. A view keeps each letter inside its cell.
class TGridRenderer {
  public:
    // Paints every cell of `p` into `bmp`, which is GridBitmapSize(p). The window's size decides
    // where the grid's outline falls.
    void DrawGrid(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight);

    // Leaves `bmp` and the canvas state exactly as DrawGrid would, but when this renderer made
    // the bitmap's last pass and only a few cells changed since (entries, the cursor, their
    // backgrounds), only those cells are painted again. Returns the part that may have changed.
    QRegion Redraw(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight);

    // Paints only `cells` (column, row) as DrawGrid would paint them now. The caller promises
    // that nothing else changed since this renderer's last pass over `bmp`, the cells under
    // the old and the new cursor included. Returns false, having drawn nothing, when the
    // result could differ from a full pass: another pen than the last pass used, a bitmap
    // drawn by someone else, a letter wider than its cell. `changed` receives the painted area.
    bool DrawCells(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight,
                   const std::vector<QPoint>& cells, QRegion* changed = nullptr);

    // Paints the part of the grid that a view at `scale` shows, its corner on the device pixel
    // `origin` of the whole grid. The view's pixels are kept in `view` as a ring: the grid's
    // device pixel (x, y) lies at (x mod width, y mod height), so that a view that moves keeps
    // every pixel it still shows where it is. Only what changed since this renderer's last pass
    // over `view` is painted again, as Redraw does, and the pixels a moved view did not show
    // before. Returns what was painted afresh, in the view's pixels ((0, 0) at `origin`).
    QRegion DrawView(QImage& view, const TPuzzle& p, QPoint origin, const TGridScale& scale);

    // From the next pass on, `cells` (column, row) show `background` behind their letters, the
    // cursor cell excepted; white is every cell's own. Only those cells are painted again.
    void SetBackground(const std::vector<QPoint>& cells, const QColor& background);

    const TCanvasState& State() const { return state_; }

    // Passes made so far, full or cell by cell; each Redraw or DrawCells that succeeds stands
    // for one full pass.
    long Passes() const { return passes_; }

    // A white-filled RGB32 bitmap for the grid. A large one is asked of the system in huge
    // pages where it has them: touching 100 MB four kilobytes at a time costs more than
    // drawing a grid into it.
    static QImage NewBitmap(QSize size);

  private:
    // Where a pass paints: a whole grid's bitmap, or a view's ring.
    struct TTarget {
        QImage& image;
        QPoint origin;  // the grid's device pixel at the image's corner
        TGridScale scale;
        bool whole = false;  // the bitmap of the whole grid, with the window around it
        int windowWidth = 0;
        int windowHeight = 0;
    };

    // What the image shows after this renderer's last pass over it: enough to tell which cells
    // a new pass would paint differently.
    struct TDrawn {
        bool valid = false;
        qint64 key = 0;  // the image's cache key right after the pass
        QColor pen;      // the pen the edges and block outlines were drawn with
        TGridScale scale;
        bool whole = false;
        int windowWidth = 0;
        QPoint origin;
        TExtent extent;
        bool markEntries = false;
        int columns = 0;        // the puzzle's, by which numbers and rings are kept
        int cursorColumn = -1;  // the highlighted cell, -1 when none was
        int cursorRow = -1;
        TCellGrid solution;
        TCellGrid entries;
        std::vector<TCell> dottedLeftEdges;
        std::vector<TCell> dottedTopEdges;
        std::vector<uint16_t> cellNumbers;
        std::vector<uint8_t> circledCells;
    };

    // The one pass: everything when `afresh`, otherwise only what changed, or only the cells
    // `given`.
    QRegion Pass(const TTarget& t, const TPuzzle& p, bool afresh,
                 const std::vector<QPoint>* given = nullptr);
    // Whether the target shows what the last pass painted there, at most moved, with only
    // entries, the cursor and backgrounds changed since. A view compares only the cells it
    // shows: what it does not show, it paints afresh when it comes to show it.
    bool SameScene(const TTarget& t, const TPuzzle& p) const;
    // The cells to paint again after SameScene: both cursors, and changed entries (of a view,
    // those it shows) and backgrounds; more than `limit` of them when a whole pass costs less.
    std::vector<QPoint> ChangedCells(const TTarget& t, const TPuzzle& p, size_t limit) const;
    void Remember(const TTarget& t, const TPuzzle& p, const std::vector<QPoint>* cells);
    QRgb Background(int column, int row) const;
    // The backgrounds for the plain pass; none while every cell is white.
    TCellBackground Backgrounds() const;
    void FinishState(const TPuzzle& p, TExtent extent);

    TCanvasState state_;
    long passes_ = 0;
    TDrawn drawn_;
    std::vector<QRgb> backgrounds_;  // by cell, row by row; empty while every cell is white
    // The cells SetBackground changed since the last pass: a pass that paints only what changed
    // looks at these alone, rather than comparing every cell's background with the last pass's.
    std::vector<QPoint> backgroundChanges_;
    // The same fonts everywhere, so copies may share them.
    std::shared_ptr<TCellTiles> tiles_;
    std::shared_ptr<TCellMarkShapes> shapes_;
};

// The view as the screen shows it, from a ring that DrawView paints (32-bit pixels).
QImage ViewFromRing(const QImage& ring, QPoint origin);

}  // namespace plenwick
