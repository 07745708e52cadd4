#pragma once

#include <QColor>
#include <QRect>
#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "display/gridgeometry.h"

namespace plenwick {

// What makes two drawn cells differ, apart from their character and the scale.
struct TTileStyle {
    enum class TKind : uint8_t {
        Letter,             // the character centred in its square, on its box
        Empty,              // no character: the background and the frame alone
        Block,              // a block cell's square, outlined in `ink` (the pen)
        LetterBelowNumber,  // at ratio 1: the character lowered below a number, inside the frame
        Digit,              // at ratio 1: one digit of a cell's number, ink alone
    };
    TKind kind = TKind::Letter;
    QRgb ink = 0;
    QRgb background = 0;
    QRgb frame = 0;  // the cursor's outline on the interior's edge; 0 for none

    bool operator==(const TTileStyle&) const = default;
};

// Pixels drawn once through QPainter and then copied wherever they recur.
struct TTile {
    // Where the pixels lie: from a cell interior's corner, or for a digit from where the pen
    // starts on the baseline.
    QRect area;
    std::vector<QRgb> pixels;      // area's width x height, row by row
    std::vector<uint8_t> written;  // empty when every pixel is; otherwise 1 where one is
    // Everything the character writes lies inside the cell's interior. A tile always holds only
    // the interior; what reaches beyond it is left to the painting order of a full pass.
    bool contained = true;
    // A digit: usable (single-colour ink at a whole-pixel advance), and that advance.
    bool usable = true;
    int advance = 0;
};

// The one cache of drawn letters and marks. A tile, once made, stays at its address until Trim.
class TCellTiles {
  public:
    const TTile& Get(char16_t ch, const TTileStyle& style, const TGridScale& scale);

    // Forgets every tile once too many are kept (a file full of distinct characters). Only
    // between passes: it invalidates every tile handed out.
    void Trim();

  private:
    static constexpr size_t kMaxTiles = 8192;

    // By code unit: the tile's position, -1 not made yet. In blocks of 256 made as characters of
    // them come, for a puzzle uses a block or two: the whole table's pages, touched at once,
    // would cost the first frame more than drawing it.
    using TIndexBlock = std::array<int32_t, 256>;
    struct TPalette {
        TTileStyle style;
        TGridScale scale;
        std::array<std::unique_ptr<TIndexBlock>, 256> index;
        std::deque<TTile> tiles;
    };

    TPalette& PaletteFor(const TTileStyle& style, const TGridScale& scale);

    std::vector<std::unique_ptr<TPalette>> palettes_;
    TPalette* last_ = nullptr;
    size_t count_ = 0;
};

}  // namespace plenwick
