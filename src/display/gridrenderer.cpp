#include "display/gridrenderer.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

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

}  // namespace

// One character as the reference draws it in a cell: its box (advance x font height) in the
// background colour, then the glyph's pixels in the font colour. Without antialiasing a glyph is
// pure ink or nothing, so it is rendered once and copied; a glyph that blends with what lies
// under it (a colour emoji font) is left to QPainter.
struct TGlyph {
    bool simple = false;     // box plus single-colour ink, stamped from `mask`
    bool contained = false;  // simple, and everything it writes lies in the cell's interior
    // Written pixels' bounds, relative to the cell's corner (c*20, r*20).
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> mask;                // width x height: 0 untouched, 1 background, 2 ink
    std::vector<uint8_t> whole;               // per row: every pixel of the row is written
    std::array<std::vector<QRgb>, 6> stamps;  // by ColourIndex, made when first needed
    std::array<std::vector<QRgb>, 3> tiles;   // by font colour: a cell interior, on white
};

class TGlyphCache {
  public:
    TGlyphCache() : font_(LetterFont()), fm_(font_, &probe_) {
        index_.assign(0x10000, -1);
    }

    const QFont& Font() const { return font_; }
    const QFontMetrics& Metrics() const { return fm_; }

    // Null when the cache is full: such a letter is drawn through QPainter.
    TGlyph* Get(char16_t ch) {
        int32_t& slot = index_[ch];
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
            for (size_t i = 0; i < g.mask.size(); ++i) stamp[i] = g.mask[i] == 2 ? ink : box;
        }
        return stamp.data();
    }

  private:
    // A grid holds at most 65025 letters; a file full of distinct ones would otherwise keep a
    // stamp for each of them.
    static constexpr size_t kMaxGlyphs = 4096;

    TGlyph Make(char16_t ch) const {
        TGlyph g;
        const QString text(QChar{ch});
        const int w = fm_.horizontalAdvance(text);
        const int h = fm_.height();
        if (w < 0 || w > 256 || h <= 0 || h > 256) return g;
        const int boxLeft = 3 + (18 - w) / 2;
        const int boxTop = 3 + (18 - h) / 2;
        // Room for ink beyond the box (accents, overhangs); ink reaching the border may have
        // been cut off, and such a glyph is left to QPainter.
        const int pad = 2 * h + 8;
        const int sw = w + 2 * pad;
        const int sh = h + 2 * pad;
        constexpr QRgb kInk = 0xFF123456;
        const QRgb grounds[2] = {0xFFFEFDFC, 0xFF010203};
        QImage renders[2];
        for (int i = 0; i < 2; ++i) {
            renders[i] = QImage(sw, sh, QImage::Format_RGB32);
            renders[i].fill(grounds[i]);
            QPainter painter(&renders[i]);
            painter.setFont(font_);
            painter.setPen(QColor::fromRgb(kInk));
            painter.drawText(pad, pad + fm_.ascent(), text);
        }
        std::vector<uint8_t> mask(size_t(sw) * sh, 0);
        for (int y = 0; y < sh; ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(renders[0].constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(renders[1].constScanLine(y));
            for (int x = 0; x < sw; ++x) {
                const bool blank = a[x] == grounds[0] && b[x] == grounds[1];
                const bool ink = a[x] == kInk && b[x] == kInk;
                if (!blank && !ink) return g;
                if (ink && (x == 0 || y == 0 || x == sw - 1 || y == sh - 1)) return g;
                if (ink) mask[size_t(y) * sw + x] = 2;
            }
        }
        for (int y = pad; y < pad + h; ++y)
            for (int x = pad; x < pad + w; ++x)
                if (mask[size_t(y) * sw + x] == 0) mask[size_t(y) * sw + x] = 1;

        int x0 = sw, y0 = sh, x1 = -1, y1 = -1;
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                if (mask[size_t(y) * sw + x]) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        g.simple = true;
        if (x1 >= 0) {
            g.left = boxLeft - pad + x0;
            g.top = boxTop - pad + y0;
            g.width = x1 - x0 + 1;
            g.height = y1 - y0 + 1;
            g.mask.resize(size_t(g.width) * g.height);
            g.whole.assign(size_t(g.height), 1);
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    const uint8_t m = mask[size_t(y + y0) * sw + x + x0];
                    g.mask[size_t(y) * g.width + x] = m;
                    if (!m) g.whole[size_t(y)] = 0;
                }
        }
        g.contained = g.width == 0 || (g.left >= kInteriorOffset && g.top >= kInteriorOffset &&
                                       g.left + g.width <= kInteriorOffset + kInteriorSize &&
                                       g.top + g.height <= kInteriorOffset + kInteriorSize);
        return g;
    }

    QImage probe_{1, 1, QImage::Format_RGB32};  // metrics as on a bitmap of the default dpi
    QFont font_;
    QFontMetrics fm_;
    std::vector<int32_t> index_;  // by code unit: position in glyphs_, -1 not made yet
    std::vector<TGlyph> glyphs_;
};

namespace {

// Paints one cell's letter at the cell corner (x, y), as the reference's centred text does.
void PutLetter(TSurface& s, QImage& bmp, TGlyphCache& cache, int x, int y, char16_t ch,
               const QColor& font, const QColor& background) {
    TGlyph* g = cache.Get(ch);
    if (!g || !g->simple) {
        const QString text(QChar{ch});
        const QFontMetrics& fm = cache.Metrics();
        const int w = fm.horizontalAdvance(text);
        const int h = fm.height();
        const int left = x + 3 + (18 - w) / 2;
        const int top = y + 3 + (18 - h) / 2;
        {
            QPainter painter(&bmp);
            painter.setFont(cache.Font());
            painter.fillRect(left, top, w, h, background);
            painter.setPen(font);
            painter.drawText(left, top + fm.ascent(), text);
        }
        s.Refresh();
        return;
    }
    if (g->width == 0) return;
    const QRgb* stamp = TGlyphCache::Stamp(*g, font, background);
    const int x0 = x + g->left;
    const bool inside = x0 >= 0 && x0 + g->width <= s.Width();
    for (int j = 0; j < g->height; ++j) {
        const int yy = y + g->top + j;
        if (yy < 0 || yy >= s.Height()) continue;
        const QRgb* from = stamp + size_t(j) * g->width;
        QRgb* line = s.Line(yy);
        if (inside && g->whole[size_t(j)]) {
            std::memcpy(line + x0, from, sizeof(QRgb) * size_t(g->width));
            continue;
        }
        const uint8_t* m = g->mask.data() + size_t(j) * g->width;
        for (int i = 0; i < g->width; ++i)
            if (m[i] && x0 + i >= 0 && x0 + i < s.Width()) line[x0 + i] = from[i];
    }
}

// The navy square of a block cell with its corner at (x, y).
void PutBlock(TSurface& s, int x, int y, QRgb pen) {
    s.Rectangle(x + 3, y + 3, x + 20, y + 20, kNavy.rgb(), pen);
}

// The 19x19 interior of a cell as edges-then-cells leaves it: white, then the block
// (glyph == nullptr, drawn with the pen `colour`) or the letter in the font colour `colour`.
// Only for letters whose glyph stays inside the interior.
void ComposeInterior(TGlyphCache& cache, TGlyph* glyph, char16_t ch, QRgb colour,
                     std::vector<QRgb>& tile) {
    QImage cell(kCellSize + 2, kCellSize + 2, QImage::Format_RGB32);
    cell.fill(kWhite);
    TSurface s(cell);
    if (glyph)
        PutLetter(s, cell, cache, 0, 0, ch, QColor::fromRgb(colour), kWhite);
    else
        PutBlock(s, 0, 0, colour);
    tile.resize(size_t(kInteriorSize) * kInteriorSize);
    for (int j = 0; j < kInteriorSize; ++j) {
        const QRgb* from = reinterpret_cast<const QRgb*>(cell.constScanLine(kInteriorOffset + j)) + kInteriorOffset;
        std::copy_n(from, kInteriorSize, tile.data() + size_t(j) * kInteriorSize);
    }
}

// A letter's interior tile is kept with its glyph, one for each font colour.
const QRgb* LetterTile(TGlyphCache& cache, char16_t ch, const QColor& font) {
    TGlyph* glyph = cache.Get(ch);
    std::vector<QRgb>& tile =
        glyph->tiles[size_t(ColourIndex(font, kWhite) / 2)];
    if (tile.empty()) ComposeInterior(cache, glyph, ch, font.rgb(), tile);
    return tile.data();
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

void TGridRenderer::FinishState(const TPuzzle& p, TExtent extent) {
    const int columns = extent.columns;
    const int rows = extent.rows;
    state_.brush = kWhite;
    // The last letter drawn sets the font colour, unless the cursor sets it again.
    for (int c = columns - 1, found = 0; c >= 0 && !found; --c)
        for (int r = rows - 1; r >= 0; --r)
            if (p.IsLetterCell(c, r)) {
                state_.font = MarkColour(p.markEntries, p.entries[r][c], p.solution[r][c]);
                found = 1;
                break;
            }
    const int cx = p.cursor.column;
    const int cy = p.cursor.row;
    if (cx >= columns || cy >= rows) return;
    state_.brush = kYellow;
    state_.pen = kNavy;
    state_.font = kBlack;
    const char16_t entry = p.entries[cy][cx];
    const char16_t solution = p.solution[cy][cx];
    if (solution == kSpace && entry == kSpace)
        state_.brush = kWhite;
    else if (p.markEntries)
        state_.font = MarkColour(true, entry, solution);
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
    const int columns = extent.columns;
    const int rows = extent.rows;
    const int cx = p.cursor.column;
    const int cy = p.cursor.row;
    const bool cursor = cx < columns && cy < rows;
    TGlyphCache& glyphs = Glyphs();
    const QColor penBefore = state_.pen;

    // When every letter stays inside its cell the cells can be painted in any order; otherwise
    // a wide letter overlaps its neighbours and the documented order decides which pixel wins.
    bool cellwise = columns > 0 && rows > 0;
    for (int r = 0; r < rows && cellwise; ++r) {
        const char16_t* mat = p.solution[r];
        const char16_t* res = p.entries[r];
        for (int c = 0; c < columns; ++c) {
            if (mat[c] == kSpace) continue;
            const TGlyph* g = glyphs.Get(res[c]);
            if (!g || !g->contained) {
                cellwise = false;
                break;
            }
        }
    }
    if (cellwise && cursor) {
        const TGlyph* g = glyphs.Get(p.entries[cy][cx]);
        cellwise = g && g->contained;
    }
    // The bitmap is exactly the grid, the outline's right edge on its last column and its
    // bottom edge below it.
    const bool frame = bmp.width() == columns * kCellSize + 2 && bmp.height() == rows * kCellSize + 1 &&
                       windowWidth == bmp.width() && windowHeight > bmp.height();

    TSurface s(bmp);
    const QRgb pen = state_.pen.rgb();
    const QRgb white = kWhite.rgb();

    if (cellwise && frame) {
        // Every pixel row is written once, left to right: a cell's left edge pixel, then its
        // interior from a tile composed once per kind of cell (a block, or a letter in a colour).
        // Edges alone, then blocks and letters over them, would write most of 100 MB twice.
        std::vector<QRgb> blockTile;  // its outline takes the pen, so it is made for each pass
        ComposeInterior(glyphs, nullptr, 0, pen, blockTile);
        const int right = columns * kCellSize + 1;  // the last column's right edge
        std::vector<const QRgb*> tiles(static_cast<size_t>(columns));
        std::vector<uint8_t> dotH(static_cast<size_t>(columns));
        std::vector<uint8_t> dotV(static_cast<size_t>(columns));
        for (int r = 0; r < rows; ++r) {
            const char16_t* mat = p.solution[r];
            const char16_t* res = p.entries[r];
            for (int c = 0; c < columns; ++c) {
                tiles[size_t(c)] = mat[c] == kSpace ? blockTile.data()
                                                    : LetterTile(glyphs, res[c],
                                                                 MarkColour(p.markEntries, res[c], mat[c]));
                dotH[size_t(c)] = p.HasDottedLeftEdge(c, r);
                dotV[size_t(c)] = p.HasDottedTopEdge(c, r);
            }
            const int y = r * kCellSize + 1;
            QRgb* top = s.Line(y);
            std::fill_n(top + 1, right, pen);
            for (int c = 0; c < columns; ++c)
                if (dotV[size_t(c)])
                    for (int k = 1; k < kCellSize; k += 2) top[c * kCellSize + 1 + k] = white;
            for (int k = 1; k < kCellSize; ++k) {
                QRgb* line = s.Line(y + k);
                const size_t offset = size_t(k - 1) * kInteriorSize;
                const bool gap = k % 2;
                for (int c = 0; c < columns; ++c) {
                    QRgb* cell = line + c * kCellSize + 1;
                    cell[0] = gap && dotH[size_t(c)] ? white : pen;
                    std::memcpy(cell + 1, tiles[size_t(c)] + offset, sizeof(QRgb) * kInteriorSize);
                }
                line[right] = pen;
            }
        }
    } else {
        s.Rectangle(1, 1, windowWidth, windowHeight, white, pen);
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r) {
                const int x = c * kCellSize + 1;
                const int y = r * kCellSize + 1;
                s.HorizontalLine(x, x + kCellSize, y, p.HasDottedTopEdge(c, r), pen, white);
                s.VerticalLine(x, y, y + kCellSize, p.HasDottedLeftEdge(c, r), pen, white);
            }
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r) {
                if (!p.IsLetterCell(c, r))
                    PutBlock(s, c * kCellSize, r * kCellSize, pen);
                else
                    PutLetter(s, bmp, glyphs, c * kCellSize, r * kCellSize, p.entries[r][c],
                              MarkColour(p.markEntries, p.entries[r][c], p.solution[r][c]), kWhite);
            }
    }

    if (cursor) {
        const int x = cx * kCellSize;
        const int y = cy * kCellSize;
        const char16_t entry = p.entries[cy][cx];
        const char16_t solution = p.solution[cy][cx];
        const bool emptyBlock = solution == kSpace && entry == kSpace;
        s.Rectangle(x + 2, y + 2, x + 21, y + 21, (emptyBlock ? kRed : kYellow).rgb(), kNavy.rgb());
        if (!emptyBlock)
            PutLetter(s, bmp, glyphs, x, y, entry,
                      p.markEntries ? MarkColour(true, entry, solution) : kBlack, kYellow);
    }
    FinishState(p, extent);
    Remember(bmp, p, windowWidth, windowHeight, cellwise && frame);
    drawn_.pen = penBefore;
}

void TGridRenderer::Remember(const QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight,
                             bool cellwise) {
    drawn_.valid = cellwise;
    if (!cellwise) return;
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
}

bool TGridRenderer::SameFrame(const QImage& bmp, const TPuzzle& p, int windowWidth,
                              int windowHeight) const {
    // Any window at least one pixel taller than the bitmap puts the outline's bottom edge
    // off it, so the clue panel's growing changes nothing.
    return drawn_.valid && bmp.cacheKey() == drawn_.key && state_.pen == drawn_.pen &&
           windowWidth == drawn_.windowWidth && windowHeight > bmp.height() &&
           p.markEntries == drawn_.markEntries &&
           DrawableExtent(p) == drawn_.extent;
}

bool TGridRenderer::DrawCells(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight,
                              const std::vector<QPoint>& cells, QRegion* changed) {
    if (!SameFrame(bmp, p, windowWidth, windowHeight)) return false;
    const TExtent extent = drawn_.extent;
    const int columns = extent.columns;
    const int rows = extent.rows;
    const int cx = p.cursor.column;
    const int cy = p.cursor.row;
    const bool cursor = cx < columns && cy < rows;
    auto inside = [&](const QPoint& cell) {
        return cell.x() >= 0 && cell.y() >= 0 && cell.x() < columns && cell.y() < rows;
    };
    TGlyphCache& glyphs = Glyphs();
    for (const QPoint& cell : cells) {
        if (!inside(cell)) continue;
        const int c = cell.x();
        const int r = cell.y();
        const bool onCursor = cursor && c == cx && r == cy;
        if (p.solution[r][c] == kSpace && !(onCursor && p.entries[r][c] != kSpace)) continue;
        const TGlyph* g = glyphs.Get(p.entries[r][c]);
        if (!g || !g->contained) return false;
    }

    TSurface s(bmp);
    const QRgb pen = drawn_.pen.rgb();
    QRegion area;
    for (const QPoint& cell : cells) {
        if (!inside(cell)) continue;
        const int c = cell.x();
        const int r = cell.y();
        const int x = c * kCellSize;
        const int y = r * kCellSize;
        s.Fill(x + kInteriorOffset, y + kInteriorOffset, x + kInteriorOffset + kInteriorSize, y + kInteriorOffset + kInteriorSize,
               kWhite.rgb());
        const char16_t entry = p.entries[r][c];
        const char16_t solution = p.solution[r][c];
        if (solution == kSpace)
            PutBlock(s, x, y, pen);
        else
            PutLetter(s, bmp, glyphs, x, y, entry, MarkColour(p.markEntries, entry, solution), kWhite);
        if (cursor && c == cx && r == cy) {
            const bool emptyBlock = solution == kSpace && entry == kSpace;
            s.Rectangle(x + 2, y + 2, x + 21, y + 21, (emptyBlock ? kRed : kYellow).rgb(),
                        kNavy.rgb());
            if (!emptyBlock)
                PutLetter(s, bmp, glyphs, x, y, entry,
                          p.markEntries ? MarkColour(true, entry, solution) : kBlack, kYellow);
        }
        drawn_.entries[r][c] = entry;
        area += QRect(x + kInteriorOffset, y + kInteriorOffset, kInteriorSize, kInteriorSize);
    }
    ++passes_;
    FinishState(p, extent);
    drawn_.cursorColumn = cursor ? cx : -1;
    drawn_.cursorRow = cursor ? cy : -1;
    drawn_.key = bmp.cacheKey();
    if (changed) *changed = area;
    return true;
}

QRegion TGridRenderer::Redraw(QImage& bmp, const TPuzzle& p, int windowWidth, int windowHeight) {
    static_assert(sizeof(TCell) == 2, "separators are compared byte for byte");
    auto sameDots = [](const std::vector<TCell>& a, const std::vector<TCell>& b) {
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TCell)) == 0);
    };
    if (SameFrame(bmp, p, windowWidth, windowHeight) && p.solution == drawn_.solution &&
        p.entries.Rows() == drawn_.entries.Rows() && p.entries.Columns() == drawn_.entries.Columns() &&
        sameDots(p.dottedLeftEdges, drawn_.dottedLeftEdges) && sameDots(p.dottedTopEdges, drawn_.dottedTopEdges)) {
        std::vector<QPoint> cells;
        const size_t limit = std::max<size_t>(16, size_t(drawn_.extent.columns) * drawn_.extent.rows / 8);
        if (drawn_.cursorColumn >= 0) cells.emplace_back(drawn_.cursorColumn, drawn_.cursorRow);
        if (drawn_.extent.Contains(p.cursor.column, p.cursor.row)) cells.emplace_back(p.cursor.column, p.cursor.row);
        // Blocks of entries compared with memcmp first: a keystroke changes one of 65025.
        const auto& now = p.entries.Cells();
        const auto& before = drawn_.entries.Cells();
        const int cols = p.entries.Columns();
        constexpr size_t kBlock = 2048;
        for (size_t start = 0; start < now.size() && cells.size() <= limit; start += kBlock) {
            const size_t n = std::min(kBlock, now.size() - start);
            if (std::memcmp(now.data() + start, before.data() + start, n * sizeof(char16_t)) == 0)
                continue;
            for (size_t i = start; i < start + n; ++i)
                if (now[i] != before[i]) cells.emplace_back(int(i % cols), int(i / cols));
        }
        QRegion changed;
        if (cells.size() <= limit && DrawCells(bmp, p, windowWidth, windowHeight, cells, &changed))
            return changed;
    }
    DrawGrid(bmp, p, windowWidth, windowHeight);
    return QRegion(bmp.rect());
}

}  // namespace plenwick
