#include "display/celltiles.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTextLine>
#include <cmath>

#include "display/cellmarks.h"
#include "display/gridstyle.h"

namespace plenwick {

namespace {

using TKind = TTileStyle::TKind;

// A character is rendered on two grounds far apart: a pixel outside the interior that shows its
// ground in neither render was written.
constexpr std::array<QRgb, 2> kGrounds = {0xFFFEFDFC, 0xFF010203};

QFont LetterFontAt(const TGridScale& scale) {
    QFont font = LetterFont();
    font.setPixelSize(scale.letterPixels);
    return font;
}

// The pixels of `area` of `image`, row by row.
std::vector<QRgb> PixelsOf(const QImage& image, const QRect& area) {
    std::vector<QRgb> pixels(size_t(area.width()) * area.height());
    for (int y = 0; y < area.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(area.top() + y));
        std::copy_n(line + area.left(), area.width(), pixels.data() + size_t(y) * area.width());
    }
    return pixels;
}

// The cell's interior as every pass draws it: the background, the cursor's frame, then the
// character centred in its square on its box, or a block's square. The character is drawn as
// the reference draws it; whatever of it reaches beyond the interior is cut off here and marks
// the tile as not contained.
TTile MakeCellTile(char16_t ch, const TTileStyle& style, const TGridScale& scale) {
    const int n = scale.cell - scale.line;
    const int l = scale.line;
    const QFont font = LetterFontAt(scale);
    const QImage probe(1, 1, QImage::Format_RGB32);
    const QFontMetrics fm(font, &probe);
    const QString text(QChar{ch});
    const int w = std::clamp(fm.horizontalAdvance(text), 0, 1024);
    const int h = std::clamp(fm.height(), 0, 1024);
    const bool letter = style.kind == TKind::Letter;
    const int pad = letter ? 2 * h + 8 : 0;
    const QRect interior(pad, pad, n, n);
    // From the cell's corner to the interior's.
    const int inset = scale.edge + l;
    const QPoint box =
        interior.topLeft() + QPoint(scale.letterOffset + (scale.letterSquare - w) / 2 - inset,
                                    scale.letterOffset + (scale.letterSquare - h) / 2 - inset);

    TTile tile;
    tile.area = QRect(0, 0, n, n);
    std::array<QImage, 2> renders;
    for (size_t i = 0; i < (letter ? 2 : 1); ++i) {
        QImage& image = renders[i];
        image = QImage(n + 2 * pad, n + 2 * pad, QImage::Format_RGB32);
        image.fill(kGrounds[i]);
        QPainter g(&image);
        if (style.kind == TKind::Block) {
            g.fillRect(interior, QColor::fromRgb(gridcolour::kWhite.rgb()));
            const QRect square = interior.adjusted(l, l, -l, -l);
            g.fillRect(square, gridcolour::kNavy);
            const QColor pen = QColor::fromRgb(style.ink);
            g.fillRect(square.left(), square.top(), square.width(), l, pen);
            g.fillRect(square.left(), square.bottom() + 1 - l, square.width(), l, pen);
            g.fillRect(square.left(), square.top(), l, square.height(), pen);
            g.fillRect(square.right() + 1 - l, square.top(), l, square.height(), pen);
            continue;
        }
        g.fillRect(interior, QColor::fromRgb(style.background));
        if (style.frame) {
            const QColor frame = QColor::fromRgb(style.frame);
            g.fillRect(pad, pad, n, l, frame);
            g.fillRect(pad, pad + n - l, n, l, frame);
            g.fillRect(pad, pad, l, n, frame);
            g.fillRect(pad + n - l, pad, l, n, frame);
        }
        if (!letter) continue;
        g.setFont(font);
        g.fillRect(box.x(), box.y(), w, h, QColor::fromRgb(style.background));
        g.setPen(QColor::fromRgb(style.ink));
        g.drawText(box.x(), box.y() + fm.ascent(), text);
    }
    tile.pixels = PixelsOf(renders[0], interior);
    if (letter)
        for (int y = 0; y < renders[0].height() && tile.contained; ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(renders[0].constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(renders[1].constScanLine(y));
            for (int x = 0; x < renders[0].width(); ++x)
                if (!interior.contains(x, y) && (a[x] != kGrounds[0] || b[x] != kGrounds[1])) {
                    tile.contained = false;
                    break;
                }
        }
    return tile;
}

// The letter of a numbered cell, lowered below the number, as the reference paints it over the
// interior inside the cursor's frame.
TTile MakeLetterBelowNumber(char16_t ch, const TTileStyle& style) {
    const QRect interior(0, 0, kInteriorSize, kInteriorSize);
    QImage image(interior.size(), QImage::Format_RGB32);
    image.fill(style.background);
    {
        QPainter painter(&image);
        PaintLetterBelowNumber(painter, interior, ch, QColor::fromRgb(style.ink),
                               QColor::fromRgb(style.background));
    }
    TTile tile;
    tile.area = interior.adjusted(1, 1, -1, -1);
    tile.pixels = PixelsOf(image, tile.area);
    return tile;
}

// One digit of a number as drawText sets it in a row of digits: its ink, from where the pen
// starts on the baseline, and how far the pen then moves. A digit that blends with its ground
// or moves the pen by part of a pixel is not usable: its number is left to QPainter.
TTile MakeDigit(char16_t ch, const TTileStyle& style) {
    constexpr QRgb kInk = 0xFF123456;
    const QFont font = CellNumberFont();
    const QImage probe(1, 1, QImage::Format_RGB32);
    const QFontMetrics metrics(font, &probe);
    const QString text(QChar{ch});
    QTextLayout layout(text, font, &probe);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal width = line.horizontalAdvance();

    TTile tile;
    tile.usable = width == std::round(width);
    tile.advance = int(width);
    const int height = metrics.height();
    const int pad = 2 * height + 8;
    const QSize canvas(metrics.horizontalAdvance(text) + 2 * pad, height + 2 * pad);
    const QPoint pen(pad, pad + metrics.ascent());
    std::array<QImage, 2> renders;
    for (size_t i = 0; i < renders.size(); ++i) {
        renders[i] = QImage(canvas, QImage::Format_RGB32);
        renders[i].fill(kGrounds[i]);
        QPainter painter(&renders[i]);
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(kInk));
        painter.drawText(pen, text);
    }
    QRect inked;
    for (int y = 0; y < canvas.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(renders[0].constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(renders[1].constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            const bool blank = a[x] == kGrounds[0] && b[x] == kGrounds[1];
            const bool ink = a[x] == kInk && b[x] == kInk;
            const bool border =
                x == 0 || y == 0 || x == canvas.width() - 1 || y == canvas.height() - 1;
            if ((!blank && !ink) || (ink && border)) tile.usable = false;
            if (ink) inked |= QRect(x, y, 1, 1);
        }
    }
    if (!tile.usable) return tile;
    tile.area = inked.translated(-pen);
    tile.pixels.assign(size_t(inked.width()) * inked.height(), style.ink);
    tile.written.assign(tile.pixels.size(), 0);
    for (int y = 0; y < inked.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(renders[0].constScanLine(inked.top() + y));
        for (int x = 0; x < inked.width(); ++x)
            tile.written[size_t(y) * inked.width() + x] = a[inked.left() + x] == kInk;
    }
    return tile;
}

TTile MakeTile(char16_t ch, const TTileStyle& style, const TGridScale& scale) {
    switch (style.kind) {
        case TKind::LetterBelowNumber:
            return MakeLetterBelowNumber(ch, style);
        case TKind::Digit:
            return MakeDigit(ch, style);
        default:
            return MakeCellTile(ch, style, scale);
    }
}

}  // namespace

TCellTiles::TPalette& TCellTiles::PaletteFor(const TTileStyle& style, const TGridScale& scale) {
    if (last_ && last_->style == style && last_->scale == scale) return *last_;
    for (const std::unique_ptr<TPalette>& palette : palettes_)
        if (palette->style == style && palette->scale == scale) return *(last_ = palette.get());
    palettes_.push_back(std::make_unique<TPalette>());
    last_ = palettes_.back().get();
    last_->style = style;
    last_->scale = scale;
    return *last_;
}

const TTile& TCellTiles::Get(char16_t ch, const TTileStyle& style, const TGridScale& scale) {
    TPalette& palette = PaletteFor(style, scale);
    std::unique_ptr<TIndexBlock>& block = palette.index[ch >> 8];
    if (!block) {
        block = std::make_unique<TIndexBlock>();
        block->fill(-1);
    }
    int32_t& slot = (*block)[ch & 0xFF];
    if (slot < 0) {
        slot = int32_t(palette.tiles.size());
        palette.tiles.push_back(MakeTile(ch, style, scale));
        ++count_;
    }
    return palette.tiles[size_t(slot)];
}

void TCellTiles::Trim() {
    if (count_ <= kMaxTiles) return;
    palettes_.clear();
    last_ = nullptr;
    count_ = 0;
}

}  // namespace plenwick
