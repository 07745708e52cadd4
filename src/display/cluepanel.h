#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>

#include "model/puzzle.h"

namespace plenwick {

// Breaks a clue into display lines as a word-wrapping multi-line text box of `outerWidth` pixels
// (2-pixel sunken frame, font Verdana 13 px) does. CR, LF and CR LF end lines too; a final empty
// line is dropped; an empty text gives no lines.
QStringList WrapClue(const QString& text, int outerWidth);

// The strip below the grid: the clues of the words through the cursor, or the title on a block
// cell. It is drawn into its own image, which the window shows from y = mx*20+1 down (that first
// row is the separator line under the grid).
class TCluePanel {
public:
    TCluePanel(QImage iconRight, QImage iconDown);

    // Lays out and paints the panel for the cursor of `p` in a window `windowWidth` wide and
    // returns the window's new height.
    int DrawCluePanel(const TPuzzle& p, int windowWidth);

    // The painted panel: windowWidth x (height - (mx*20+1)) pixels.
    const QImage& Image() const { return image_; }

private:
    QImage iconRight_;
    QImage iconDown_;
    QImage image_;
    QColor pen_ = Qt::black;  // the window surface's pen, kept between passes
};

}  // namespace plenwick
