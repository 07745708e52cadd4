#pragma once

// What the readers of other programs' puzzle files share: turning an answer into the letter a
// cell holds, clue text without markup, numbering a grid, and handing a finished puzzle over.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "core/error.h"
#include "core/puzzle.h"

namespace plenwick {

// Anything larger is refused before it is decoded; the largest grid with long clues and notes
// stays far below.
inline constexpr qsizetype kMaxForeignFileSize = qsizetype{16} << 20;

// A TError of the kind a broken puzzle file gets, naming the file.
TError PuzzleRefusal(const QString& name, const QString& reason);

// The letter a cell holds for an answer of one or more characters (a rebus answer gives its
// first character): lower case becomes upper case, an accented or stroked Latin letter its base
// letter, digits and the other printable ASCII symbols stay as they are. 0 when the answer is
// empty or starts with a space or a control character. Any other character is kept (a letter
// outside the Latin alphabet, or U+FFFD for one beyond 16 bits); IsTypeableAnswer tells which.
char16_t AnswerLetter(QStringView answer);
// A character a player can type into a puzzle of these formats: A-Z, digits, printable ASCII.
bool IsTypeableAnswer(char16_t letter);

// Clue text as plain text: the inline HTML tags clue writers use (b, i, u, s, sup, sub, br,
// span, em, strong, font, a, ...) are removed, line breaks become spaces, and with
// `decodeEntities` the character references (&amp; &#233; &#xE9; and the common named ones)
// become their characters. Anything else that looks like a tag stays as it is written.
QString PlainClueText(QStringView html, bool decodeEntities = true);

// Windows-1252 text, as .puz files before version 2 hold it.
QString FromWindows1252(const QByteArray& bytes);

// One word of a grid numbered by the usual rule.
struct TNumberedWord {
    int number = 0;
    bool across = false;
    int row = 0;
    int column = 0;
    int length = 0;
};

// Cells are numbered row by row, left to right: a letter cell gets the next number when it
// starts an across or a down run of two or more letter cells (a run ends at a block, the edge
// or a dotted edge). Returns the words in number order, across before down for one number, and
// fills `cellNumbers` (row by row, 0 for none). `p` needs its edges indexed (Reindex).
std::vector<TNumberedWord> NumberGrid(const TPuzzleContent& p, std::vector<uint16_t>* cellNumbers);

// Letter cells from (column, row) onwards in one direction up to a block, the edge or a dotted
// edge; 0 when the cell itself is a block or outside the grid.
int RunLength(const TPuzzleContent& p, bool across, int column, int row);

// Marks a bar between two cells as the dotted edge that ends words there. Bars on the outline
// of the grid separate nothing and are left out; `seen` (two bits per cell) keeps each edge once.
void AddBarLeftOf(TPuzzleContent& p, int column, int row, std::vector<uint8_t>& seen);
void AddBarAbove(TPuzzleContent& p, int column, int row, std::vector<uint8_t>& seen);

// Adds a warning about answer letters a keyboard cannot give, when there are any.
void WarnAboutUntypeableAnswers(TPuzzleContent& p);

}  // namespace plenwick
