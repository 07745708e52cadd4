#include "display/cellmarks.h"

#include <QFontMetrics>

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

}  // namespace

bool HasCellMarks(const TPuzzle& p) {
    return !p.cellNumbers.empty() || !p.circledCells.empty();
}

void PaintCellRing(QPainter& painter, const QRect& interior) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(gridcolour::kRing, 0));
    painter.setBrush(Qt::NoBrush);
    // An outlined ellipse covers one pixel more than its rectangle to the right and below.
    painter.drawEllipse(InsideOutline(interior).adjusted(0, 0, -1, -1));
    painter.restore();
}

void PaintCellNumber(QPainter& painter, const QRect& interior, int number) {
    const QFont font = CellNumberFont();
    const QFontMetrics metrics(font, painter.device());
    painter.save();
    painter.setClipRect(InsideOutline(interior), Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(gridcolour::kNumber);
    const int digitsTop = metrics.tightBoundingRect(QStringLiteral("0123456789")).top();
    painter.drawText(interior.left() + kCellNumberLeft, interior.top() + kCellNumberTop - digitsTop,
                     QString::number(number));
    painter.restore();
}

void PaintLetterBelowNumber(QPainter& painter, const QRect& interior, char16_t letter,
                            const QColor& colour, const QColor& background) {
    const QFont font = LetterFont();
    const QFontMetrics metrics(font, painter.device());
    const QString text(QChar{letter});
    const QRect inside = InsideOutline(interior);
    // The box's corner where the letter alone would have it, then lowered.
    const QPoint corner = interior.topLeft() - QPoint(kInteriorOffset, kInteriorOffset) +
                          LetterBoxCorner(metrics.horizontalAdvance(text), metrics.height()) +
                          QPoint(0, kLetterDropBelowNumber);
    painter.save();
    painter.setClipRect(inside, Qt::IntersectClip);
    painter.fillRect(inside, background);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(corner.x(), corner.y() + metrics.ascent(), text);
    painter.restore();
}

void PaintCellMarks(QPainter& painter, const TPuzzle& p, int column, int row,
                    const QRect& interior) {
    if (!p.IsInside(column, row) || !p.IsLetterCell(column, row)) return;
    const size_t at = CellIndex(p, column, row);
    const int number = at < p.cellNumbers.size() ? p.cellNumbers[at] : 0;
    if (number > 0) {
        const char16_t entry = p.entries[row][column];
        const bool cursor = p.cursor == TCell{uint8_t(column), uint8_t(row)};
        PaintLetterBelowNumber(painter, interior, entry,
                               MarkColour(p.markEntries, entry, p.solution[row][column]),
                               cursor ? gridcolour::kYellow : gridcolour::kWhite);
    }
    if (at < p.circledCells.size() && p.circledCells[at]) PaintCellRing(painter, interior);
    if (number > 0) PaintCellNumber(painter, interior, number);
}

}  // namespace plenwick
