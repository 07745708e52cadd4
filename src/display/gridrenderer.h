#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <memory>
#include <vector>

#include "core/puzzle.h"
#include "display/gridgeometry.h"
#include "display/gridstyle.h"

namespace plenwick {

class TGlyphCache;
class TMarkStamps;
class TScaledTiles;

// Drawing conventions of the grid bitmap, shared by everything that paints into it:
// - A rectangle (l, t, r, b) fills x = l..r-1, y = t..b-1 with the brush and draws its one-pixel
//   outline with the pen on x = l, x = r-1, y = t and y = b-1.
// - A line never includes its end point.
// - A dotted line alternates single pixels, starting with a pen pixel on its start point; the
//   gaps are painted in the brush colour, so a dotted line drawn over a solid one interrupts it.
// - A character drawn at (x, y) first fills its cell box (advance x font height) with the brush.
//
// The pixels are written straight into 32-bit bitmaps; each distinct letter is rendered once
// and then copied. Other bitmap formats go through QPainter.
class TGridRenderer {
  public:
    // Paints every cell of `p` into `bmp`, which is GridBitmapSize(p). The window's size decides
    // where the grid's outline falls.
    void DrawGrid(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight);

    // Leaves `bmp` and the canvas state exactly as DrawGrid would, but when this renderer made
    // the bitmap's last pass and only a few cells changed since (entries, the cursor), only
    // those cells are painted again. Returns the part of the bitmap that may have changed.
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
    // over `view` is painted again: the cells whose entry, marking or cursor changed, and the
    // pixels a moved view did not show before. The canvas state goes on as after DrawGrid.
    // Returns what was painted afresh, in the view's pixels ((0, 0) at `origin`).
    //
    // A letter is kept inside its cell here, so the pixels of a view at ratio 1 are those of
    // DrawGrid wherever the letters fit their cells.
    QRegion DrawView(QImage& view, const TPuzzle& p, QPoint origin, const TGridScale& scale);

    const TCanvasState& State() const { return state_; }

    // Passes made so far, full or cell by cell; each Redraw or DrawCells that succeeds stands
    // for one full pass.
    long Passes() const { return passes_; }

    // A white-filled RGB32 bitmap for the grid. A large one is asked of the system in huge
    // pages where it has them: touching 100 MB four kilobytes at a time costs more than
    // drawing a grid into it.
    static QImage NewBitmap(QSize size);

  private:
    // What the bitmap shows after this renderer's last pass over it, enough to tell which cells
    // a new pass would paint differently.
    struct TDrawn {
        bool valid = false;  // every cell's pixels lie inside its own edges
        qint64 key = 0;      // the bitmap's cache key right after the pass
        QColor pen;          // the pen the edges and block outlines were drawn with
        int windowWidth = 0;
        int windowHeight = 0;
        TExtent extent;
        bool isView = false;  // drawn by DrawView, with these:
        QPoint origin;
        TGridScale scale;
        bool markEntries = false;
        int cursorColumn = -1;  // the highlighted cell, -1 when none was
        int cursorRow = -1;
        TCellGrid solution;
        TCellGrid entries;
        std::vector<TCell> dottedLeftEdges;
        std::vector<TCell> dottedTopEdges;
        std::vector<uint16_t> cellNumbers;
        std::vector<uint8_t> circledCells;
    };

    TGlyphCache& Glyphs();
    TMarkStamps& Marks();
    TScaledTiles& Tiles(const TGridScale& scale);
    // Whether `view` still shows what the last DrawView painted, at most moved.
    bool SameView(const QImage& view, const TPuzzle& p, const TGridScale& scale) const;
    // `cells` are those painted on their own since the last pass, or null when the pass
    // painted everything.
    void RememberView(const QImage& view, const TPuzzle& p, QPoint origin, const TGridScale& scale,
                      const QColor& pen, const std::vector<QPoint>* cells);
    bool SameFrame(const QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight) const;
    // Whether, since the last pass, the puzzle changed at most in its entries and its cursor.
    bool OnlyEntriesOrCursorChanged(const QImage& bmp, const TPuzzle& p, int windowWidth,
                                    int windowHeight) const;
    void Remember(const QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight,
                  bool cellwise);
    void FinishState(const TPuzzle& p, TExtent extent);

    TCanvasState state_;
    long passes_ = 0;
    TDrawn drawn_;
    std::shared_ptr<TGlyphCache> glyphs_;  // the same font everywhere, so copies may share it
    std::shared_ptr<TScaledTiles> tiles_;  // for the scale of the last view
    std::shared_ptr<TMarkStamps> marks_;   // the numbers' digits and the fonts of the marks
};

// The view as the screen shows it, from a ring that DrawView paints (32-bit pixels).
QImage ViewFromRing(const QImage& ring, QPoint origin);

}  // namespace plenwick
