#pragma once

#include <QByteArray>
#include <QString>

#include "core/puzzle.h"

namespace plenwick {

// Whether the bytes are JSON (possibly wrapped as "ipuz(...)") that names ipuz.org.
bool LooksLikeIpuz(const QByteArray& bytes);

// Reads an ipuz crossword as ReadPuzzleBytes does (the same TError on a broken file).
TPuzzleContent ReadIpuzBytes(const QByteArray& bytes, const QString& name);

}  // namespace plenwick
