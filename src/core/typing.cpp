/*
 * Stores one typed character under the puzzle's cursor, after refusing a solved puzzle, an invalid
 * key or an unusable cell, and reports where the cursor should go.
 */
#include "core/typing.h"

#include "core/keys.h"

namespace plenwick {

TTypeResult TypeChar(TPuzzle& p, char16_t ch) {
    TTypeResult result;
    result.column = p.cursor.column;
    result.row = p.cursor.row;
    result.direction = p.direction;
    if (p.solved) {
        result.key = ch;
        return result;
    }
    const bool symbols = TakesAsciiSymbols(p);
    result.key = symbols ? UpperCase(ch) : TranslateKey(UpperCase(ch), p.alphabet);
    // Set before the checks, so that their early return carries it along with the translated key.
    result.outcome = TTypeOutcome::Rejected;

    // A cursor left outside a smaller grid by the previous puzzle must not reach the arrays.
    const bool inside = p.IsInside(p.cursor.column, p.cursor.row);
    const bool valid = symbols ? IsAsciiEntry(result.key) : IsValidEntry(result.key, p.alphabet);
    if (!valid || !inside || !p.IsLetterCell(p.cursor.column, p.cursor.row)) return result;

    p.entries[p.cursor.row][p.cursor.column] = UpperCase(result.key);
    // In 15 columns, typing across at column 13 advances to 14; at 14 the place stays. The next
    // cell is not tested for a block.
    const bool lastCell =
        p.TypingAcross() ? p.cursor.column >= p.columns - 1 : p.cursor.row >= p.rows - 1;
    if (lastCell) {
        result.outcome = TTypeOutcome::EndOfLine;
    } else {
        result.outcome = TTypeOutcome::Advanced;
        (p.TypingAcross() ? result.column : result.row) += 1;
    }
    return result;
}

}  // namespace plenwick
