#pragma once

#include <QString>

#include "core/puzzle.h"

namespace plenwick {

// A puzzle's progress has two homes: p.progressPath beside the puzzle, and, for a puzzle whose
// p.puzzlePath is known, FallbackProgressPathFor(p.puzzlePath, p.format) in the fallback folder,
// used when the puzzle's folder cannot take the file. Both hold rows*columns little-endian 16-bit
// records, row by row. Paths may hold bytes that are not UTF-8, as PathFromNative keeps them.

// For a QXV puzzle, the puzzle's path with its last extension replaced by ".RES_CW" (appended
// when the name has no extension). For the other formats the whole name is kept and
// ".plenwick" appended ("Harbour.puz.plenwick"): no QXV puzzle's progress ends that way, so
// "Harbour.qxv" and "Harbour.puz" in one folder never share a file, and neither name can be a
// damaged file kept aside ("NAME.damaged").
QString ProgressPathFor(const QString& puzzlePath, TPuzzleFormat format = TPuzzleFormat::Qxv);

// $XDG_DATA_HOME/plenwick, normally ~/.local/share/plenwick: the player's files that have no
// place beside a puzzle. Empty when the system names no folder for the user's data.
QString PlayerDataFolder();

// $XDG_DATA_HOME/plenwick/progress, normally ~/.local/share/plenwick/progress; empty when the
// system names no folder for the user's data.
QString ProgressFallbackFolder();

// What ends the name of a progress file of a puzzle of that format: ".RES_CW" or ".plenwick".
QString ProgressExtensionFor(TPuzzleFormat format);

// The puzzle's progress file in the fallback folder: the first 8 hex digits of the SHA-1 of the
// bytes of the puzzle's canonical absolute path, a hyphen, and the file name ProgressPathFor
// gives for that path, e.g. "3fa9c2d1-Harbour.RES_CW" or "3fa9c2d1-Harbour.puz.plenwick" (the
// name shortened to fit when it is very long). Empty when ProgressFallbackFolder() is.
QString FallbackProgressPathFor(const QString& puzzlePath,
                                TPuzzleFormat format = TPuzzleFormat::Qxv);

// Whether either place holds anything under the puzzle's progress name: when neither does,
// there is no progress of ours yet and the fill stored in the puzzle file is the one to show.
bool HasProgress(const TPuzzle& p);

// Restores the newer of the two copies (by modification time; the fallback one on a tie), or
// the one there is; with neither, the entries stay as they are. A copy that ends early keeps
// the records read so far, is renamed aside to NAME.damaged (or NAME.damaged-2, ...; nothing is
// overwritten) where its folder allows, so that the next save writes a whole new file, and
// throws "Read beyond end of file". A folder, named pipe or device in the progress file's place
// throws a TError naming it, leaving the entries empty. Bytes beyond the grid are ignored.
// With `LeaveAlone` nothing is renamed: the letters read are restored and the same error is
// thrown, for a reader (printing) that must change no file.
enum class TDamagedProgress { KeepAside, LeaveAlone };
void RestoreProgress(TPuzzle& p, TDamagedProgress damaged = TDamagedProgress::KeepAside);

// Writes p.entries beside the puzzle when that place can take them, else in the fallback folder
// (made with mode 0700 as needed); each save then removes the other, stale copy where it can.
// A symbolic link or any other non-regular file beside the puzzle is never written through or
// replaced. The file written is replaced only by a complete new one. Throws a TError of kind
// "Write error" naming both places and their reasons only when neither can be written.
void SaveProgress(const TPuzzle& p);

// Removes both copies, for a solved puzzle. A copy beside it that cannot be removed (a
// read-only folder, or a link to a progress file) gets an empty grid in the fallback folder,
// newer than it, so that the solved letters never come back; that is no error. Throws a TError
// of kind "Write error" only when letters would still come back.
void DeleteProgress(const TPuzzle& p);

}  // namespace plenwick
