#include "display/cluepanel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <vector>

#include "display/gridgeometry.h"

namespace plenwick {

namespace {

constexpr int kFrame = 2;   // sunken client edge of the text box, each side
constexpr int kMargin = 2;  // inner margin of the text box, each side
constexpr int kMaxLineLength = 4096;

// The panel's rows below the separator line, from the top: one blank row, then the clues (or
// the title), each line as high as the font; between the across and the down clue two more
// rows, and below the last line two rows and the frame's bottom line.
constexpr int kContentTop = 1;
constexpr int kGapBetweenClues = 2;
constexpr int kBelowClues = 3;
constexpr int kTitleStripHeight = 20;
constexpr int kTitleLeft = 2;
constexpr int kClueLeft = 18;  // right of the direction icons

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

// Where one pass puts its icons and lines of text, in window coordinates.
struct TPanelLayout {
    int top = 0;  // the first row below the separator line
    int windowHeight = 0;
    bool titleOnly = false;
    qsizetype acrossLines = 0;
    qsizetype downLines = 0;
    QFont font;
    QColor background;
    struct TItem {
        QPoint at;
        const QImage* icon = nullptr;  // an icon, or else a line of text
        QString text;
        QColor colour;
    };
    std::vector<TItem> items;  // in painting order
};

void AddClue(TPanelLayout& layout, const QImage& icon, const QStringList& lines, int y,
             int lineHeight, const QColor& colour) {
    if (lines.isEmpty()) return;
    layout.items.push_back({QPoint(0, y), &icon, {}, {}});
    for (qsizetype i = 0; i < lines.size(); ++i)
        layout.items.push_back(
            {QPoint(kClueLeft, y + int(i) * lineHeight), nullptr, lines[i], colour});
}

// The clue of the word across and of the word down through the cursor, the one being typed in
// black and the other in grey; the title alone when neither has a clue.
TPanelLayout LayOut(const TPuzzle& p, const QImage& iconAcross, const QImage& iconDown) {
    TPanelLayout layout;
    layout.top = GridBitmapSize(p).height() + 1;
    const int clueWidth = p.columns * kCellSize - 2;
    const QStringList across = WrapClue(p.AcrossClue(), clueWidth);
    const QStringList down = WrapClue(p.DownClue(), clueWidth);
    layout.acrossLines = across.size();
    layout.downLines = down.size();
    layout.titleOnly = across.isEmpty() && down.isEmpty();
    const int y = layout.top + kContentTop;
    if (layout.titleOnly) {
        layout.windowHeight = layout.top + kTitleStripHeight;
        layout.font = TCluePanel::ClueFont(true);
        layout.background = TCluePanel::kMoneyGreen;
        layout.items.push_back({QPoint(kTitleLeft, y), nullptr, p.title, TCluePanel::kGrey});
        return layout;
    }
    layout.font = TCluePanel::ClueFont();
    layout.background = TCluePanel::kCream;
    const int h = QFontMetrics(layout.font).height();
    const QColor& typed = TCluePanel::kBlack;
    const QColor& other = TCluePanel::kGrey;
    AddClue(layout, iconAcross, across, y, h, p.TypingAcross() ? typed : other);
    AddClue(layout, iconDown, down, y + int(across.size()) * h + kGapBetweenClues, h,
            p.TypingAcross() ? other : typed);
    // No window grows past Qt's largest widget size, whatever the clue's length.
    const qint64 height = layout.top + kContentTop + (across.size() + down.size()) * qint64(h) +
                          kGapBetweenClues + kBelowClues;
    layout.windowHeight = int(std::min<qint64>(height, TCluePanel::kMaxWindowHeight));
    return layout;
}

// Where the layout puts text and icons: each text's background box and every pixel its glyphs
// may cover, with a pixel to spare.
QRect Ink(const TPanelLayout& layout) {
    const QFontMetrics fm(layout.font);
    QRect ink;
    for (const TPanelLayout::TItem& item : layout.items) {
        if (item.icon) {
            ink |= QRect(item.at, item.icon->size());
            continue;
        }
        ink |= QRect(item.at.x(), item.at.y(), fm.horizontalAdvance(item.text), fm.height());
        ink |= fm.boundingRect(item.text)
                   .translated(item.at.x(), item.at.y() + fm.ascent())
                   .adjusted(-1, -1, 1, 1);
    }
    return ink;
}

// The background, the separator line under the grid in `pen`, the frame around the clues (also
// in `pen`), and then the layout's icons and texts.
void Paint(TPanelCanvas& canvas, const TPanelLayout& layout, int windowWidth, const QColor& pen) {
    const int top = layout.top;
    const int bottom = layout.windowHeight - 1;
    canvas.Fill(0, top, windowWidth, layout.windowHeight, layout.background);
    canvas.Line(windowWidth, top - 1, 0, top - 1, pen);
    if (!layout.titleOnly) {
        const int frameTop = top + kContentTop;
        canvas.Line(0, frameTop, 0, bottom, pen);
        canvas.Line(0, bottom, windowWidth - 1, bottom, pen);
        canvas.Line(windowWidth - 1, bottom, windowWidth - 1, frameTop, pen);
    }
    for (const TPanelLayout::TItem& item : layout.items) {
        if (item.icon)
            canvas.Icon(item.at.x(), item.at.y(), *item.icon);
        else
            canvas.Text(item.at.x(), item.at.y(), item.text, layout.font, item.colour,
                        layout.background);
    }
}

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

int TCluePanel::Update(const TPuzzle& p, int windowWidth) {
    const TPanelLayout layout = LayOut(p, iconRight_, iconDown_);
    if (windowWidth <= 0) {
        image_ = QImage();
        backdrop_ = TBackdrop();
        changed_ = QRect();
        if (!layout.titleOnly) pen_ = kGrey;
        return layout.windowHeight;
    }
    const int originY = layout.top - 1;
    const TBackdrop backdrop{
        .width = windowWidth,
        .windowHeight = layout.windowHeight,
        .originY = originY,
        .imageHeight = std::min(layout.windowHeight - originY, kMaxImageHeight),
        .titleOnly = layout.titleOnly,
        .acrossLines = layout.acrossLines,
        .downLines = layout.downLines,
        .separator = (layout.titleOnly ? pen_ : kGrey).rgb(),
    };
    const QRect ink = Ink(layout);

    // With the same backdrop the two passes differ only where either one's texts lie, so the pass
    // is painted there alone: a 255-column panel is 5102 pixels wide, its texts a few hundred.
    const QRect whole(0, originY, windowWidth, backdrop.imageHeight);
    const bool partial = !image_.isNull() && backdrop == backdrop_;
    if (!partial && image_.size() != whole.size())
        image_ = QImage(whole.size(), QImage::Format_RGB32);
    changed_ = partial ? (ink | ink_) & whole : whole;
    backdrop_ = backdrop;
    ink_ = ink;
    TPanelCanvas canvas(image_, originY, changed_);
    canvas.Clear(changed_);
    if (!layout.titleOnly) pen_ = kGrey;
    Paint(canvas, layout, windowWidth, pen_);
    return layout.windowHeight;
}

}  // namespace plenwick
