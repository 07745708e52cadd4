#include "formats/opening.h"

#include "formats/puzzlefile.h"
#include "storage/progress.h"

namespace plenwick {

TReadPuzzle ReadPuzzleWithProgress(const QString& path, TDamagedProgress damaged) {
    TReadPuzzle read{TPuzzle(ReadPuzzleFile(path)), std::nullopt};
    read.puzzle.puzzlePath = path;
    read.puzzle.progressPath = ProgressPathFor(path, read.puzzle.format);
    read.progressFound = HasProgress(read.puzzle);
    // The file's own fill (an Across Lite player grid, an ipuz "saved" grid) is shown only until
    // we keep progress of our own.
    const TCellGrid& stored = read.puzzle.storedFill;
    if (stored.Rows() == read.puzzle.rows && stored.Columns() == read.puzzle.columns &&
        !read.progressFound)
        read.puzzle.entries = stored;
    try {
        RestoreProgress(read.puzzle, damaged);
    } catch (const TError& error) {
        read.progressError = error;
    }
    return read;
}

}  // namespace plenwick
