#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QStringList>
#include <QTextLine>

#include "core/puzzle.h"

namespace plenwick {

// Breaks a clue into display lines, in the clue font, at word boundaries so that each line's text
// (trailing spaces aside) advances at most `lineWidth` pixels and inks no pixel past that;
// a word wider than that is broken anywhere. CR, LF and CR LF end lines too; a final empty line is
// dropped; an empty text gives no lines. A line keeps at most 4096 characters; the rest is cut off.
// Time and memory grow in step with the text's length.
QStringList WrapClue(const QString& text, int lineWidth);

// Lays out a line of a QTextLayout over `layoutText` in the clue font `fm` to `room`, as
// WrapClue does: Qt breaks where the glyphs' advances fill the room, but a glyph's ink may reach
// past its advance (the hook of an "f"). When the line's ink (trailing spaces aside) ends past
// the room, the line gets the widest width whose line's ink fits: a narrower width gives the same
// or a shorter line, whose ink ends no further right. A line that can't be shortened stays, and
// where not even its first character's ink fits, that character makes the line.
void FitClueLine(QTextLine& line, QStringView layoutText, int room, const QFontMetrics& fm);

// The same lines, of which only the first `keep` are made: a clue of millions of characters
// may have far more lines than a panel can show.
struct TClueLines {
    QStringList kept;
    qsizetype count = 0;  // every line, kept or not
};
TClueLines WrapClue(const QString& text, int lineWidth, qsizetype keep);
// The same in another font (the clue font at a zoom).
TClueLines WrapClue(const QString& text, int lineWidth, qsizetype keep, const QFont& font);

// The strip below the grid: the clues of the words through the cursor, or the title on a block
// cell. It is drawn into its own image, which the window shows from the grid bitmap's height
// down (that first row is the separator line under the grid).
class TCluePanel {
  public:
    TCluePanel(QImage iconRight, QImage iconDown);

    // Lays out and paints the panel `percent` of its own size from the next Measure or Update
    // on: its font, icons, lines and margins all grow; the window's width stays the caller's.
    void SetZoom(int percent);

    // How high the panel for the cursor of `p` in a window `windowWidth` wide is, from its
    // separator line down: with every line of its clues, and with only the first line of each.
    struct THeights {
        int whole = 0;
        int least = 0;
    };
    THeights Measure(const TPuzzle& p, int windowWidth);

    // Lays out and paints the panel for the cursor of `p` in a window `windowWidth` wide and
    // returns the window's new height (at most kMaxWindowHeight). A panel of more than
    // `mostHeight` rows from its separator line down shows fewer lines: each clue keeps its
    // first one, and a clue cut short ends in "…".
    int Update(const TPuzzle& p, int windowWidth, int mostHeight = kMaxWindowHeight);

    // The painted panel: windowWidth x (height - grid bitmap's height) pixels. A panel taller than
    // kMaxImageHeight (a clue of many thousand characters) is painted only that far.
    const QImage& Image() const { return image_; }

    // The lines of the clues the last Update drew (those past the image's last row aside).
    struct TShown {
        QStringList across;
        QStringList down;
    };
    const TShown& Shown() const { return shown_; }

    // The part of the window, in window coordinates, whose pixels the last Update may have
    // changed: the whole panel after a change of its backdrop, otherwise only where the old and the
    // new clue texts lie.
    const QRect& Changed() const { return changed_; }

    // Verdana at 13 pixels (10 points at 96 dpi), used both to break and to draw the clues. Like
    // the grid's letters it is drawn without antialiasing and fully hinted, so the pixels are the
    // same on every machine that resolves the face to the same font file.
    // At a zoom its pixel size grows with it.
    static QFont ClueFont(bool bold = false, double zoom = 1);
    // The height of one clue line (unzoomed).
    static int LineHeight();
    // How wide a clue line may be in a window `windowWidth` wide: the room right of the
    // direction icons, two pixel columns short of the panel's right frame line (unzoomed).
    static int ClueLineWidth(int windowWidth);

    static constexpr int kMaxImageHeight = 4096;
    static constexpr int kMaxWindowHeight = (1 << 24) - 1;

    static inline const QColor kCream{0xFF, 0xFB, 0xF0};
    static inline const QColor kMoneyGreen{0xC0, 0xDC, 0xC0};
    static inline const QColor kGrey{0x80, 0x80, 0x80};
    static inline const QColor kBlack{0x00, 0x00, 0x00};
    static inline const QColor kBlue{0x00, 0x00, 0xFF};

  private:
    // Everything the panel's pixels depend on besides the clue texts themselves: its size, how
    // many lines each clue has, the separator's pen.
    struct TBackdrop {
        int width = 0;
        int windowHeight = 0;
        int originY = 0;
        int imageHeight = 0;
        bool titleOnly = false;
        qsizetype acrossLines = 0;
        qsizetype downLines = 0;
        QRgb separator = 0;  // pen of the separator line
        double zoom = 1;
        bool operator==(const TBackdrop&) const = default;
    };

    // The clue last broken into lines in each slot (across, down), kept for the next pass:
    // measuring a panel and then painting it breaks the same clues.
    struct TWrapped {
        QString text;
        int lineWidth = -1;
        double zoom = 1;
        TClueLines lines;
    };
    const TClueLines& Wrapped(int slot, const QString& text, int lineWidth);
    int ZoomedLineHeight() const;

    TWrapped wrapped_[2];
    QImage iconRight_;
    QImage iconDown_;
    double zoom_ = 1;
    QImage shownRight_;  // the icons at the zoom
    QImage shownDown_;
    QImage image_;
    QColor pen_ = Qt::black;  // the window surface's pen, kept between passes
    TShown shown_;
    TBackdrop backdrop_;  // of the image as it is
    QRect ink_;           // where the image's texts and icons lie, window coordinates
    QRect changed_;
};

}  // namespace plenwick
