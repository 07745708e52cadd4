#pragma once

#include <QByteArray>
#include <QString>

#include "model/puzzle.h"

namespace plenwick {

// Whether the bytes carry the header of an Across Lite (.puz) file, possibly after junk.
bool LooksLikeAcrossLite(const QByteArray& bytes);

// Reads an Across Lite file into `p` as ReadPuzzleBytes does (the same TError on a broken file,
// `p` untouched then). Locked answers are unlocked by trying every key; damaged checksums and
// answers that stay locked open with a warning in p.openingWarnings.
void ReadAcrossLiteBytes(const QByteArray& bytes, const QString& name, TPuzzle& p);

// The unlocking on its own, for the benchmark: the answers of the letter cells column by
// column, scrambled; on success they are replaced by the true ones and true is returned.
bool UnlockAcrossLiteAnswers(std::vector<uint8_t>& answers, uint16_t checksum);

}  // namespace plenwick
