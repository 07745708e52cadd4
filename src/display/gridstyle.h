#pragma once

#include <QColor>
#include <QFont>

namespace plenwick {

// Pen, brush and font colour of the grid bitmap. They outlive a pass: whatever one pass leaves
// is what the next one starts with (the outline and cell edges take the pen colour left by the
// previous pass's cursor).
struct TCanvasState {
    QColor pen = Qt::black;
    QColor brush = Qt::white;
    QColor font = Qt::black;

    bool operator==(const TCanvasState&) const = default;
};

// The grid's colours.
namespace gridcolour {
inline const QColor kWhite{0xFF, 0xFF, 0xFF};
inline const QColor kBlack{0x00, 0x00, 0x00};
inline const QColor kNavy{0x00, 0x00, 0x80};
inline const QColor kYellow{0xFF, 0xFF, 0x00};
inline const QColor kRed{0xFF, 0x00, 0x00};
inline const QColor kBlue{0x00, 0x00, 0xFF};
// A cell's number, and the ring some cells carry, in grey so that the letters stand out.
inline const QColor kNumber{0x00, 0x00, 0x00};
inline const QColor kRing{0x80, 0x80, 0x80};
// Behind the letters of the word being typed, while the solving aids are on: pale enough that
// black letters stand out over 4.5:1, and the blue and red of the marking over 3:1.
inline const QColor kWordBackground{0xDC, 0xEE, 0xFF};
}  // namespace gridcolour

// A letter's colour: black, or while the entries are marked, blue when it is the solution's
// letter and red when it is not. The comparison is by exact code unit.
inline QColor MarkColour(bool markEntries, char16_t entry, char16_t solution) {
    if (!markEntries) return gridcolour::kBlack;
    return entry == solution ? gridcolour::kBlue : gridcolour::kRed;
}

// The letters' face: "Tahoma" at 11 pixels (8 points at 96 dpi), left to fontconfig to
// substitute, without antialiasing and with full hinting so that a letter has the same pixels
// on every machine that resolves the face to the same font file.
inline QFont LetterFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// A cell's number: the letters' face, small enough to sit in the corner above the letter, drawn
// the same way. Its digits start this many pixels in from the interior's left edge and top,
// inside the cursor's outline; the letter of a numbered cell is drawn lower by
// kLetterDropBelowNumber, leaving a blank pixel row between the two.
inline QFont CellNumberFont() {
    QFont font = LetterFont();
    font.setPixelSize(7);
    return font;
}
inline constexpr int kCellNumberLeft = 1;
inline constexpr int kCellNumberTop = 1;
inline constexpr int kLetterDropBelowNumber = 2;

}  // namespace plenwick
