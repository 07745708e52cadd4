#pragma once

#include <QByteArray>
#include <QString>

#include "core/puzzle.h"

namespace plenwick {

// Reads the puzzle file at `path` into what `p` holds of a puzzle (size, solution, dotted edges,
// alphabet, title, words and clues, and what the other formats add: numbers, rings, notes,
// warnings; the entries all spaces; the indexes rebuilt). The whole file
// is read and checked first: on any failure a TError naming the file and the problem is thrown
// and `p` is left exactly as it was. The cursor, the paths and the play state are not touched.
void ReadPuzzleFile(const QString& path, TPuzzle& p);

// The same from bytes already in memory; `name` is used in messages. Bytes that read as a QXV
// puzzle are one; otherwise an Across Lite (.puz), ipuz or Crossword Compiler (.jpz) file is
// recognised by its content, whatever its name, and read by its own reader. Bytes that begin as
// QXV (a JSON object) and are none of them get the QXV reader's complaint; any other bytes are
// refused as no puzzle file of a kind the program reads.
void ReadPuzzleBytes(const QByteArray& bytes, const QString& name, TPuzzle& p);

// The QXV reader alone.
void ReadQxvBytes(const QByteArray& bytes, const QString& name, TPuzzle& p);

// Every backslash directly followed by a quotation mark becomes a quotation mark.
QString UnescapeQuotes(const QString& text);

}  // namespace plenwick
