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

}  // namespace plenwick
