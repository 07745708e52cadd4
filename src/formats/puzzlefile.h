#pragma once

#include <QByteArray>
#include <QString>

#include "core/puzzle.h"

namespace plenwick {

// Reads the puzzle file at `path`: its size, solution, dotted edges, alphabet, title, words and
// clues, and what the other formats add (numbers, rings, notes, warnings). On any failure a
// TError naming the file and the problem is thrown.
TPuzzleContent ReadPuzzleFile(const QString& path);

// The same from bytes already in memory; `name` is used in messages. Bytes that read as a QXV
// puzzle are one; otherwise an Across Lite (.puz), ipuz or Crossword Compiler (.jpz) file is
// recognised by its content, whatever its name, and read by its own reader. Bytes that begin as
// QXV (a JSON object) and are none of them get the QXV reader's complaint; any other bytes are
// refused as no puzzle file of a kind the program reads.
TPuzzleContent ReadPuzzleBytes(const QByteArray& bytes, const QString& name);

// The QXV reader alone.
TPuzzleContent ReadQxvBytes(const QByteArray& bytes, const QString& name);

// Every backslash directly followed by a quotation mark becomes a quotation mark.
QString UnescapeQuotes(const QString& text);

}  // namespace plenwick
