#pragma once

#include <QByteArray>
#include <QString>

#include "core/puzzle.h"

namespace plenwick {

// Whether the bytes are a zip archive, or XML that names a Crossword Compiler puzzle.
bool LooksLikeJpz(const QByteArray& bytes);

// Reads a Crossword Compiler puzzle, plain XML or zipped, as ReadPuzzleBytes does (the same
// TError on a broken file).
TPuzzleContent ReadJpzBytes(const QByteArray& bytes, const QString& name);

}  // namespace plenwick
