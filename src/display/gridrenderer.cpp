#include "display/gridrenderer.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "display/cellmarks.h"
#include "display/celltiles.h"
#include "display/gridreference.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace plenwick {

using namespace gridcolour;

namespace {

using TKind = TTileStyle::TKind;

// The colours as pixels, for the cells of a pass.
const QRgb kWhiteRgb = kWhite.rgb();
const QRgb kYellowRgb = kYellow.rgb();
const QRgb kNavyRgb = kNavy.rgb();
const QRgb kRedRgb = kRed.rgb();
const std::array<QRgb, 3> kInkRgb = {MarkColour(false, 0, 0).rgb(), MarkColour(true, 0, 0).rgb(),
                                     MarkColour(true, 0, 1).rgb()};

// MarkColour, as a pixel.
QRgb Ink(bool markEntries, char16_t entry, char16_t solution) {
    return kInkRgb[!markEntries ? 0 : entry == solution ? 1 : 2];
}

// Backgrounds are kept for a grid of the largest size, so that they need no puzzle's size.
constexpr int kMaxCells = 256;

QRgb BackgroundIn(const std::vector<QRgb>& backgrounds, int column, int row) {
    return backgrounds.empty() ? kWhiteRgb : backgrounds[size_t(row) * kMaxCells + size_t(column)];
}

// A character and how it is drawn: everything that decides a cell interior's pixels.
struct TLook {
    char16_t ch = 0;
    TTileStyle style;

    bool operator==(const TLook&) const = default;
};

// Steps 3 and 4 of the painting order at DrawGridReference, for one cell: its block or its
// letter on `background`, or the cursor over it.
TLook LookOf(const TPuzzle& p, int c, int r, QRgb background, QRgb pen) {
    const char16_t entry = p.entries[r][c];
    const char16_t solution = p.solution[r][c];
    if (c == p.cursor.column && r == p.cursor.row) {
        if (solution == kSpace && entry == kSpace) return {0, {TKind::Empty, 0, kRedRgb, kNavyRgb}};
        return {entry, {TKind::Letter, Ink(p.markEntries, entry, solution), kYellowRgb, kNavyRgb}};
    }
    if (solution == kSpace) return {0, {TKind::Block, pen, kWhiteRgb, 0}};
    return {entry, {TKind::Letter, Ink(p.markEntries, entry, solution), background, 0}};
}

// The image's 32-bit pixels, addressed in device pixels of the whole grid; every write is
// clipped to one area of the image. `base` is the grid pixel the image's corner stands for.
class TCanvas {
  public:
    TCanvas(QImage& image, QPoint base, const QRect& area)
        : bits_(image.bits()),
          bpl_(image.bytesPerLine()),
          base_(base),
          clip_(area.translated(base)) {}

    // The clip, in grid pixels.
    const QRect& Clip() const { return clip_; }
    // The row y of the grid, indexed by the grid's x.
    QRgb* Row(int y) {
        return reinterpret_cast<QRgb*>(bits_ + qsizetype(y - base_.y()) * bpl_) - base_.x();
    }

    void Fill(const QRect& inGrid, QRgb colour) {
        const QRect r = inGrid & clip_;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(Row(y) + r.left(), r.width(), colour);
    }

    // Writes the tile's pixels that fall inside `within` (and the clip), the tile's area
    // placed at `at`.
    void Put(const TTile& tile, QPoint at, const QRect& within) {
        const QRect placed = tile.area.translated(at);
        const QRect r = placed & within & clip_;
        const int w = placed.width();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const size_t from = size_t(y - placed.top()) * w + size_t(r.left() - placed.left());
            QRgb* line = Row(y);
            if (tile.written.empty()) {
                std::memcpy(line + r.left(), tile.pixels.data() + from, sizeof(QRgb) * r.width());
                continue;
            }
            for (int x = 0; x < r.width(); ++x)
                if (tile.written[from + x]) line[r.left() + x] = tile.pixels[from + x];
        }
    }

  private:
    uchar* bits_;
    qsizetype bpl_;
    QPoint base_;
    QRect clip_;
};

// The cells any of whose pixels lie in `inGrid`, within the extent; a cell reaches from its
// left edge to the next cell's.
struct TCellRange {
    int firstColumn, lastColumn, firstRow, lastRow;
};
TCellRange CellsUnder(const QRect& inGrid, TExtent extent, const TGridScale& scale) {
    return {std::max(0, scale.CellAt(inGrid.left())),
            std::min(extent.columns - 1, scale.CellAt(inGrid.right())),
            std::max(0, scale.CellAt(inGrid.top())),
            std::min(extent.rows - 1, scale.CellAt(inGrid.bottom()))};
}

// One row of cells, column by column: the interior tile's pixels and which edges are dotted.
struct TRowOfCells {
    std::vector<const QRgb*> pixels;
    std::vector<uint8_t> dottedLeftEdge;
    std::vector<uint8_t> dottedTopEdge;
};

// What one pass paints with.
struct TPainting {
    const TPuzzle& p;
    TExtent extent;
    const TGridScale& s;
    QRgb pen;
    TCellTiles& tiles;
    TCellMarkShapes* shapes;  // made only for a puzzle with numbers or rings
    const std::vector<QRgb>& backgrounds;

    QRgb Background(int c, int r) const { return BackgroundIn(backgrounds, c, r); }

    // The tile of a cell. The tiles a pass meets are remembered by their looks, in a table
    // addressed by a hash of the look: a grid holds few kinds of cells, met over and over.
    const TTile& TileOf(int c, int r) {
        const TLook look = LookOf(p, c, r, Background(c, r), pen);
        const uint32_t hash = (uint32_t(look.ch) * 0x9E3779B1u) ^ look.style.ink ^
                              (look.style.background * 31u) ^ (look.style.frame * 7u) ^
                              uint32_t(look.style.kind);
        TMemo& memo = memos[(hash ^ (hash >> 7)) % memos.size()];
        if (!memo.tile || !(memo.look == look)) {
            memo.look = look;
            memo.tile = &tiles.Get(look.ch, look.style, s);
        }
        return *memo.tile;
    }

    struct TMemo {
        TLook look;
        const TTile* tile = nullptr;
    };
    std::array<TMemo, 64> memos{};
};

// A band of pixels of one pixel row, [x0, x1) clipped to [lo, hi]: solid in the pen, or dotted
// in pieces of `line` pixels from `start`, the first in the pen and the gaps white.
void PaintBand(QRgb* row, int x0, int x1, int lo, int hi, bool dotted, int start, int line,
               QRgb pen) {
    x0 = std::max(x0, lo);
    x1 = std::min(x1, hi + 1);
    if (!dotted) {
        if (x1 > x0) std::fill_n(row + x0, x1 - x0, pen);
        return;
    }
    for (int x = x0; x < x1; ++x) row[x] = ((x - start) / line) % 2 ? kWhiteRgb : pen;
}

// The pixel rows of the cells' interiors, row `k` of the tiles, for the columns [first, last]
// wholly inside the area: each cell's left edge, then a line of its tile. `Unscaled` has the
// lengths of ratio 1 known when compiling, so that each line is copied without a call. The
// lengths are kept in locals: the compiler cannot tell that the pixels written do not hold them.
template <bool Unscaled>
void PaintInteriorRow(QRgb* line, const TRowOfCells& row, const TGridScale& s, int first, int last,
                      int firstColumn, size_t offset, bool gap, QRgb pen) {
    const int cell = Unscaled ? kCellSize : s.cell;
    const int edgeOffset = Unscaled ? kEdgeOffset : s.edge;
    const int width = Unscaled ? 1 : s.line;
    const size_t n = Unscaled ? size_t(kInteriorSize) : size_t(s.cell - s.line);
    const QRgb* const* pixels = row.pixels.data() - firstColumn;
    const uint8_t* dotted = row.dottedLeftEdge.data() - firstColumn;
    const QRgb white = kWhiteRgb;
    for (int c = first; c <= last; ++c) {
        QRgb* at = line + c * cell + edgeOffset;
        const QRgb edge = gap && dotted[c] ? white : pen;
        if (Unscaled)
            at[0] = edge;
        else
            std::fill_n(at, width, edge);
        std::memcpy(at + width, pixels[c] + offset, sizeof(QRgb) * n);
    }
}

// Steps 1 to 4 of the painting order over an area, with every letter kept inside its cell:
// white around the grid, then each pixel row once, left to right: along the cells' top edges
// their edge pixels, and below them each cell's left edge and a line of its interior tile, then
// the last column's right edge. Edges alone, then blocks and letters over them, would write most
// of 100 MB twice. Returns false, at once, where a whole grid would meet a letter reaching out
// of its cell.
bool PaintArea(TCanvas& v, TPainting& paint, bool whole) {
    const TGridScale& s = paint.s;
    const TExtent extent = paint.extent;
    const int n = s.cell - s.line;
    const int right = extent.columns * s.cell + s.edge;  // the last column's right edge
    const QRect grid(s.edge, s.edge, extent.columns > 0 ? right + s.line - s.edge : 0,
                     extent.rows * s.cell);
    const QRect area = v.Clip() & grid;
    if (area != v.Clip())
        for (const QRect& outside : QRegion(v.Clip()) - QRegion(area)) v.Fill(outside, kWhiteRgb);
    if (area.isEmpty()) return true;

    const TCellRange cells = CellsUnder(area, extent, s);
    const int lo = area.left();
    const int hi = area.right();
    // The columns wholly inside the area, from a cell's left edge to the next one's.
    int firstWhole = cells.firstColumn;
    while (firstWhole <= cells.lastColumn && firstWhole * s.cell + s.edge < lo) ++firstWhole;
    int lastWhole = cells.lastColumn;
    while (lastWhole >= firstWhole && (lastWhole + 1) * s.cell + s.edge - 1 > hi) --lastWhole;
    TRowOfCells row;
    const size_t count = size_t(cells.lastColumn - cells.firstColumn + 1);
    row.pixels.resize(count);
    row.dottedLeftEdge.resize(count);
    row.dottedTopEdge.resize(count);
    for (int r = cells.firstRow; r <= cells.lastRow; ++r) {
        for (int c = cells.firstColumn; c <= cells.lastColumn; ++c) {
            const size_t i = size_t(c - cells.firstColumn);
            const TTile& tile = paint.TileOf(c, r);
            if (whole && !tile.contained) return false;
            row.pixels[i] = tile.pixels.data();
            row.dottedLeftEdge[i] = paint.p.HasDottedLeftEdge(c, r);
            row.dottedTopEdge[i] = paint.p.HasDottedTopEdge(c, r);
        }
        const int top = r * s.cell + s.edge;
        const int y0 = std::max(top, area.top());
        const int y1 = std::min(top + s.cell - 1, area.bottom());
        for (int y = y0; y <= y1; ++y) {
            QRgb* line = v.Row(y);
            const int k = y - top;
            if (k < s.line) {
                for (int c = cells.firstColumn; c <= cells.lastColumn; ++c) {
                    const int x = c * s.cell + s.edge;
                    PaintBand(line, x, x + s.cell, lo, hi,
                              row.dottedTopEdge[size_t(c - cells.firstColumn)], x, s.line,
                              paint.pen);
                }
                PaintBand(line, right, right + s.line, lo, hi, false, right, s.line, paint.pen);
                continue;
            }
            const size_t offset = size_t(k - s.line) * n;
            const bool gap = (k / s.line) % 2;
            if (s.IsUnscaled())
                PaintInteriorRow<true>(line, row, s, firstWhole, lastWhole, cells.firstColumn,
                                       offset, gap, paint.pen);
            else
                PaintInteriorRow<false>(line, row, s, firstWhole, lastWhole, cells.firstColumn,
                                        offset, gap, paint.pen);
            // The cells the area cuts, at its sides.
            for (int c = cells.firstColumn; c <= cells.lastColumn; ++c) {
                if (c == firstWhole && lastWhole >= firstWhole) c = lastWhole + 1;
                if (c > cells.lastColumn) break;
                const size_t i = size_t(c - cells.firstColumn);
                const int x = c * s.cell + s.edge;
                const QRgb edge = gap && row.dottedLeftEdge[i] ? kWhiteRgb : paint.pen;
                PaintBand(line, x, x + s.line, lo, hi, false, x, s.line, edge);
                const int from = std::max(x + s.line, lo);
                const int to = std::min(x + s.cell - 1, hi);
                if (to >= from)
                    std::memcpy(line + from, row.pixels[i] + offset + (from - x - s.line),
                                sizeof(QRgb) * size_t(to - from + 1));
            }
            PaintBand(line, right, right + s.line, lo, hi, false, right, s.line, paint.pen);
        }
    }
    return true;
}

// Steps 3 and 4 for one cell alone: its interior, where its letter stays.
void PaintCell(TCanvas& v, TPainting& paint, int c, int r) {
    const QRect interior = paint.s.Interior(c, r);
    v.Put(paint.TileOf(c, r), interior.topLeft(), interior);
}

// Step 5 at ratio 1 for a letter cell with a number and no ring, from the tiles: the letter
// lowered below the number, then the number's digits. False, having painted nothing, where a
// digit cannot be stamped.
bool StampMarks(TCanvas& v, const TPainting& paint, int c, int r, int number) {
    const TTileStyle digitStyle{TKind::Digit, kNumber.rgb(), 0, 0};
    const QString digits = QString::number(number);
    for (const QChar digit : digits)
        if (!paint.tiles.Get(digit.unicode(), digitStyle, paint.s).usable) return false;
    const bool cursor = c == paint.p.cursor.column && r == paint.p.cursor.row;
    const char16_t entry = paint.p.entries[r][c];
    const TTileStyle letterStyle{
        TKind::LetterBelowNumber,
        MarkColour(paint.p.markEntries, entry, paint.p.solution[r][c]).rgb(),
        cursor ? kYellowRgb : paint.Background(c, r), 0};
    const QRect interior = CellInterior(c, r);
    const QRect inside = interior.adjusted(1, 1, -1, -1);
    v.Put(paint.tiles.Get(entry, letterStyle, paint.s), interior.topLeft(), inside);
    QPoint pen(interior.left() + kCellNumberLeft,
               interior.top() + kCellNumberTop - paint.shapes->DigitsTop());
    for (const QChar digit : digits) {
        const TTile& tile = paint.tiles.Get(digit.unicode(), digitStyle, paint.s);
        v.Put(tile, pen, inside);
        pen.rx() += tile.advance;
    }
    return true;
}

// Step 5 for the letter cells of `cells` within the clip of a piece of `image`: the numbers and
// rings over what the cells show. They stay inside each cell's interior, so the cells may come
// in any order. At ratio 1 a number is stamped from the tiles; a ring, or any mark at another
// ratio, is laid out in the unscaled grid's pixels and drawn through QPainter at the scale, so
// that it comes out as crisp as the letters.
void PaintMarks(QImage& image, QPoint base, const QRect& area, const TPainting& paint,
                const std::vector<QPoint>& cells) {
    const TPuzzle& p = paint.p;
    std::vector<QPoint> throughPainter;
    {
        TCanvas v(image, base, area);
        for (const QPoint& cell : cells) {
            const int c = cell.x();
            const int r = cell.y();
            if (!paint.extent.Contains(c, r) || !p.IsLetterCell(c, r)) continue;
            if (!v.Clip().intersects(paint.s.Interior(c, r))) continue;
            const size_t at = size_t(r) * p.columns + size_t(c);
            const bool ring = at < p.circledCells.size() && p.circledCells[at];
            const int number = at < p.cellNumbers.size() ? p.cellNumbers[at] : 0;
            if (!ring && number <= 0) continue;
            if (!ring && paint.s.IsUnscaled() && StampMarks(v, paint, c, r, number)) continue;
            throughPainter.push_back(cell);
        }
    }
    if (throughPainter.empty()) return;
    QPainter painter(&image);
    const qreal ratio = image.devicePixelRatio();
    painter.scale(1 / ratio, 1 / ratio);  // from here on, the image's own pixels
    painter.setClipRect(area);
    painter.translate(-base);
    painter.scale(paint.s.ratio, paint.s.ratio);
    for (const QPoint& cell : throughPainter) {
        const int c = cell.x();
        const int r = cell.y();
        const bool cursor = c == p.cursor.column && r == p.cursor.row;
        PaintCellMarks(painter, p, c, r, CellInterior(c, r),
                       QColor::fromRgb(cursor ? kYellowRgb : paint.Background(c, r)), paint.shapes);
    }
}

std::vector<QPoint> AllCells(const TCellRange& range) {
    std::vector<QPoint> cells;
    for (int r = range.firstRow; r <= range.lastRow; ++r)
        for (int c = range.firstColumn; c <= range.lastColumn; ++c) cells.emplace_back(c, r);
    return cells;
}

bool SameCells(const std::vector<TCell>& a, const std::vector<TCell>& b) {
    static_assert(sizeof(TCell) == 2, "cells are compared byte for byte");
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TCell)) == 0);
}

// The cells whose entries, solution, numbers and rings decide what a target shows: every cell
// of the grid for a whole bitmap; for a view those under it, and one more on every side for
// good measure. Each cell's pixels come from its own data alone (the edge lists are compared
// whole), so that a change anywhere else cannot show; a view that moves paints what it did
// not show before afresh, and compares the cells it shows then.
TCellRange ComparedCells(bool whole, const QRect& shown, TExtent extent, const TGridScale& scale,
                         int rows, int columns) {
    if (whole) return {0, columns - 1, 0, rows - 1};
    const TCellRange under = CellsUnder(shown, extent, scale);
    return {std::max(0, under.firstColumn - 1), std::min(columns - 1, under.lastColumn + 1),
            std::max(0, under.firstRow - 1), std::min(rows - 1, under.lastRow + 1)};
}

// Whether the cells of `range` hold the same in two grids of cells kept row by row, `columns`
// to a row, and of the same size. A view's compare costs what it shows, not the grid.
template <typename T>
bool SameIn(const std::vector<T>& a, const std::vector<T>& b, size_t columns,
            const TCellRange& range) {
    if (a.size() != b.size()) return false;
    if (range.firstColumn > range.lastColumn || range.firstRow > range.lastRow) return true;
    const size_t width = size_t(range.lastColumn - range.firstColumn + 1);
    if (range.firstColumn == 0 && width == columns) {
        const size_t at = size_t(range.firstRow) * columns;
        if (at >= a.size()) return true;
        const size_t n =
            std::min(size_t(range.lastRow - range.firstRow + 1) * columns, a.size() - at);
        return std::memcmp(a.data() + at, b.data() + at, n * sizeof(T)) == 0;
    }
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
        const size_t at = size_t(r) * columns + size_t(range.firstColumn);
        if (at >= a.size()) break;
        const size_t n = std::min(width, a.size() - at);
        if (std::memcmp(a.data() + at, b.data() + at, n * sizeof(T)) != 0) return false;
    }
    return true;
}

// Adds the cells of `range` whose entries differ between two grids of the same size, until
// there are more than `limit`. Pieces of rows are compared with memcmp first: a keystroke
// changes one of 65025.
void AddChangedEntries(const TCellGrid& now, const TCellGrid& before, const TCellRange& range,
                       size_t limit, std::vector<QPoint>& cells) {
    const std::vector<char16_t>& a = now.Cells();
    const std::vector<char16_t>& b = before.Cells();
    const size_t columns = size_t(now.Columns());
    if (range.firstColumn > range.lastColumn) return;
    // Whole rows run on into the next: the grid in blocks of a few rows at a time.
    const bool wholeRows = range.firstColumn == 0 && size_t(range.lastColumn) + 1 == columns;
    constexpr size_t kBlock = 2048;
    const size_t width = size_t(range.lastColumn - range.firstColumn + 1);
    const size_t rowsEach =
        wholeRows ? std::max<size_t>(1, kBlock / std::max<size_t>(1, columns)) : 1;
    for (size_t r = size_t(range.firstRow); r <= size_t(range.lastRow) && cells.size() <= limit;
         r += rowsEach) {
        const size_t start = r * columns + size_t(range.firstColumn);
        if (start >= a.size()) break;
        const size_t rows = std::min(rowsEach, size_t(range.lastRow) + 1 - r);
        const size_t n = std::min(wholeRows ? rows * columns : width, a.size() - start);
        if (std::memcmp(a.data() + start, b.data() + start, n * sizeof(char16_t)) == 0) continue;
        for (size_t i = start; i < start + n; ++i)
            if (a[i] != b[i]) cells.emplace_back(int(i % columns), int(i / columns));
    }
}

}  // namespace

// --- start-up ----------------------------------------------------------------------------------

QImage TGridRenderer::NewBitmap(QSize size) {
    QImage bmp;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t kHuge = size_t(2) << 20;
    const qsizetype bytesPerLine = qsizetype(std::max(size.width(), 0)) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(std::max(size.height(), 0));
    if (bytes >= 2 * kHuge) {
        const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
        if (void* memory = std::aligned_alloc(kHuge, rounded)) {
            madvise(memory, rounded, MADV_HUGEPAGE);  // a hint; plain pages work as well
            bmp = QImage(
                static_cast<uchar*>(memory), size.width(), size.height(), bytesPerLine,
                QImage::Format_RGB32, [](void* block) { std::free(block); }, memory);
        }
    }
#endif
    if (bmp.isNull()) bmp = QImage(size, QImage::Format_RGB32);
    bmp.fill(Qt::white);
    return bmp;
}

// --- the pass ----------------------------------------------------------------------------------

void TGridRenderer::SetBackground(const std::vector<QPoint>& cells, const QColor& background) {
    if (backgrounds_.empty()) {
        if (background == kWhite) return;
        backgrounds_.assign(size_t(kMaxCells) * kMaxCells, kWhiteRgb);
    }
    for (const QPoint& cell : cells) {
        if (cell.x() < 0 || cell.y() < 0 || cell.x() >= kMaxCells || cell.y() >= kMaxCells)
            continue;
        QRgb& now = backgrounds_[size_t(cell.y()) * kMaxCells + size_t(cell.x())];
        if (now == background.rgb()) continue;
        now = background.rgb();
        backgroundChanges_.push_back(cell);
    }
}

QRgb TGridRenderer::Background(int column, int row) const {
    return BackgroundIn(backgrounds_, column, row);
}

TCellBackground TGridRenderer::Backgrounds() const {
    if (backgrounds_.empty()) return {};
    return [this](int column, int row) { return Background(column, row); };
}

void TGridRenderer::FinishState(const TPuzzle& p, TExtent extent) {
    state_.brush = kWhite;
    // The last letter drawn sets the font colour, unless the cursor sets it again.
    for (int c = extent.columns - 1, found = 0; c >= 0 && !found; --c)
        for (int r = extent.rows - 1; r >= 0; --r)
            if (p.IsLetterCell(c, r)) {
                state_.font = MarkColour(p.markEntries, p.entries[r][c], p.solution[r][c]);
                found = 1;
                break;
            }
    const int cx = p.cursor.column;
    const int cy = p.cursor.row;
    if (!extent.Contains(cx, cy)) return;
    state_.brush = kYellow;
    state_.pen = kNavy;
    state_.font = kBlack;
    const char16_t entry = p.entries[cy][cx];
    const char16_t solution = p.solution[cy][cx];
    if (solution == kSpace && entry == kSpace)
        state_.brush = kWhite;
    else
        state_.font = MarkColour(p.markEntries, entry, solution);
}

bool TGridRenderer::SameScene(const TTarget& t, const TPuzzle& p) const {
    // Any window at least one pixel taller than the bitmap puts the outline's bottom edge off
    // it, so the clue panel's growing changes nothing.
    const bool sameFrame = t.whole ? drawn_.whole && t.windowWidth == drawn_.windowWidth &&
                                         t.windowHeight > t.image.height()
                                   : !drawn_.whole;
    if (!(drawn_.valid && sameFrame && t.image.cacheKey() == drawn_.key &&
          state_.pen == drawn_.pen && t.scale == drawn_.scale &&
          p.markEntries == drawn_.markEntries && DrawableExtent(p) == drawn_.extent &&
          p.columns == drawn_.columns && p.solution.Rows() == drawn_.solution.Rows() &&
          p.solution.Columns() == drawn_.solution.Columns() &&
          p.entries.Rows() == drawn_.entries.Rows() &&
          p.entries.Columns() == drawn_.entries.Columns() &&
          SameCells(p.dottedLeftEdges, drawn_.dottedLeftEdges) &&
          SameCells(p.dottedTopEdges, drawn_.dottedTopEdges)))
        return false;
    const TCellRange cells = ComparedCells(t.whole, QRect(t.origin, t.image.size()), drawn_.extent,
                                           t.scale, p.solution.Rows(), p.solution.Columns());
    return SameIn(p.solution.Cells(), drawn_.solution.Cells(), size_t(p.solution.Columns()),
                  cells) &&
           SameIn(p.cellNumbers, drawn_.cellNumbers, size_t(p.columns), cells) &&
           SameIn(p.circledCells, drawn_.circledCells, size_t(p.columns), cells);
}

std::vector<QPoint> TGridRenderer::ChangedCells(const TTarget& t, const TPuzzle& p,
                                                size_t limit) const {
    const TExtent extent = drawn_.extent;
    std::vector<QPoint> cells;
    if (drawn_.cursorColumn >= 0) cells.emplace_back(drawn_.cursorColumn, drawn_.cursorRow);
    if (extent.Contains(p.cursor.column, p.cursor.row))
        cells.emplace_back(p.cursor.column, p.cursor.row);
    AddChangedEntries(p.entries, drawn_.entries,
                      ComparedCells(t.whole, QRect(t.origin, t.image.size()), extent, t.scale,
                                    p.entries.Rows(), p.entries.Columns()),
                      limit, cells);
    for (const QPoint& cell : backgroundChanges_) {
        if (cells.size() > limit) break;
        if (extent.Contains(cell.x(), cell.y())) cells.push_back(cell);
    }
    return cells;
}

void TGridRenderer::Remember(const TTarget& t, const TPuzzle& p, const std::vector<QPoint>* cells) {
    drawn_.valid = true;
    drawn_.key = t.image.cacheKey();
    drawn_.origin = t.origin;
    const bool cursor = drawn_.extent.Contains(p.cursor.column, p.cursor.row);
    drawn_.cursorColumn = cursor ? p.cursor.column : -1;
    drawn_.cursorRow = cursor ? p.cursor.row : -1;
    backgroundChanges_.clear();
    if (cells) {
        // Nothing else changed: SameScene compared it all.
        for (const QPoint& cell : *cells)
            if (drawn_.extent.Contains(cell.x(), cell.y()))
                drawn_.entries[cell.y()][cell.x()] = p.entries[cell.y()][cell.x()];
        return;
    }
    drawn_.scale = t.scale;
    drawn_.whole = t.whole;
    drawn_.windowWidth = t.windowWidth;
    drawn_.markEntries = p.markEntries;
    drawn_.columns = p.columns;
    drawn_.solution = p.solution;
    drawn_.entries = p.entries;
    drawn_.dottedLeftEdges = p.dottedLeftEdges;
    drawn_.dottedTopEdges = p.dottedTopEdges;
    drawn_.cellNumbers = p.cellNumbers;
    drawn_.circledCells = p.circledCells;
}

QRegion TGridRenderer::Pass(const TTarget& t, const TPuzzle& p, bool afresh,
                            const std::vector<QPoint>* given) {
    QImage& image = t.image;
    if (!tiles_) tiles_ = std::make_shared<TCellTiles>();
    if (!shapes_ && HasCellMarks(p)) shapes_ = std::make_shared<TCellMarkShapes>();
    tiles_->Trim();
    const TExtent extent = DrawableExtent(p);
    const TGridScale& s = t.scale;
    const QSize ring = image.size();
    const QRect shown(t.origin, ring);  // in grid pixels
    // A whole bitmap's first pixel row and column are never drawn.
    const QRect painted =
        t.whole ? shown & QRect(s.edge, s.edge, ring.width(), ring.height()) : shown;

    // What to paint afresh, in grid pixels: areas of the image, and single cells.
    QRegion areas(painted);
    std::vector<QPoint> cells;
    afresh = afresh || !SameScene(t, p);
    if (!afresh) {
        const size_t limit = std::max<size_t>(16, size_t(extent.columns) * extent.rows / 8);
        cells = given ? *given : ChangedCells(t, p, limit);
        afresh = !given && cells.size() > limit;
        if (afresh)
            cells.clear();
        else if (drawn_.origin == t.origin)
            areas = QRegion();
        else
            areas -= QRegion(QRect(drawn_.origin, ring));
    }

    const QRgb pen = state_.pen.rgb();
    TPainting paint{p, extent, s, pen, *tiles_, shapes_.get(), backgrounds_};
    if (t.whole) {
        // Where a letter reaches past its cell, the order of the steps decides which pixel wins:
        // the cells are painted together, in the reference's order.
        bool contained = true;
        for (const QPoint& cell : cells)
            if (extent.Contains(cell.x(), cell.y()))
                contained = contained && paint.TileOf(cell.x(), cell.y()).contained;
        if (!contained) {
            cells.clear();
            areas = painted;
            afresh = true;
        }
    }
    drawn_.valid = false;
    drawn_.pen = state_.pen;
    drawn_.extent = extent;

    QRegion changed;
    for (const QRect& area : areas) {
        bool done = true;
        ForEachRingPiece(area, ring, [&](QPoint base, const QRect& piece) {
            if (!done) return;
            {
                TCanvas v(image, base, piece);
                done = PaintArea(v, paint, t.whole);
            }
            if (done && HasCellMarks(p))
                PaintMarks(image, base, piece, paint,
                           AllCells(CellsUnder(piece.translated(base), extent, s)));
        });
        if (!done) {
            DrawGridReference(image, p, t.windowWidth, t.windowHeight, state_, Backgrounds());
            ++passes_;
            return QRegion(image.rect());
        }
        changed += area.translated(-t.origin);
    }
    for (const QPoint& cell : cells) {
        if (!extent.Contains(cell.x(), cell.y())) continue;
        const QRect interior = s.Interior(cell.x(), cell.y()) & painted;
        ForEachRingPiece(interior, ring, [&](QPoint base, const QRect& piece) {
            {
                TCanvas v(image, base, piece);
                PaintCell(v, paint, cell.x(), cell.y());
            }
            if (HasCellMarks(p)) PaintMarks(image, base, piece, paint, {cell});
        });
        if (!interior.isEmpty()) changed += interior.translated(-t.origin);
    }
    ++passes_;
    FinishState(p, extent);
    Remember(t, p, afresh ? nullptr : &cells);
    return changed;
}

void TGridRenderer::DrawGrid(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight) {
    if (bmp.isNull()) return;
    const TExtent extent = DrawableExtent(p);
    // The outline falls on the outer cells' edges only when the bitmap is exactly the grid, the
    // outline's right edge on its last column and its bottom edge below it.
    const bool exactlyTheGrid = bmp.size() == GridBitmapSize(extent.columns, extent.rows) &&
                                windowWidth == bmp.width() && windowHeight > bmp.height();
    if (bmp.format() != QImage::Format_RGB32 || !exactlyTheGrid || extent.columns <= 0 ||
        extent.rows <= 0) {
        drawn_.valid = false;
        ++passes_;
        DrawGridReference(bmp, p, windowWidth, windowHeight, state_, Backgrounds());
        return;
    }
    Pass({bmp, QPoint(), TGridScale(), true, windowWidth, windowHeight}, p, true);
}

QRegion TGridRenderer::Redraw(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight) {
    const TTarget t{bmp, QPoint(), TGridScale(), true, windowWidth, windowHeight};
    if (SameScene(t, p)) return Pass(t, p, false);
    DrawGrid(bmp, p, windowWidth, windowHeight);
    return QRegion(bmp.rect());
}

bool TGridRenderer::DrawCells(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight,
                              const std::vector<QPoint>& cells, QRegion* changed) {
    const TTarget t{bmp, QPoint(), TGridScale(), true, windowWidth, windowHeight};
    if (!tiles_ || !SameScene(t, p)) return false;
    TCellTiles& tiles = *tiles_;
    const QRgb pen = state_.pen.rgb();
    const TExtent extent = drawn_.extent;
    for (const QPoint& cell : cells)
        if (extent.Contains(cell.x(), cell.y())) {
            const TLook look = LookOf(p, cell.x(), cell.y(), Background(cell.x(), cell.y()), pen);
            if (!tiles.Get(look.ch, look.style, t.scale).contained) return false;
        }
    const QRegion area = Pass(t, p, false, &cells);
    if (changed) *changed = area;
    return true;
}

QRegion TGridRenderer::DrawView(QImage& view, const TPuzzle& p, QPoint origin,
                                const TGridScale& scale) {
    if (view.isNull() || view.format() != QImage::Format_RGB32) return {};
    return Pass({view, origin, scale, false, 0, 0}, p, false);
}

QImage ViewFromRing(const QImage& ring, QPoint origin) {
    QImage view(ring.size(), ring.format());
    ForEachRingPiece(QRect(origin, ring.size()), ring.size(), [&](QPoint base, const QRect& piece) {
        const QPoint at = piece.topLeft() + base - origin;
        for (int y = 0; y < piece.height(); ++y)
            std::memcpy(view.scanLine(at.y() + y) + at.x() * 4,
                        ring.constScanLine(piece.top() + y) + piece.left() * 4,
                        size_t(piece.width()) * 4);
    });
    view.setDevicePixelRatio(ring.devicePixelRatio());
    return view;
}

}  // namespace plenwick
