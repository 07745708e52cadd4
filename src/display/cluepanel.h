#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>

#include "core/puzzle.h"

namespace plenwick {

// Breaks a clue into display lines, in the clue font, at word boundaries so that each line's text
// is at most `lineWidth` pixels wide (trailing spaces aside); a word wider than that is broken
// anywhere. CR, LF and CR LF end lines too; a final empty line is dropped; an empty text gives no
// lines. A line keeps at most 4096 characters; the rest is cut off. Time and memory grow in step
// with the text's length.
QStringList WrapClue(const QString& text, int lineWidth);

// The same lines, of which only the first `keep` are made: a clue of millions of characters
// may have far more lines than a panel can show.
struct TClueLines {
    QStringList kept;
    qsizetype count = 0;  // every line, kept or not
};
TClueLines WrapClue(const QString& text, int lineWidth, qsizetype keep);

// The strip below the grid: the clues of the words through the cursor, or the title on a block
// cell. It is drawn into its own image, which the window shows from the grid bitmap's height
// down (that first row is the separator line under the grid).
class TCluePanel {
  public:
    TCluePanel(QImage iconRight, QImage iconDown);

    // Lays out and paints the panel for the cursor of `p` in a window `windowWidth` wide and
    // returns the window's new height (at most kMaxWindowHeight).
    int Update(const TPuzzle& p, int windowWidth);

    // The painted panel: windowWidth x (height - grid bitmap's height) pixels. A panel taller than
    // kMaxImageHeight (a clue of many thousand characters) is painted only that far.
    const QImage& Image() const { return image_; }

    // The part of the window, in window coordinates, whose pixels the last Update may have
    // changed: the whole panel after a change of its backdrop, otherwise only where the old and the
    // new clue texts lie.
    const QRect& Changed() const { return changed_; }

    // Verdana at 13 pixels (10 points at 96 dpi), used both to break and to draw the clues. Like
    // the grid's letters it is drawn without antialiasing and fully hinted, so the pixels are the
    // same on every machine that resolves the face to the same font file.
    static QFont ClueFont(bool bold = false);
    // The height of one clue line.
    static int LineHeight();
    // How wide a clue line may be in a window `windowWidth` wide: the room right of the
    // direction icons, inside the panel's frame.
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
        bool operator==(const TBackdrop&) const = default;
    };

    QImage iconRight_;
    QImage iconDown_;
    QImage image_;
    QColor pen_ = Qt::black;  // the window surface's pen, kept between passes
    TBackdrop backdrop_;      // of the image as it is
    QRect ink_;               // where the image's texts and icons lie, window coordinates
    QRect changed_;
};

}  // namespace plenwick
