#pragma once

#include <QString>

#include "model/puzzle.h"

namespace plenwick {

// The puzzle's path with its last extension replaced by ".RES_CW" (appended when the name has
// no extension).
QString ProgressPathFor(const QString& puzzlePath);

// When p.progressPath exists, reads rows*columns little-endian 16-bit records into p.entries, row
// by row. A file that ends early keeps the records read so far and throws "Read beyond end of
// file".
void RestoreProgress(TPuzzle& p);

// Writes p.entries to p.progressPath. The old file is replaced only by a complete new one.
void SaveProgress(const TPuzzle& p);

// Removes p.progressPath when it exists.
void DeleteProgress(const TPuzzle& p);

}  // namespace plenwick
