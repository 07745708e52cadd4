#pragma once

#include <QString>
#include <optional>

#include "core/error.h"
#include "core/puzzle.h"
#include "storage/progress.h"

namespace plenwick {

// A puzzle read from its file, with the letters of its progress file.
struct TReadPuzzle {
    TPuzzle puzzle;  // with its paths; the cursor and the play state as a new TPuzzle has them
    // Set when the progress file is damaged; the letters read before the damage are in place.
    std::optional<TError> progressError;
    // Whether a progress file of ours was there to restore, damaged or not.
    bool progressFound = false;
};

// Reads the puzzle file at `path` and restores its progress. Raises TError when the puzzle
// itself can't be used.
TReadPuzzle ReadPuzzleWithProgress(const QString& path,
                                   TDamagedProgress damaged = TDamagedProgress::KeepAside);

}  // namespace plenwick
