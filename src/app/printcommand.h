#pragma once

#include <QString>

#include "display/printedpuzzle.h"

namespace plenwick {

// plenwick --print-pdf OUT.pdf [--letters | --solution] PUZZLE
struct TPrintPdfRequest {
    QString output;
    QString puzzle;
    TPrintedLetters letters = TPrintedLetters::None;
};

// Writes the puzzle as a PDF without a window or a display. The puzzle and its progress are only
// read: no file of the player's is changed, moved or renamed, and the running copy's lock is
// never asked for. Returns the exit code: 0, or 1 with the reason on standard error (a puzzle
// that can't be read, a PDF that can't be written, answers the puzzle can't show).
int PrintPdf(const TPrintPdfRequest& request);

// Writes a PDF of `p` to `path`, whole or not at all, with the puzzle's title as the
// document's. Returns an empty text, or why it could not be written.
QString WritePuzzlePdf(const QString& path, const TPuzzle& p, TPrintedLetters letters);

}  // namespace plenwick
