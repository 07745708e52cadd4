#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>
#include <array>
#include <unordered_map>

#include "core/puzzle.h"

namespace plenwick {

// What some puzzles print in their cells beside the letter: a number in the top-left corner and
// a ring. Each step takes the painter and the cell's interior (the square the cursor covers),
// paints only inside it and leaves the painter as it found it.

// The numbers' digits and the letters, each shaped once. Shaping a short text costs more than
// drawing it, and a grid of numbered cells would otherwise shape two texts in every cell of
// every pass; drawing the shaped glyphs gives the pixels QPainter::drawText gives.
class TCellMarkShapes {
  public:
    struct TShape {
        QList<QGlyphRun> runs;  // positioned with the text's top-left corner at (0, 0)
        qreal ascent = 0;       // the baseline's distance below that corner
        qreal width = 0;        // how far the next glyph of a text would start
        int advance = 0;        // as QFontMetrics::horizontalAdvance gives it
    };

    TCellMarkShapes();

    const QFont& NumberFont() const { return numberFont_; }
    const QFont& LetterFont() const { return letterFont_; }
    const QFontMetrics& LetterMetrics() const { return letterMetrics_; }
    // The top of the digits' ink, from the baseline (negative: above it).
    int DigitsTop() const { return digitsTop_; }
    const TShape& Digit(int digit) const { return digits_[static_cast<size_t>(digit)]; }
    const TShape& Letter(char16_t letter);

  private:
    // A grid holds at most 65025 letters; a file full of distinct ones is shaped afresh
    // beyond this many.
    static constexpr size_t kMaxLetters = 4096;

    TShape Shape(const QString& text, const QFont& font) const;

    QImage probe_{1, 1, QImage::Format_RGB32};  // metrics as on a bitmap of the default dpi
    QFont numberFont_;
    QFont letterFont_;
    QFontMetrics letterMetrics_;
    int digitsTop_ = 0;
    std::array<TShape, 10> digits_;
    std::unordered_map<char16_t, TShape> letters_;
};

// Whether any cell may carry a number or a ring. A puzzle without them is drawn exactly as
// before they existed.
bool HasCellMarks(const TPuzzle& p);

// A ring just inside the interior's edges.
void PaintCellRing(QPainter& painter, const QRect& interior);

// The steps below draw their texts with `shapes` where given, and otherwise through
// QPainter::drawText, shaping them anew; both give the same pixels.

// The number, small, in the interior's top-left corner; digits that do not fit are cut off at
// the interior's right edge.
void PaintCellNumber(QPainter& painter, const QRect& interior, int number,
                     TCellMarkShapes* shapes = nullptr);

// The letter of a numbered cell, lower than elsewhere so that the number above it stays clear,
// in `colour` on `background`, over whatever the interior inside the cursor's outline held.
void PaintLetterBelowNumber(QPainter& painter, const QRect& interior, char16_t letter,
                            const QColor& colour, const QColor& background,
                            TCellMarkShapes* shapes = nullptr);

// What the letter cell (column, row) carries, where it has it: its letter lowered below the
// number on the cell's `background`, its ring, then its number.
void PaintCellMarks(QPainter& painter, const TPuzzle& p, int column, int row, const QRect& interior,
                    const QColor& background, TCellMarkShapes* shapes = nullptr);

}  // namespace plenwick
