#pragma once

#include <QString>

namespace plenwick {

// The preferences that survive between runs. The initial values are the state before any
// settings are read: marking off, sounds on, no folder of its own for the file dialog.
struct TSettings {
    bool markCorrect = false;  // "Mark bad entries" (show)
    bool sounds = true;        // the Sounds toggle
    QString solveFolder;       // where the file dialog opens
    bool solvingAids = false;  // the "Solving aids" toggle
    // The player switched the aids this run. Only then is their line written, so that a file
    // without one stays byte for byte as it was.
    bool solvingAidsChosen = false;
};

// $XDG_CONFIG_HOME/quarnel/crossword.conf
QString SettingsFilePath();

// The sample puzzles: "Data" beside the program when it runs from its build folder, else the
// installed copy in ../share/plenwick/Data; when neither exists, the one beside the program.
QString DefaultPuzzleFolder(const QString& programDir);

// How a folder is stored: without a trailing separator, except for the root itself.
QString FolderForSettings(const QString& folder);

// Fills `settings` in the order "Mark correct", "Sounds", "Solving aids", "Solve". A missing or
// non-numeric boolean gives its default; a missing "Solve" gives DefaultPuzzleFolder(programDir),
// an empty one an empty folder. A file that cannot be read, or a "Solve" that is not UTF-8 text,
// raises a TError of the settings kind; what was read before the failure is already in `settings`,
// the rest keeps the value it had. Such a file is then left as it is by WriteSettings for the
// rest of the run, unless a later read of it succeeds: the settings in hand are not the
// player's, and the player's "Sounds off" must outlive a start that could not read it.
void ReadSettings(TSettings& settings, const QString& programDir);

// Stores the settings ("Solving aids" only once the player chose them), keeping any other lines of
// the file. The file is replaced whole, so a failure leaves the previous settings; it raises a
// TError of the settings kind. A file that this run could not read (see ReadSettings) is silently
// left alone; one that cannot be read now raises the reason, as replacing it would lose whatever it
// holds.
void WriteSettings(const TSettings& settings);

}  // namespace plenwick
