/*
 * Both readers throw a kPuzzle error naming their input and leave the puzzle untouched;
 * UnescapeQuotes returns its text unchanged.
 */
#include "model/puzzlefile.h"

#include "model/error.h"

namespace plenwick {
void ReadPuzzleFile(const QString& path, TPuzzle&) { throw TError(errorkind::kPuzzle, path + ": not implemented"); }
void ReadPuzzleBytes(const QByteArray&, const QString& name, TPuzzle&) { throw TError(errorkind::kPuzzle, name + ": not implemented"); }
QString UnescapeQuotes(const QString& text) { return text; }
}  // namespace plenwick
