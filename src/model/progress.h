#pragma once

#include <QString>

#include "model/puzzle.h"

namespace plenwick {

// The puzzle's path with its last extension replaced by ".RES_CW" (appended when the name has
// no extension).
QString ProgressPathFor(const QString& puzzlePath);

// When p.rfn exists, reads mx*my little-endian 16-bit records into p.res, row by row. A file
// that ends early keeps the records read so far and throws "Read beyond end of file".
void RestoreProgress(TPuzzle& p);

// Writes p.res to p.rfn. The old file is replaced only by a complete new one.
void SaveProgress(const TPuzzle& p);

// Removes p.rfn when it exists.
void DeleteProgress(const TPuzzle& p);

}  // namespace plenwick
