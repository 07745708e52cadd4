#include "display/gridrenderer.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "display/cellmarks.h"
#include "display/gridreference.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace plenwick {

using namespace gridcolour;

namespace {

bool IsDirect(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// Letters are stamped in one of three colours on one of two backgrounds.
int ColourIndex(const QColor& font, const QColor& background) {
    const int f = font == kBlue ? 1 : font == kRed ? 2 : 0;
    return f * 2 + (background == kYellow ? 1 : 0);
}

// The 32-bit pixels of the bitmap; every write is clipped to it.
class TSurface {
  public:
    explicit TSurface(QImage& bmp) : bmp_(bmp) { Refresh(); }

    void Refresh() {
        bits_ = bmp_.bits();
        bpl_ = bmp_.bytesPerLine();
        w_ = bmp_.width();
        h_ = bmp_.height();
    }

    int Width() const { return w_; }
    int Height() const { return h_; }
    QRgb* Line(int y) { return reinterpret_cast<QRgb*>(bits_ + qsizetype(y) * bpl_); }

    void Fill(int l, int t, int r, int b, QRgb colour) {
        l = std::max(l, 0);
        t = std::max(t, 0);
        r = std::min(r, w_);
        b = std::min(b, h_);
        if (r <= l) return;
        for (int y = t; y < b; ++y) std::fill_n(Line(y) + l, r - l, colour);
    }
    void Fill(const QRect& area, QRgb colour) {
        Fill(area.left(), area.top(), area.left() + area.width(), area.top() + area.height(),
             colour);
    }

    void Set(int x, int y, QRgb colour) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) Line(y)[x] = colour;
    }

    void Rectangle(int l, int t, int r, int b, QRgb brush, QRgb pen) {
        if (r <= l || b <= t) return;
        Fill(l, t, r, b, brush);
        Fill(l, t, r, t + 1, pen);
        Fill(l, b - 1, r, b, pen);
        Fill(l, t, l + 1, b, pen);
        Fill(r - 1, t, r, b, pen);
    }
    void Rectangle(const QRect& area, QRgb brush, QRgb pen) {
        Rectangle(area.left(), area.top(), area.left() + area.width(), area.top() + area.height(),
                  brush, pen);
    }

    void HorizontalLine(int x0, int x1, int y, bool dotted, QRgb pen, QRgb brush) {
        if (!dotted) return Fill(x0, y, x1, y + 1, pen);
        for (int x = x0; x < x1; ++x) Set(x, y, (x - x0) % 2 ? brush : pen);
    }

    void VerticalLine(int x, int y0, int y1, bool dotted, QRgb pen, QRgb brush) {
        if (!dotted) return Fill(x, y0, x + 1, y1, pen);
        for (int y = y0; y < y1; ++y) Set(x, y, (y - y0) % 2 ? brush : pen);
    }

  private:
    QImage& bmp_;
    uchar* bits_ = nullptr;
    qsizetype bpl_ = 0;
    int w_ = 0;
    int h_ = 0;
};

// What a glyph's mask says of each pixel around its cell.
constexpr uint8_t kMaskUntouched = 0;
constexpr uint8_t kMaskBox = 1;  // painted in the background colour
constexpr uint8_t kMaskInk = 2;  // painted in the font colour

}  // namespace

// One character as the reference draws it in a cell: its box (advance x font height) in the
// background colour, then the glyph's pixels in the font colour. Without antialiasing a glyph is
// pure ink or nothing, so it is rendered once and copied; a glyph that blends with what lies
// under it (a colour emoji font) is left to QPainter.
struct TGlyph {
    bool simple = false;     // box plus single-colour ink, stamped from `mask`
    bool contained = false;  // simple, and everything it writes lies in the cell's interior
    bool inked = false;      // some pixel of `mask` is ink, not box
    // Written pixels' bounds, relative to the cell's corner.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> mask;                // width x height, kMaskUntouched/Box/Ink
    std::vector<uint8_t> whole;               // per row: every pixel of the row is written
    std::array<std::vector<QRgb>, 6> stamps;  // by ColourIndex, made when first needed
    std::array<std::vector<QRgb>, 3> tiles;   // by font colour: a cell interior, on white
};

namespace {

// A glyph is rendered in this colour on two grounds far apart: a pixel that shows neither its
// ground nor the ink in both renders was blended with what lay under it.
constexpr QRgb kInkColour = 0xFF123456;
constexpr std::array<QRgb, 2> kGrounds = {0xFFFEFDFC, 0xFF010203};

// One render of a glyph's canvas per ground, each as kMaskUntouched or kMaskInk per pixel,
// row by row. Nothing when the glyph blends, or when its ink reaches the canvas's border and
// may have been cut off.
std::optional<std::vector<uint8_t>> InkMask(const std::array<QImage, 2>& renders) {
    const int width = renders[0].width();
    const int height = renders[0].height();
    std::vector<uint8_t> mask(size_t(width) * height, kMaskUntouched);
    for (int y = 0; y < height; ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(renders[0].constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(renders[1].constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool blank = a[x] == kGrounds[0] && b[x] == kGrounds[1];
            const bool ink = a[x] == kInkColour && b[x] == kInkColour;
            if (!blank && !ink) return std::nullopt;
            if (ink && (x == 0 || y == 0 || x == width - 1 || y == height - 1)) return std::nullopt;
            if (ink) mask[size_t(y) * width + x] = kMaskInk;
        }
    }
    return mask;
}

// `text` drawn with its baseline starting at `pen`, on each of kGrounds.
std::array<QImage, 2> RenderOnTwoGrounds(const QString& text, const QFont& font, QSize canvas,
                                         QPoint pen) {
    std::array<QImage, 2> renders;
    for (size_t i = 0; i < renders.size(); ++i) {
        renders[i] = QImage(canvas, QImage::Format_RGB32);
        renders[i].fill(kGrounds[i]);
        QPainter painter(&renders[i]);
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(kInkColour));
        painter.drawText(pen, text);
    }
    return renders;
}

// The glyph cut down to the pixels its mask writes; `canvasCorner` is where the canvas's corner
// lies relative to the cell's corner.
TGlyph TrimToWrittenPixels(const std::vector<uint8_t>& mask, QSize canvas, QPoint canvasCorner) {
    const int width = canvas.width();
    int x0 = width, y0 = canvas.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < width; ++x)
            if (mask[size_t(y) * width + x] != kMaskUntouched) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    TGlyph g;
    g.simple = true;
    if (x1 >= 0) {
        g.left = canvasCorner.x() + x0;
        g.top = canvasCorner.y() + y0;
        g.width = x1 - x0 + 1;
        g.height = y1 - y0 + 1;
        g.mask.resize(size_t(g.width) * g.height);
        g.whole.assign(size_t(g.height), 1);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const uint8_t m = mask[size_t(y + y0) * width + x + x0];
                g.mask[size_t(y) * g.width + x] = m;
                if (m == kMaskUntouched) g.whole[size_t(y)] = 0;
                if (m == kMaskInk) g.inked = true;
            }
    }
    g.contained =
        g.width == 0 || CellInterior(0, 0).contains(QRect(g.left, g.top, g.width, g.height));
    return g;
}

}  // namespace

class TGlyphCache {
  public:
    TGlyphCache() : font_(LetterFont()), fm_(font_, &probe_) {}

    const QFont& Font() const { return font_; }
    const QFontMetrics& Metrics() const { return fm_; }

    // Null when the cache is full: such a letter is drawn through QPainter.
    TGlyph* Get(char16_t ch) {
        std::unique_ptr<TIndexBlock>& block = index_[ch >> 8];
        if (!block) {
            block = std::make_unique<TIndexBlock>();
            block->fill(-1);
        }
        int32_t& slot = (*block)[ch & 0xFF];
        if (slot < 0) {
            if (glyphs_.size() >= kMaxGlyphs) return nullptr;
            slot = static_cast<int32_t>(glyphs_.size());
            glyphs_.push_back(Make(ch));
        }
        return &glyphs_[static_cast<size_t>(slot)];
    }

    static const QRgb* Stamp(TGlyph& g, const QColor& font, const QColor& background) {
        std::vector<QRgb>& stamp = g.stamps[static_cast<size_t>(ColourIndex(font, background))];
        if (stamp.empty() && !g.mask.empty()) {
            const QRgb ink = font.rgb();
            const QRgb box = background.rgb();
            stamp.resize(g.mask.size());
            for (size_t i = 0; i < g.mask.size(); ++i) stamp[i] = g.mask[i] == kMaskInk ? ink : box;
        }
        return stamp.data();
    }

  private:
    // A grid holds at most 65025 letters; a file full of distinct ones would otherwise keep a
    // stamp for each of them.
    static constexpr size_t kMaxGlyphs = 4096;

    TGlyph Make(char16_t ch) const {
        const QString text(QChar{ch});
        const int w = fm_.horizontalAdvance(text);
        const int h = fm_.height();
        if (w < 0 || w > 256 || h <= 0 || h > 256) return {};
        // Room for ink beyond the box (accents, overhangs); ink reaching the border may have
        // been cut off, and such a glyph is left to QPainter.
        const int pad = 2 * h + 8;
        const QSize canvas(w + 2 * pad, h + 2 * pad);
        std::optional<std::vector<uint8_t>> mask =
            InkMask(RenderOnTwoGrounds(text, font_, canvas, QPoint(pad, pad + fm_.ascent())));
        if (!mask) return {};
        for (int y = pad; y < pad + h; ++y)
            for (int x = pad; x < pad + w; ++x) {
                uint8_t& pixel = (*mask)[size_t(y) * canvas.width() + x];
                if (pixel == kMaskUntouched) pixel = kMaskBox;
            }
        return TrimToWrittenPixels(*mask, canvas, LetterBoxCorner(w, h) - QPoint(pad, pad));
    }

    QImage probe_{1, 1, QImage::Format_RGB32};  // metrics as on a bitmap of the default dpi
    QFont font_;
    QFontMetrics fm_;
    // By code unit: position in glyphs_, -1 not made yet. In blocks of 256 made as letters of
    // them come, for a puzzle uses a block or two: the whole table's pages, touched at once,
    // would cost the first frame more than drawing it.
    using TIndexBlock = std::array<int32_t, 256>;
    std::array<std::unique_ptr<TIndexBlock>, 256> index_;
    std::vector<TGlyph> glyphs_;
};

namespace {

// A letter the cache cannot stamp, drawn as the reference draws it.
void PaintLetterThroughQPainter(TSurface& s, QImage& bmp, TGlyphCache& cache, int x, int y,
                                char16_t ch, const QColor& font, const QColor& background) {
    const QString text(QChar{ch});
    const QFontMetrics& fm = cache.Metrics();
    const int w = fm.horizontalAdvance(text);
    const int h = fm.height();
    const QPoint box = QPoint(x, y) + LetterBoxCorner(w, h);
    {
        QPainter painter(&bmp);
        painter.setFont(cache.Font());
        painter.fillRect(box.x(), box.y(), w, h, background);
        painter.setPen(font);
        painter.drawText(box.x(), box.y() + fm.ascent(), text);
    }
    s.Refresh();
}

// Copies a glyph's stamp to the cell whose corner is (x, y): whole rows at once where the
// glyph writes every pixel of the row and the bitmap holds all of it.
void StampGlyph(TSurface& s, const TGlyph& g, const QRgb* stamp, int x, int y) {
    const int x0 = x + g.left;
    const bool inside = x0 >= 0 && x0 + g.width <= s.Width();
    for (int j = 0; j < g.height; ++j) {
        const int yy = y + g.top + j;
        if (yy < 0 || yy >= s.Height()) continue;
        const QRgb* from = stamp + size_t(j) * g.width;
        QRgb* line = s.Line(yy);
        if (inside && g.whole[size_t(j)]) {
            std::memcpy(line + x0, from, sizeof(QRgb) * size_t(g.width));
            continue;
        }
        const uint8_t* m = g.mask.data() + size_t(j) * g.width;
        for (int i = 0; i < g.width; ++i)
            if (m[i] != kMaskUntouched && x0 + i >= 0 && x0 + i < s.Width()) line[x0 + i] = from[i];
    }
}

// Paints one cell's letter at the cell corner (x, y), as the reference's centred text does.
void PutLetter(TSurface& s, QImage& bmp, TGlyphCache& cache, int x, int y, char16_t ch,
               const QColor& font, const QColor& background) {
    TGlyph* g = cache.Get(ch);
    if (!g || !g->simple)
        return PaintLetterThroughQPainter(s, bmp, cache, x, y, ch, font, background);
    if (g->width > 0) StampGlyph(s, *g, TGlyphCache::Stamp(*g, font, background), x, y);
}

// The navy square of a block cell with its corner at (x, y).
void PutBlock(TSurface& s, int x, int y, QRgb pen) {
    s.Rectangle(x + kBlockOffset, y + kBlockOffset, x + kBlockOffset + kBlockSize,
                y + kBlockOffset + kBlockSize, kNavy.rgb(), pen);
}

bool StaysInItsCell(TGlyphCache& glyphs, char16_t ch) {
    const TGlyph* g = glyphs.Get(ch);
    return g && g->contained;
}

// The interior of a cell as edges-then-cells leaves it: white, then the block (glyph ==
// nullptr, drawn with the pen `colour`) or the letter in the font colour `colour`. Only for
// letters whose glyph stays inside the interior.
void ComposeInterior(TGlyphCache& cache, TGlyph* glyph, char16_t ch, QRgb colour,
                     std::vector<QRgb>& tile) {
    const int throughInterior = kInteriorOffset + kInteriorSize;
    QImage cell(throughInterior, throughInterior, QImage::Format_RGB32);
    cell.fill(kWhite);
    TSurface s(cell);
    if (glyph)
        PutLetter(s, cell, cache, 0, 0, ch, QColor::fromRgb(colour), kWhite);
    else
        PutBlock(s, 0, 0, colour);
    tile.resize(size_t(kInteriorSize) * kInteriorSize);
    for (int j = 0; j < kInteriorSize; ++j) {
        const QRgb* from = reinterpret_cast<const QRgb*>(cell.constScanLine(kInteriorOffset + j)) +
                           kInteriorOffset;
        std::copy_n(from, kInteriorSize, tile.data() + size_t(j) * kInteriorSize);
    }
}

// A letter's interior tile is kept with its glyph, one for each font colour.
const QRgb* LetterTile(TGlyphCache& cache, char16_t ch, const QColor& font) {
    TGlyph* glyph = cache.Get(ch);
    std::vector<QRgb>& tile = glyph->tiles[size_t(ColourIndex(font, kWhite) / 2)];
    if (tile.empty()) ComposeInterior(cache, glyph, ch, font.rgb(), tile);
    return tile.data();
}

// When every letter, the cursor's included, stays inside its cell, the cells can be painted in
// any order. Otherwise a wide letter overlaps its neighbours, and the painting order written
// out at DrawGridReference decides which pixel wins.
bool LettersStayInTheirCells(TGlyphCache& glyphs, const TPuzzle& p, TExtent extent) {
    if (extent.columns <= 0 || extent.rows <= 0) return false;
    for (int r = 0; r < extent.rows; ++r) {
        const char16_t* solution = p.solution[r];
        const char16_t* entries = p.entries[r];
        for (int c = 0; c < extent.columns; ++c)
            if (solution[c] != kSpace && !StaysInItsCell(glyphs, entries[c])) return false;
    }
    const TCell cursor = p.cursor;
    return !extent.Contains(cursor.column, cursor.row) ||
           StaysInItsCell(glyphs, p.entries[cursor.row][cursor.column]);
}

// The bitmap is exactly the grid, the outline's right edge on its last column and its bottom
// edge below it, so the outline falls on the outer cells' edges.
bool BitmapIsExactlyTheGrid(const QImage& bmp, TExtent extent, int windowWidth, int windowHeight) {
    return bmp.size() == GridBitmapSize(extent.columns, extent.rows) &&
           windowWidth == bmp.width() && windowHeight > bmp.height();
}

// One row of cells, column by column: the interior tile and which edges are dotted.
struct TRowOfCells {
    explicit TRowOfCells(int columns)
        : tiles(size_t(columns)), dottedLeftEdge(size_t(columns)), dottedTopEdge(size_t(columns)) {}

    std::vector<const QRgb*> tiles;
    std::vector<uint8_t> dottedLeftEdge;
    std::vector<uint8_t> dottedTopEdge;
};

void CollectRow(TRowOfCells& row, TGlyphCache& glyphs, const TPuzzle& p, int r, int columns,
                const QRgb* blockTile) {
    const char16_t* solution = p.solution[r];
    const char16_t* entries = p.entries[r];
    for (int c = 0; c < columns; ++c) {
        row.tiles[size_t(c)] = solution[c] == kSpace
                                   ? blockTile
                                   : LetterTile(glyphs, entries[c],
                                                MarkColour(p.markEntries, entries[c], solution[c]));
        row.dottedLeftEdge[size_t(c)] = p.HasDottedLeftEdge(c, r);
        row.dottedTopEdge[size_t(c)] = p.HasDottedTopEdge(c, r);
    }
}

// The pixel row `y` of the cells' top edges, from the outline's left edge through the last
// column's right edge; a dotted edge has a white gap in every other pixel after its first.
void PaintTopEdgeLine(TSurface& s, const TRowOfCells& row, int y, int columns, QRgb pen) {
    const QRgb white = kWhite.rgb();
    QRgb* line = s.Line(y);
    std::fill_n(line + kEdgeOffset, columns * kCellSize + 1, pen);
    for (int c = 0; c < columns; ++c)
        if (row.dottedTopEdge[size_t(c)])
            for (int k = 1; k < kCellSize; k += 2) line[c * kCellSize + kEdgeOffset + k] = white;
}

// The pixel rows below the top edges at `y`: in each, every cell's left edge pixel and a line of
// its interior tile, then the last column's right edge.
void PaintInteriorLines(TSurface& s, const TRowOfCells& row, int y, int columns, QRgb pen) {
    const QRgb white = kWhite.rgb();
    const int right = columns * kCellSize + kEdgeOffset;
    const QRgb* const* tiles = row.tiles.data();
    const uint8_t* dottedLeftEdge = row.dottedLeftEdge.data();
    for (int k = 1; k < kCellSize; ++k) {
        QRgb* line = s.Line(y + k);
        const size_t offset = size_t(k - 1) * kInteriorSize;
        const bool gap = k % 2;
        for (int c = 0; c < columns; ++c) {
            QRgb* cell = line + c * kCellSize + kEdgeOffset;
            cell[0] = gap && dottedLeftEdge[c] ? white : pen;
            std::memcpy(cell + 1, tiles[c] + offset, sizeof(QRgb) * kInteriorSize);
        }
        line[right] = pen;
    }
}

// Every pixel row is written once, left to right: a cell's left edge pixel, then its interior
// from a tile composed once per kind of cell (a block, or a letter in a colour). Edges alone,
// then blocks and letters over them, would write most of 100 MB twice.
void PaintRowsFromTiles(TSurface& s, TGlyphCache& glyphs, const TPuzzle& p, TExtent extent,
                        QRgb pen) {
    std::vector<QRgb> blockTile;  // its outline takes the pen, so it is made for each pass
    ComposeInterior(glyphs, nullptr, 0, pen, blockTile);
    TRowOfCells row(extent.columns);
    for (int r = 0; r < extent.rows; ++r) {
        CollectRow(row, glyphs, p, r, extent.columns, blockTile.data());
        const int y = r * kCellSize + kEdgeOffset;
        PaintTopEdgeLine(s, row, y, extent.columns, pen);
        PaintInteriorLines(s, row, y, extent.columns, pen);
    }
}

// A block cell's square, or a letter cell's entry in its marking colour on white.
void PaintCellContent(TSurface& s, QImage& bmp, TGlyphCache& glyphs, const TPuzzle& p, int column,
                      int row, QRgb pen) {
    const char16_t entry = p.entries[row][column];
    const char16_t solution = p.solution[row][column];
    const int x = column * kCellSize;
    const int y = row * kCellSize;
    if (solution == kSpace)
        PutBlock(s, x, y, pen);
    else
        PutLetter(s, bmp, glyphs, x, y, entry, MarkColour(p.markEntries, entry, solution), kWhite);
}

// Steps 1 to 3 of the painting order at DrawGridReference, one after the other.
void PaintInReferenceOrder(TSurface& s, QImage& bmp, TGlyphCache& glyphs, const TPuzzle& p,
                           TExtent extent, int windowWidth, int windowHeight, QRgb pen) {
    const QRgb white = kWhite.rgb();
    s.Rectangle(kEdgeOffset, kEdgeOffset, windowWidth, windowHeight, white, pen);
    for (int c = 0; c < extent.columns; ++c)
        for (int r = 0; r < extent.rows; ++r) {
            const int x = c * kCellSize + kEdgeOffset;
            const int y = r * kCellSize + kEdgeOffset;
            s.HorizontalLine(x, x + kCellSize, y, p.HasDottedTopEdge(c, r), pen, white);
            s.VerticalLine(x, y, y + kCellSize, p.HasDottedLeftEdge(c, r), pen, white);
        }
    for (int c = 0; c < extent.columns; ++c)
        for (int r = 0; r < extent.rows; ++r) PaintCellContent(s, bmp, glyphs, p, c, r, pen);
}

// Step 4 of the painting order: the cursor's rectangle over the cell's interior, red on a block
// cell with no entry, otherwise yellow under the entry.
void PaintCursor(TSurface& s, QImage& bmp, TGlyphCache& glyphs, const TPuzzle& p, int column,
                 int row) {
    const char16_t entry = p.entries[row][column];
    const char16_t solution = p.solution[row][column];
    const bool emptyBlock = solution == kSpace && entry == kSpace;
    s.Rectangle(CellInterior(column, row), (emptyBlock ? kRed : kYellow).rgb(), kNavy.rgb());
    if (!emptyBlock)
        PutLetter(s, bmp, glyphs, column * kCellSize, row * kCellSize, entry,
                  MarkColour(p.markEntries, entry, solution), kYellow);
}

// Writes the pixels of `mask` (kMaskBox in `box`, kMaskInk in `ink`) that fall inside `clip`;
// the mask covers `at`.
void StampMaskInside(TSurface& s, const std::vector<uint8_t>& mask, const QRect& at, QRgb box,
                     QRgb ink, const QRect& clip) {
    const QRect area = at & clip & QRect(0, 0, s.Width(), s.Height());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uint8_t* m = mask.data() + size_t(y - at.top()) * size_t(at.width());
        QRgb* line = s.Line(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            const uint8_t value = m[x - at.left()];
            if (value != kMaskUntouched) line[x] = value == kMaskInk ? ink : box;
        }
    }
}

}  // namespace

// The numbers' digits rendered once each, as the letters are, and stamped side by side at the
// advances drawText sets them by. Digits of a font that blends them with the ground, or that
// sets them at fractional advances, are left to QPainter.
class TMarkStamps {
  public:
    TMarkStamps() {
        const QFont& font = shapes_.NumberFont();
        const QImage probe(1, 1, QImage::Format_RGB32);
        const QFontMetrics metrics(font, &probe);
        usable_ = true;
        for (int digit = 0; digit < 10 && usable_; ++digit) {
            const TCellMarkShapes::TShape& shape = shapes_.Digit(digit);
            const QString text = QString::number(digit);
            const int height = metrics.height();
            const int pad = 2 * height + 8;
            const QSize canvas(metrics.horizontalAdvance(text) + 2 * pad, height + 2 * pad);
            const int baseline = pad + metrics.ascent();
            const std::optional<std::vector<uint8_t>> mask =
                InkMask(RenderOnTwoGrounds(text, font, canvas, QPoint(pad, baseline)));
            usable_ = mask && shape.width == std::round(shape.width);
            if (!usable_) break;
            // Offsets from where the pen starts on the baseline.
            digits_[size_t(digit)] = TrimToWrittenPixels(*mask, canvas, QPoint(-pad, -baseline));
            advances_[size_t(digit)] = int(shape.width);
        }
    }

    TCellMarkShapes& Shapes() { return shapes_; }

    // Paints the marks of the letter cell (column, row) as PaintCellMarks does, or returns
    // false, having painted nothing, for marks it cannot stamp: a ring, a letter QPainter has to
    // draw, digits it could not render.
    bool Stamp(TSurface& s, TGlyphCache& glyphs, const TPuzzle& p, int column, int row) {
        const size_t at = size_t(row) * p.columns + size_t(column);
        if (at < p.circledCells.size() && p.circledCells[at]) return false;
        const int number = at < p.cellNumbers.size() ? p.cellNumbers[at] : 0;
        if (number <= 0) return true;
        const char16_t entry = p.entries[row][column];
        TGlyph* letter = glyphs.Get(entry);
        if (!usable_ || !letter || !letter->simple) return false;

        const QRect interior = CellInterior(column, row);
        const QRect inside = interior.adjusted(1, 1, -1, -1);
        const bool cursor = p.cursor == TCell{uint8_t(column), uint8_t(row)};
        const QRgb background = (cursor ? kYellow : kWhite).rgb();
        s.Fill(inside, background);
        // A letter without ink (a cell not yet filled) would only paint its box in the colour
        // just filled.
        if (letter->inked) {
            const QPoint corner(column * kCellSize, row * kCellSize + kLetterDropBelowNumber);
            StampMaskInside(s, letter->mask,
                            QRect(corner + QPoint(letter->left, letter->top),
                                  QSize(letter->width, letter->height)),
                            background,
                            MarkColour(p.markEntries, entry, p.solution[row][column]).rgb(),
                            inside);
        }

        QPoint pen(interior.left() + kCellNumberLeft,
                   interior.top() + kCellNumberTop - shapes_.DigitsTop());
        for (const QChar digit : QString::number(number)) {
            const int d = digit.digitValue();
            const TGlyph& g = digits_[size_t(d)];
            StampMaskInside(s, g.mask, QRect(pen + QPoint(g.left, g.top), QSize(g.width, g.height)),
                            kNumber.rgb(), kNumber.rgb(), inside);
            pen.rx() += advances_[size_t(d)];
        }
        return true;
    }

  private:
    TCellMarkShapes shapes_;
    bool usable_ = false;
    std::array<TGlyph, 10> digits_;
    std::array<int, 10> advances_{};
};

namespace {

// Step 5 of the painting order: the numbers and rings of `cells` (column, row) over what the
// cells show. They stay inside each cell's interior, so the cells may come in any order, and
// those QPainter has to draw may come between those that are stamped.
void PaintMarks(TSurface& s, QImage& bmp, TGlyphCache& glyphs, TMarkStamps& marks, const TPuzzle& p,
                TExtent extent, const std::vector<QPoint>& cells) {
    std::optional<QPainter> painter;
    for (const QPoint& cell : cells) {
        const int c = cell.x();
        const int r = cell.y();
        if (!extent.Contains(c, r) || !p.IsLetterCell(c, r)) continue;
        if (marks.Stamp(s, glyphs, p, c, r)) continue;
        if (!painter) painter.emplace(&bmp);
        PaintCellMarks(*painter, p, c, r, CellInterior(c, r), &marks.Shapes());
    }
    painter.reset();
    s.Refresh();
}

void PaintAllMarks(TSurface& s, QImage& bmp, TGlyphCache& glyphs, TMarkStamps& marks,
                   const TPuzzle& p, TExtent extent) {
    std::vector<QPoint> cells;
    for (int r = 0; r < extent.rows; ++r)
        for (int c = 0; c < extent.columns; ++c) cells.emplace_back(c, r);
    PaintMarks(s, bmp, glyphs, marks, p, extent, cells);
}

// Whether `cells` alone can be painted as a full pass would paint them: every letter they show,
// an entry under the cursor on a block cell included, stays inside its cell.
bool CellsStayInside(TGlyphCache& glyphs, const TPuzzle& p, TExtent extent,
                     const std::vector<QPoint>& cells) {
    for (const QPoint& cell : cells) {
        const int c = cell.x();
        const int r = cell.y();
        if (!extent.Contains(c, r)) continue;
        const bool onCursor = c == p.cursor.column && r == p.cursor.row;
        const bool showsLetter =
            p.solution[r][c] != kSpace || (onCursor && p.entries[r][c] != kSpace);
        if (showsLetter && !StaysInItsCell(glyphs, p.entries[r][c])) return false;
    }
    return true;
}

}  // namespace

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

TGlyphCache& TGridRenderer::Glyphs() {
    if (!glyphs_) glyphs_ = std::make_shared<TGlyphCache>();
    return *glyphs_;
}

TMarkStamps& TGridRenderer::Marks() {
    if (!marks_) marks_ = std::make_shared<TMarkStamps>();
    return *marks_;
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

void TGridRenderer::DrawGrid(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight) {
    if (bmp.isNull()) return;
    ++passes_;
    drawn_.valid = false;
    if (!IsDirect(bmp.format())) {
        DrawGridReference(bmp, p, windowWidth, windowHeight, state_);
        return;
    }
    const TExtent extent = DrawableExtent(p);
    TGlyphCache& glyphs = Glyphs();
    const bool cellwise = LettersStayInTheirCells(glyphs, p, extent) &&
                          BitmapIsExactlyTheGrid(bmp, extent, windowWidth, windowHeight);
    const QColor penBefore = state_.pen;
    TSurface s(bmp);
    if (cellwise)
        PaintRowsFromTiles(s, glyphs, p, extent, penBefore.rgb());
    else
        PaintInReferenceOrder(s, bmp, glyphs, p, extent, windowWidth, windowHeight,
                              penBefore.rgb());
    if (extent.Contains(p.cursor.column, p.cursor.row))
        PaintCursor(s, bmp, glyphs, p, p.cursor.column, p.cursor.row);
    if (HasCellMarks(p)) PaintAllMarks(s, bmp, glyphs, Marks(), p, extent);
    FinishState(p, extent);
    Remember(bmp, p, windowWidth, windowHeight, cellwise);
    drawn_.pen = penBefore;
}

void TGridRenderer::Remember(const QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight,
                             bool cellwise) {
    drawn_.valid = cellwise;
    if (!cellwise) return;
    drawn_.isView = false;
    drawn_.key = bmp.cacheKey();
    drawn_.windowWidth = windowWidth;
    drawn_.windowHeight = windowHeight;
    drawn_.extent = DrawableExtent(p);
    drawn_.markEntries = p.markEntries;
    const bool cursor = drawn_.extent.Contains(p.cursor.column, p.cursor.row);
    drawn_.cursorColumn = cursor ? p.cursor.column : -1;
    drawn_.cursorRow = cursor ? p.cursor.row : -1;
    drawn_.solution = p.solution;
    drawn_.entries = p.entries;
    drawn_.dottedLeftEdges = p.dottedLeftEdges;
    drawn_.dottedTopEdges = p.dottedTopEdges;
    drawn_.cellNumbers = p.cellNumbers;
    drawn_.circledCells = p.circledCells;
}

bool TGridRenderer::SameFrame(const QImage& bmp, const TPuzzle& p, int windowWidth,
                              int windowHeight) const {
    // Any window at least one pixel taller than the bitmap puts the outline's bottom edge
    // off it, so the clue panel's growing changes nothing.
    return drawn_.valid && !drawn_.isView && bmp.cacheKey() == drawn_.key &&
           state_.pen == drawn_.pen && windowWidth == drawn_.windowWidth &&
           windowHeight > bmp.height() && p.markEntries == drawn_.markEntries &&
           DrawableExtent(p) == drawn_.extent;
}

bool TGridRenderer::DrawCells(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight,
                              const std::vector<QPoint>& cells, QRegion* changed) {
    if (!SameFrame(bmp, p, windowWidth, windowHeight)) return false;
    const TExtent extent = drawn_.extent;
    TGlyphCache& glyphs = Glyphs();
    if (!CellsStayInside(glyphs, p, extent, cells)) return false;

    TSurface s(bmp);
    const QRgb pen = drawn_.pen.rgb();
    QRegion area;
    for (const QPoint& cell : cells) {
        const int c = cell.x();
        const int r = cell.y();
        if (!extent.Contains(c, r)) continue;
        const QRect interior = CellInterior(c, r);
        s.Fill(interior, kWhite.rgb());
        PaintCellContent(s, bmp, glyphs, p, c, r, pen);
        if (c == p.cursor.column && r == p.cursor.row) PaintCursor(s, bmp, glyphs, p, c, r);
        drawn_.entries[r][c] = p.entries[r][c];
        area += interior;
    }
    if (HasCellMarks(p)) PaintMarks(s, bmp, glyphs, Marks(), p, extent, cells);
    ++passes_;
    FinishState(p, extent);
    const bool cursor = extent.Contains(p.cursor.column, p.cursor.row);
    drawn_.cursorColumn = cursor ? p.cursor.column : -1;
    drawn_.cursorRow = cursor ? p.cursor.row : -1;
    drawn_.key = bmp.cacheKey();
    if (changed) *changed = area;
    return true;
}

namespace {

bool SameCells(const std::vector<TCell>& a, const std::vector<TCell>& b) {
    static_assert(sizeof(TCell) == 2, "cells are compared byte for byte");
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TCell)) == 0);
}

// Adds the cells whose entries differ between two grids of the same size, until there are more
// than `limit`. Blocks of entries are compared with memcmp first: a keystroke changes one of
// 65025.
void AddChangedEntries(const TCellGrid& now, const TCellGrid& before, size_t limit,
                       std::vector<QPoint>& cells) {
    const std::vector<char16_t>& a = now.Cells();
    const std::vector<char16_t>& b = before.Cells();
    const int columns = now.Columns();
    constexpr size_t kBlock = 2048;
    for (size_t start = 0; start < a.size() && cells.size() <= limit; start += kBlock) {
        const size_t n = std::min(kBlock, a.size() - start);
        if (std::memcmp(a.data() + start, b.data() + start, n * sizeof(char16_t)) == 0) continue;
        for (size_t i = start; i < start + n; ++i)
            if (a[i] != b[i]) cells.emplace_back(int(i % columns), int(i / columns));
    }
}

}  // namespace

bool TGridRenderer::OnlyEntriesOrCursorChanged(const QImage& bmp, const TPuzzle& p, int windowWidth,
                                               int windowHeight) const {
    return SameFrame(bmp, p, windowWidth, windowHeight) && p.solution == drawn_.solution &&
           p.entries.Rows() == drawn_.entries.Rows() &&
           p.entries.Columns() == drawn_.entries.Columns() &&
           SameCells(p.dottedLeftEdges, drawn_.dottedLeftEdges) &&
           SameCells(p.dottedTopEdges, drawn_.dottedTopEdges) &&
           p.cellNumbers == drawn_.cellNumbers && p.circledCells == drawn_.circledCells;
}

QRegion TGridRenderer::Redraw(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight) {
    if (OnlyEntriesOrCursorChanged(bmp, p, windowWidth, windowHeight)) {
        const TExtent extent = drawn_.extent;
        const size_t limit = std::max<size_t>(16, size_t(extent.columns) * extent.rows / 8);
        std::vector<QPoint> cells;
        if (drawn_.cursorColumn >= 0) cells.emplace_back(drawn_.cursorColumn, drawn_.cursorRow);
        if (extent.Contains(p.cursor.column, p.cursor.row))
            cells.emplace_back(p.cursor.column, p.cursor.row);
        AddChangedEntries(p.entries, drawn_.entries, limit, cells);
        QRegion changed;
        if (cells.size() <= limit && DrawCells(bmp, p, windowWidth, windowHeight, cells, &changed))
            return changed;
    }
    DrawGrid(bmp, p, windowWidth, windowHeight);
    return QRegion(bmp.rect());
}

// --- a view of the grid at any scale ------------------------------------------------------------

// A cell's interior at one scale, for each letter, font colour and background: white for a
// letter cell, yellow with the cursor's outline for the cursor cell. The letter is drawn as the
// reference draws it, centred in its square on its box, but cut at the interior.
class TScaledTiles {
  public:
    explicit TScaledTiles(const TGridScale& scale) : scale_(scale), font_(LetterFont()) {
        font_.setPixelSize(scale.letterPixels);
    }

    const TGridScale& Scale() const { return scale_; }

    const QImage& Letter(char16_t ch, const QColor& font, const QColor& background) {
        const uint32_t key = uint32_t(ch) | uint32_t(ColourIndex(font, background)) << 16;
        if (auto found = tiles_.find(key); found != tiles_.end()) return found->second;
        // A grid holds few distinct letters; a player typing every symbol there is only costs
        // the tiles again.
        if (tiles_.size() >= kMaxTiles) tiles_.clear();
        return tiles_.emplace(key, Make(ch, font, background)).first->second;
    }

  private:
    static constexpr size_t kMaxTiles = 2048;

    QImage Make(char16_t ch, const QColor& font, const QColor& background) const {
        const int size = scale_.cell - scale_.line;
        QImage tile(size, size, QImage::Format_RGB32);
        tile.fill(background);
        QPainter g(&tile);
        if (background == kYellow) {
            const int l = scale_.line;
            g.fillRect(0, 0, size, l, kNavy);
            g.fillRect(0, size - l, size, l, kNavy);
            g.fillRect(0, 0, l, size, kNavy);
            g.fillRect(size - l, 0, l, size, kNavy);
        }
        g.setFont(font_);
        const QFontMetrics fm(font_, &tile);
        const QString text(QChar{ch});
        const int w = fm.horizontalAdvance(text);
        const int h = fm.height();
        // From the cell's corner to the interior's.
        const int inset = scale_.edge + scale_.line;
        const int x = scale_.letterOffset + (scale_.letterSquare - w) / 2 - inset;
        const int y = scale_.letterOffset + (scale_.letterSquare - h) / 2 - inset;
        g.fillRect(x, y, w, h, background);
        g.setPen(font);
        g.drawText(x, y + fm.ascent(), text);
        return tile;
    }

    TGridScale scale_;
    QFont font_;
    std::unordered_map<uint32_t, QImage> tiles_;
};

namespace {

// The view's 32-bit pixels, addressed in device pixels of the whole grid; every write is
// clipped to one area of the view.
class TViewCanvas {
  public:
    TViewCanvas(QImage& view, QPoint origin, const QRect& area)
        : bits_(view.bits()), bpl_(view.bytesPerLine()), origin_(origin), area_(area) {}

    void Fill(const QRect& inGrid, QRgb colour) {
        const QRect r = inGrid.translated(-origin_) & area_;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(Line(y) + r.left(), r.width(), colour);
    }

    void Outline(const QRect& inGrid, int line, QRgb pen) {
        const int w = inGrid.width();
        const int h = inGrid.height();
        Fill(QRect(inGrid.left(), inGrid.top(), w, line), pen);
        Fill(QRect(inGrid.left(), inGrid.top() + h - line, w, line), pen);
        Fill(QRect(inGrid.left(), inGrid.top(), line, h), pen);
        Fill(QRect(inGrid.left() + w - line, inGrid.top(), line, h), pen);
    }

    // A band of `length` pixels along one axis and `line` across, from `start`: solid, or
    // dotted in pieces of `line` pixels, the first in the pen and the gaps in white.
    void Edge(QPoint start, bool across, int length, int line, bool dotted, QRgb pen) {
        if (!dotted) {
            Fill(across ? QRect(start, QSize(length, line)) : QRect(start, QSize(line, length)),
                 pen);
            return;
        }
        for (int k = 0, piece = 0; k < length; k += line, ++piece) {
            const int n = std::min(line, length - k);
            const QPoint at = start + (across ? QPoint(k, 0) : QPoint(0, k));
            Fill(across ? QRect(at, QSize(n, line)) : QRect(at, QSize(line, n)),
                 piece % 2 ? kWhite.rgb() : pen);
        }
    }

    void Put(QPoint inGrid, const QImage& tile) {
        const QRect placed(inGrid - origin_, tile.size());
        const QRect r = placed & area_;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(tile.constScanLine(y - placed.top()));
            std::memcpy(Line(y) + r.left(), from + (r.left() - placed.left()),
                        sizeof(QRgb) * size_t(r.width()));
        }
    }

  private:
    QRgb* Line(int y) { return reinterpret_cast<QRgb*>(bits_ + qsizetype(y) * bpl_); }

    uchar* bits_;
    qsizetype bpl_;
    QPoint origin_;
    QRect area_;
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

// Steps 1 and 2 of the painting order in a view: white, then each cell's top and left edge,
// and the last column's right edge, which the outline draws in a whole bitmap.
void PaintViewEdges(TViewCanvas& v, const QRect& inGrid, const TPuzzle& p, TExtent extent,
                    const TGridScale& s, QRgb pen) {
    v.Fill(inGrid, kWhite.rgb());
    const TCellRange cells = CellsUnder(inGrid, extent, s);
    for (int r = cells.firstRow; r <= cells.lastRow; ++r)
        for (int c = cells.firstColumn; c <= cells.lastColumn; ++c) {
            const QPoint corner(c * s.cell + s.edge, r * s.cell + s.edge);
            v.Edge(corner, true, s.cell, s.line, p.HasDottedTopEdge(c, r), pen);
            v.Edge(corner, false, s.cell, s.line, p.HasDottedLeftEdge(c, r), pen);
        }
    if (extent.columns > 0)
        v.Fill(QRect(extent.columns * s.cell + s.edge, s.edge, s.line, extent.rows * s.cell), pen);
}

// Steps 3 and 4 for one cell: its block or its letter, or the cursor.
void PaintViewCell(TViewCanvas& v, TScaledTiles& tiles, const TPuzzle& p, int c, int r, QRgb pen) {
    const TGridScale& s = tiles.Scale();
    const char16_t entry = p.entries[r][c];
    const char16_t solution = p.solution[r][c];
    const QColor colour = MarkColour(p.markEntries, entry, solution);
    const QRect interior = s.Interior(c, r);
    if (c == p.cursor.column && r == p.cursor.row) {
        if (solution == kSpace && entry == kSpace) {
            v.Fill(interior, kRed.rgb());
            v.Outline(interior, s.line, kNavy.rgb());
        } else {
            v.Put(interior.topLeft(), tiles.Letter(entry, colour, kYellow));
        }
    } else if (solution == kSpace) {
        v.Fill(interior, kWhite.rgb());
        v.Fill(s.Block(c, r), kNavy.rgb());
        v.Outline(s.Block(c, r), s.line, pen);
    } else {
        v.Put(interior.topLeft(), tiles.Letter(entry, colour, kWhite));
    }
}

// Step 5 in a view: the numbers and rings of `cells`, clipped to `area` (view pixels). They are
// laid out in the unscaled grid's pixels and drawn through the painter at the view's scale, so
// that they come out as crisp as the letters.
void PaintViewMarks(QImage& view, const QRect& area, QPoint origin, const TPuzzle& p,
                    const TCellRange& cells, const TGridScale& s, TCellMarkShapes& shapes) {
    if (!HasCellMarks(p)) return;
    QPainter painter(&view);
    const qreal ratio = view.devicePixelRatio();
    painter.scale(1 / ratio, 1 / ratio);  // from here on, the view's own pixels
    painter.setClipRect(area);
    painter.translate(-origin);
    painter.scale(s.ratio, s.ratio);
    for (int r = cells.firstRow; r <= cells.lastRow; ++r)
        for (int c = cells.firstColumn; c <= cells.lastColumn; ++c)
            PaintCellMarks(painter, p, c, r, CellInterior(c, r), &shapes);
}

// Everything of the view inside `area` (view pixels), in the painting order.
void PaintViewArea(QImage& view, const QRect& area, QPoint origin, TScaledTiles& tiles,
                   TCellMarkShapes& shapes, const TPuzzle& p, TExtent extent, QRgb pen) {
    const QRect inGrid = area.translated(origin);
    const TGridScale& s = tiles.Scale();
    const TCellRange cells = CellsUnder(inGrid, extent, s);
    {
        TViewCanvas v(view, origin, area);
        PaintViewEdges(v, inGrid, p, extent, s, pen);
        for (int r = cells.firstRow; r <= cells.lastRow; ++r)
            for (int c = cells.firstColumn; c <= cells.lastColumn; ++c)
                PaintViewCell(v, tiles, p, c, r, pen);
    }
    PaintViewMarks(view, area, origin, p, cells, s, shapes);
}

}  // namespace

TScaledTiles& TGridRenderer::Tiles(const TGridScale& scale) {
    if (!tiles_ || !(tiles_->Scale() == scale)) tiles_ = std::make_shared<TScaledTiles>(scale);
    return *tiles_;
}

bool TGridRenderer::SameView(const QImage& view, const TPuzzle& p, const TGridScale& scale) const {
    return drawn_.valid && drawn_.isView && view.cacheKey() == drawn_.key &&
           state_.pen == drawn_.pen && scale == drawn_.scale &&
           p.markEntries == drawn_.markEntries && DrawableExtent(p) == drawn_.extent &&
           p.solution == drawn_.solution && p.entries.Rows() == drawn_.entries.Rows() &&
           p.entries.Columns() == drawn_.entries.Columns() &&
           SameCells(p.dottedLeftEdges, drawn_.dottedLeftEdges) &&
           SameCells(p.dottedTopEdges, drawn_.dottedTopEdges);
}

void TGridRenderer::RememberView(const QImage& view, const TPuzzle& p, QPoint origin,
                                 const TGridScale& scale, const QColor& pen,
                                 const std::vector<QPoint>* cells) {
    drawn_.valid = true;
    drawn_.isView = true;
    drawn_.key = view.cacheKey();
    drawn_.origin = origin;
    drawn_.scale = scale;
    drawn_.pen = pen;
    drawn_.extent = DrawableExtent(p);
    drawn_.markEntries = p.markEntries;
    const bool cursor = drawn_.extent.Contains(p.cursor.column, p.cursor.row);
    drawn_.cursorColumn = cursor ? p.cursor.column : -1;
    drawn_.cursorRow = cursor ? p.cursor.row : -1;
    if (cells) {
        // Nothing else changed: SameView compared it all.
        for (const QPoint& cell : *cells)
            if (drawn_.extent.Contains(cell.x(), cell.y()))
                drawn_.entries[cell.y()][cell.x()] = p.entries[cell.y()][cell.x()];
        return;
    }
    drawn_.solution = p.solution;
    drawn_.entries = p.entries;
    drawn_.dottedLeftEdges = p.dottedLeftEdges;
    drawn_.dottedTopEdges = p.dottedTopEdges;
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

QRegion TGridRenderer::DrawView(QImage& view, const TPuzzle& p, QPoint origin,
                                const TGridScale& scale) {
    if (view.isNull() || view.format() != QImage::Format_RGB32) return {};
    const TExtent extent = DrawableExtent(p);
    TScaledTiles& tiles = Tiles(scale);
    const QSize ring = view.size();
    const QRect shown(origin, ring);  // in grid pixels
    const QColor pen = state_.pen;

    // What to paint afresh, in grid pixels: areas of the view, and single cells.
    QRegion areas(shown);
    std::vector<QPoint> cells;
    bool afresh = !SameView(view, p, scale);
    if (!afresh) {
        const size_t limit = std::max<size_t>(16, size_t(extent.columns) * extent.rows / 8);
        if (drawn_.cursorColumn >= 0) cells.emplace_back(drawn_.cursorColumn, drawn_.cursorRow);
        if (extent.Contains(p.cursor.column, p.cursor.row))
            cells.emplace_back(p.cursor.column, p.cursor.row);
        AddChangedEntries(p.entries, drawn_.entries, limit, cells);
        afresh = cells.size() > limit;
        if (afresh)
            cells.clear();
        else
            areas -= QRegion(QRect(drawn_.origin, ring));
    }

    QRegion changed;
    for (const QRect& area : areas) {
        ForEachRingPiece(area, ring, [&](QPoint base, const QRect& piece) {
            PaintViewArea(view, piece, base, tiles, Marks().Shapes(), p, extent, pen.rgb());
        });
        changed += area.translated(-origin);
    }
    for (const QPoint& cell : cells) {
        if (!extent.Contains(cell.x(), cell.y())) continue;
        const QRect interior = scale.Interior(cell.x(), cell.y()) & shown;
        ForEachRingPiece(interior, ring, [&](QPoint base, const QRect& piece) {
            {
                TViewCanvas v(view, base, piece);
                PaintViewCell(v, tiles, p, cell.x(), cell.y(), pen.rgb());
            }
            PaintViewMarks(view, piece, base, p, {cell.x(), cell.x(), cell.y(), cell.y()}, scale,
                           Marks().Shapes());
        });
        if (!interior.isEmpty()) changed += interior.translated(-origin);
    }
    ++passes_;
    FinishState(p, extent);
    RememberView(view, p, origin, scale, pen, afresh ? nullptr : &cells);
    return changed;
}

}  // namespace plenwick
