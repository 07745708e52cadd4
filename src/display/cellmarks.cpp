/*
 * Paints a cell's number, ring and lowered letter over what is already drawn there. PaintCellMarks
 * reads the puzzle's lists and calls the other painters in a fixed order: the letter first,
 * because its background fill would wipe out a ring or number painted earlier. TCellMarkShapes
 * keeps shaped glyphs, the digits from construction and the letters on demand, and can be handed
 * to the painters to spare them the text layout.
 */
#include "display/cellmarks.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextLine>

#include "display/gridgeometry.h"
#include "display/gridstyle.h"

namespace plenwick {

namespace {

// The marks' lists run row by row over the grid; a list of another size than the grid is read
// only as far as it reaches.
size_t CellIndex(const TPuzzle& p, int column, int row) {
    return static_cast<size_t>(row) * p.columns + static_cast<size_t>(column);
}

// Inside the cursor's outline, which lies on the interior's edge.
QRect InsideOutline(const QRect& interior) {
    return interior.adjusted(1, 1, -1, -1);
}

// Draws `text`, shaped as `shape` (or shaped now), with its baseline's left end at (x, baseline).
void DrawShortText(QPainter& painter, qreal x, int baseline, const QString& text,
                   const TCellMarkShapes::TShape* shape) {
    if (!shape) {
        painter.drawText(QPointF(x, baseline), text);
        return;
    }
    // Glyph runs are placed by their top-left corner, drawText by the baseline: with a baseline of
    // 30 and an ascent of 12, the corner lies at 18.
    const QPointF corner(x, baseline - shape->ascent);
    for (const QGlyphRun& run : shape->runs) painter.drawGlyphRun(corner, run);
}

}  // namespace

// Members are initialised in the order the class declares them, so probe_ and the fonts must stay
// declared ahead of letterMetrics_, which is built from them.
TCellMarkShapes::TCellMarkShapes()
    : numberFont_(CellNumberFont()),
      letterFont_(plenwick::LetterFont()),
      letterMetrics_(letterFont_, &probe_) {
    // Measured over all ten digits, so that each number gets the same baseline whatever digits it
    // has.
    digitsTop_ =
        QFontMetrics(numberFont_, &probe_).tightBoundingRect(QStringLiteral("0123456789")).top();
    for (int digit = 0; digit < 10; ++digit)
        digits_[static_cast<size_t>(digit)] = Shape(QString::number(digit), numberFont_);
}

const TCellMarkShapes::TShape& TCellMarkShapes::Letter(char16_t letter) {
    if (auto found = letters_.find(letter); found != letters_.end()) return found->second;
    // Drops every shape at once, which ends references returned earlier: use one before asking for
    // the next letter. Without a clear, adding to the map leaves them valid.
    if (letters_.size() >= kMaxLetters) letters_.clear();
    return letters_.emplace(letter, Shape(QString(QChar{letter}), letterFont_)).first->second;
}

TCellMarkShapes::TShape TCellMarkShapes::Shape(const QString& text, const QFont& font) const {
    QTextLayout layout(text, font, &probe_);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    TShape shape;
    shape.runs = layout.glyphRuns();
    shape.ascent = line.ascent();
    shape.width = line.horizontalAdvance();
    // The whole-pixel advance, as the path without shapes measures it, so that both put the letter
    // in the same place; width keeps the fraction for setting digits in a row.
    shape.advance = QFontMetrics(font, &probe_).horizontalAdvance(text);
    return shape;
}

bool HasCellMarks(const TPuzzle& p) {
    // Looks only at whether the lists are there, so a list holding nothing but zeros still counts.
    return !p.cellNumbers.empty() || !p.circledCells.empty();
}

void PaintCellRing(QPainter& painter, const QRect& interior) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 makes a cosmetic pen, one pixel wide under any scaling of the painter.
    painter.setPen(QPen(gridcolour::kRing, 0));
    painter.setBrush(Qt::NoBrush);
    // An outlined ellipse covers one pixel more than its rectangle to the right and below.
    painter.drawEllipse(InsideOutline(interior).adjusted(0, 0, -1, -1));
    painter.restore();
}

// With shapes the number must not be negative: a minus sign has the digit value -1, which Digit
// would take as an index.
void PaintCellNumber(QPainter& painter, const QRect& interior, int number,
                     TCellMarkShapes* shapes) {
    const QString digits = QString::number(number);
    painter.save();
    // Intersecting keeps a clip the caller has set in force.
    painter.setClipRect(InsideOutline(interior), Qt::IntersectClip);
    painter.setPen(gridcolour::kNumber);
    const int left = interior.left() + kCellNumberLeft;
    if (shapes) {
        painter.setFont(shapes->NumberFont());
        // DigitsTop is negative, so subtracting it moves the baseline down: at -7 it lies 7 pixels
        // lower, and the ink starts kCellNumberTop below the interior's top.
        const int baseline = interior.top() + kCellNumberTop - shapes->DigitsTop();
        qreal x = left;
        for (const QChar digit : digits) {
            const TCellMarkShapes::TShape& shape = shapes->Digit(digit.digitValue());
            DrawShortText(painter, x, baseline, {}, &shape);
            x += shape.width;
        }
    } else {
        const QFont font = CellNumberFont();
        const QFontMetrics metrics(font, painter.device());
        painter.setFont(font);
        const int digitsTop = metrics.tightBoundingRect(QStringLiteral("0123456789")).top();
        DrawShortText(painter, left, interior.top() + kCellNumberTop - digitsTop, digits, nullptr);
    }
    painter.restore();
}

void PaintLetterBelowNumber(QPainter& painter, const QRect& interior, char16_t letter,
                            const QColor& colour, const QColor& background,
                            TCellMarkShapes* shapes) {
    const QFont font = shapes ? shapes->LetterFont() : LetterFont();
    const QFontMetrics metrics =
        shapes ? shapes->LetterMetrics() : QFontMetrics(font, painter.device());
    const QString text(QChar{letter});
    const TCellMarkShapes::TShape* shape = shapes ? &shapes->Letter(letter) : nullptr;
    const int advance = shape ? shape->advance : metrics.horizontalAdvance(text);
    const QRect inside = InsideOutline(interior);
    // The box's corner where the letter alone would have it, then lowered.
    const QPoint corner = interior.topLeft() - QPoint(kInteriorOffset, kInteriorOffset) +
                          LetterBoxCorner(advance, metrics.height()) +
                          QPoint(0, kLetterDropBelowNumber);
    painter.save();
    painter.setClipRect(inside, Qt::IntersectClip);
    // Clears a letter already drawn at its usual height, while the outermost pixels, where the
    // cursor's outline lies, stay untouched.
    painter.fillRect(inside, background);
    painter.setFont(font);
    painter.setPen(colour);
    DrawShortText(painter, corner.x(), corner.y() + metrics.ascent(), text, shape);
    painter.restore();
}

void PaintCellMarks(QPainter& painter, const TPuzzle& p, int column, int row, const QRect& interior,
                    const QColor& background, TCellMarkShapes* shapes) {
    // Must come before the index: in a 15-column grid, column 15 would give the first cell of the
    // next row.
    if (!p.IsInside(column, row) || !p.IsLetterCell(column, row)) return;
    const size_t at = CellIndex(p, column, row);
    // A cell beyond the end of a short list reads as 0, unnumbered, and keeps the letter it has.
    const int number = at < p.cellNumbers.size() ? p.cellNumbers[at] : 0;
    if (number > 0) {
        const char16_t entry = p.entries[row][column];
        PaintLetterBelowNumber(painter, interior, entry,
                               MarkColour(p.markEntries, entry, p.solution[row][column]),
                               background, shapes);
    }
    if (at < p.circledCells.size() && p.circledCells[at]) PaintCellRing(painter, interior);
    if (number > 0) PaintCellNumber(painter, interior, number, shapes);
}

}  // namespace plenwick
