#include "display/cluepanel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

#include "display/gridgeometry.h"

namespace plenwick {

namespace {

constexpr int kFrame = 2;   // sunken client edge of the text box, each side
constexpr int kMargin = 2;  // inner margin of the text box, each side
constexpr int kMaxLineLength = 4096;

// Splits at CR, LF and CR LF; a text ending in a line break yields a final empty paragraph.
QStringList Paragraphs(const QString& text) {
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch != u'\r' && ch != u'\n') continue;
        result << text.mid(start, i - start);
        if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    result << text.mid(start);
    return result;
}

// The window surface from the separator row down, addressed in window coordinates.
class TPanelCanvas {
  public:
    // Only `clip` (window coordinates) is painted; the rest of the image keeps its pixels.
    TPanelCanvas(QImage& image, int originY, const QRect& clip) : g_(&image) {
        g_.translate(0, -originY);
        g_.setClipRect(clip);
    }

    void Fill(int l, int t, int r, int b, const QColor& colour) {
        if (r > l && b > t) g_.fillRect(l, t, r - l, b - t, colour);
    }

    // Lines run along one axis and leave out their end point.
    void Line(int x0, int y0, int x1, int y1, const QColor& pen) {
        if (y0 == y1 && x0 != x1) {
            const int step = x1 > x0 ? 1 : -1;
            const int from = x1 > x0 ? x0 : x1 + 1;
            g_.fillRect(from, y0, (x1 - x0) * step, 1, pen);
        } else if (x0 == x1 && y0 != y1) {
            const int step = y1 > y0 ? 1 : -1;
            const int from = y1 > y0 ? y0 : y1 + 1;
            g_.fillRect(x0, from, 1, (y1 - y0) * step, pen);
        }
    }

    void Text(int x, int y, const QString& text, const QFont& font, const QColor& colour,
              const QColor& background) {
        const QFontMetrics fm(font);
        g_.fillRect(x, y, fm.horizontalAdvance(text), fm.height(), background);
        g_.setFont(font);
        g_.setPen(colour);
        g_.drawText(x, y + fm.ascent(), text);
    }

    void Clear(const QRect& area) { g_.fillRect(area, Qt::white); }

    void Icon(int x, int y, const QImage& icon) {
        if (!icon.isNull()) g_.drawImage(x, y, icon);
    }

  private:
    QPainter g_;
};

}  // namespace

QStringList WrapClue(const QString& text, int outerWidth) {
    QStringList lines;
    if (text.isEmpty()) return lines;
    const int usable = std::max(0, outerWidth - 2 * kFrame - 2 * kMargin);
    const QFont font = TCluePanel::ClueFont();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    const QStringList paragraphs = Paragraphs(text);
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(usable);
            lines << paragraph.mid(line.textStart(), std::min(line.textLength(), kMaxLineLength));
        }
        layout.endLayout();
    }
    if (lines.last().isEmpty() && paragraphs.size() > 1) lines.removeLast();
    return lines;
}

TCluePanel::TCluePanel(QImage iconRight, QImage iconDown)
    : iconRight_(std::move(iconRight)), iconDown_(std::move(iconDown)) {}

QFont TCluePanel::ClueFont(bool bold) {
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

int TCluePanel::LineHeight() {
    return QFontMetrics(ClueFont()).height();
}

int TCluePanel::DrawCluePanel(const TPuzzle& p, int windowWidth) {
    const QFont font = ClueFont();
    const int h = QFontMetrics(font).height();
    int top = GridBitmapSize(p).height() + 1;
    const int originY = top - 1;
    const int memoWidth = p.columns * kCellSize - 2;
    const QStringList lh = WrapClue(p.AcrossClue(), memoWidth);
    const QStringList lv = WrapClue(p.DownClue(), memoWidth);
    const bool titleOnly = lh.isEmpty() && lv.isEmpty();
    // No window grows past Qt's largest widget size, whatever the clue's length.
    const int windowHeight =
        titleOnly ? top + 20
                  : int(std::min<qint64>((lh.size() + lv.size()) * qint64(h) + top + 6,
                                         kMaxWindowHeight));

    if (windowWidth <= 0) {
        image_ = QImage();
        layout_ = TLayout();
        changed_ = QRect();
        if (!titleOnly) pen_ = kGrey;
        return windowHeight;
    }
    const TLayout layout{
        windowWidth, windowHeight, originY,   std::min(windowHeight - originY, kMaxImageHeight),
        titleOnly,   lh.size(),    lv.size(), (titleOnly ? pen_ : kGrey).rgb()};

    // Where this pass puts text and icons: the text's background box and every pixel its
    // glyphs may cover, with a pixel to spare.
    QRect ink;
    auto text = [&](int x, int y, const QString& line, const QFont& f) {
        const QFontMetrics fm(f);
        ink |= QRect(x, y, fm.horizontalAdvance(line), fm.height());
        ink |= fm.boundingRect(line).translated(x, y + fm.ascent()).adjusted(-1, -1, 1, 1);
    };
    if (titleOnly) {
        text(2, top + 1, p.title, ClueFont(true));
    } else {
        int y = top + 1;
        if (!lh.isEmpty()) {
            ink |= QRect(QPoint(0, y), iconRight_.size());
            for (qsizetype i = 0; i < lh.size(); ++i) text(18, y + int(i) * h, lh[i], font);
            y += int(lh.size()) * h;
        }
        y += 2;
        if (!lv.isEmpty()) {
            ink |= QRect(QPoint(0, y), iconDown_.size());
            for (qsizetype i = 0; i < lv.size(); ++i) text(18, y + int(i) * h, lv[i], font);
        }
    }

    // With the same layout the two passes differ only where either one's texts lie, so the
    // pass is painted there alone: a 255-column panel is 5102 pixels wide, its texts a few
    // hundred.
    const QRect whole(0, originY, windowWidth, layout.imageHeight);
    const bool partial = !image_.isNull() && layout == layout_;
    if (!partial && image_.size() != whole.size())
        image_ = QImage(whole.size(), QImage::Format_RGB32);
    changed_ = partial ? (ink | ink_) & whole : whole;
    layout_ = layout;
    ink_ = ink;
    TPanelCanvas canvas(image_, originY, changed_);
    canvas.Clear(changed_);

    if (titleOnly) {
        canvas.Fill(0, top, windowWidth, windowHeight, kMoneyGreen);
        canvas.Line(windowWidth, top - 1, 0, top - 1, pen_);
        top += 1;
        canvas.Text(2, top, p.title, ClueFont(true), kGrey, kMoneyGreen);
        return windowHeight;
    }

    pen_ = kGrey;
    canvas.Fill(0, top, windowWidth, windowHeight, kCream);
    canvas.Line(windowWidth, top - 1, 0, top - 1, pen_);
    top += 1;
    canvas.Line(0, top, 0, windowHeight - 1, pen_);
    canvas.Line(0, windowHeight - 1, windowWidth - 1, windowHeight - 1, pen_);
    canvas.Line(windowWidth - 1, windowHeight - 1, windowWidth - 1, top, pen_);
    if (!lh.isEmpty()) {
        canvas.Icon(0, top, iconRight_);
        const QColor colour = p.TypingAcross() ? kBlack : kGrey;
        for (qsizetype i = 0; i < lh.size(); ++i)
            canvas.Text(18, top + int(i) * h, lh[i], font, colour, kCream);
        top += int(lh.size()) * h;
    }
    top += 2;
    if (!lv.isEmpty()) {
        canvas.Icon(0, top, iconDown_);
        const QColor colour = p.TypingAcross() ? kGrey : kBlack;
        for (qsizetype i = 0; i < lv.size(); ++i)
            canvas.Text(18, top + int(i) * h, lv[i], font, colour, kCream);
    }
    return windowHeight;
}

}  // namespace plenwick
