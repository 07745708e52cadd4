#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "core/puzzle.h"

namespace plenwick {

// The solving time of a puzzle played with the solving aids on, kept apart from its progress
// (whose bytes stay as they always were) in the player's data folder. It is a convenience: none
// of these ever report a failure to the player, who loses nothing but a time.

// PlayerDataFolder()/NAME.clock, where NAME is the puzzle's fallback progress file name without
// its extension: "3fa9c2d1-Harbour.clock" for Harbour.qxv, "3fa9c2d1-Harbour.puz.clock" for
// Harbour.puz. Empty for a puzzle read from no file, or when the system names no data folder.
QString ClockPathFor(const QString& puzzlePath, TPuzzleFormat format = TPuzzleFormat::Qxv);

// The milliseconds kept at `path`; none when there is no file, it is no regular file, it can't
// be read or it holds anything but a time.
std::optional<qint64> ReadClock(const QString& path);

// Replaces the file at `path` whole with the time, making the data folder as needed; never
// through a symbolic link. False when it could not be written.
bool WriteClock(const QString& path, qint64 ms);

// Removes the file at `path`, if any.
void RemoveClock(const QString& path);

}  // namespace plenwick
