#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/puzzle.h"

namespace plenwick {

// Whether the bytes carry the header of an Across Lite (.puz) file, possibly after junk.
bool LooksLikeAcrossLite(const QByteArray& bytes);

// Reads an Across Lite file as ReadPuzzleBytes does (the same TError on a broken file). Locked
// answers are unlocked by trying every key; damaged checksums and answers that stay locked open
// with a warning in openingWarnings.
TPuzzleContent ReadAcrossLiteBytes(const QByteArray& bytes, const QString& name);

enum class TUnlock { Unlocked, NoKeyFits, SeveralKeysFit };

// The unlocking on its own, for the benchmark: `answers` are those of the letter cells column by
// column, scrambled. Every key is tried, because the 16-bit checksum lets a wrong key fit now
// and then: only when the keys that fit all give the same answers are they taken (and put into
// `answers`).
TUnlock UnlockAcrossLiteAnswers(std::vector<uint8_t>& answers, uint16_t checksum);

}  // namespace plenwick
