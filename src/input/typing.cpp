#include "input/typing.h"

#include "input/keys.h"

namespace plenwick {

TTypeResult TypeChar(TPuzzle& p, char16_t ch) {
    TTypeResult result;
    result.column = p.posX;
    result.row = p.posY;
    if (p.solved) {
        result.key = ch;
        return result;
    }
    result.key = ReplaceKey(UpperCase(ch), p.cs);
    result.outcome = TTypeOutcome::Rejected;

    // A cursor left outside a smaller grid by the previous puzzle must not reach the arrays.
    const bool inside = p.IsInside(p.posX, p.posY) && p.posY < p.mat.Rows() &&
                        p.posX < p.mat.Cols() && p.posY < p.res.Rows() && p.posX < p.res.Cols();
    if (!KeyValid(result.key, p.cs) || !inside || !p.IsLetterCell(p.posX, p.posY)) return result;

    p.res[p.posY][p.posX] = UpperCase(result.key);
    const bool lastCell = p.horiz ? p.posX >= p.my - 1 : p.posY >= p.mx - 1;
    if (lastCell) {
        result.outcome = TTypeOutcome::EndOfLine;
    } else {
        result.outcome = TTypeOutcome::Advanced;
        (p.horiz ? result.column : result.row) += 1;
    }
    return result;
}

int CellFromPixel(int pixel) {
    return (pixel - 1) / 20;
}

}  // namespace plenwick
