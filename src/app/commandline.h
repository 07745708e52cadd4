#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

#include "display/printedpuzzle.h"

namespace plenwick {

// What the command line asks for. It is read before anything else a start does (the display,
// the single-instance lock, a hand-over), so that --help, --version and a mistyped option are
// answered on the terminal alone.
struct TCommandLine {
    enum class TAction { Play, Help, Version, Mistake, PrintPdf };
    TAction action = TAction::Play;
    // The puzzle to open, as the bytes it was given in: a file name need not be UTF-8. Unset
    // when none is named; further names are ignored.
    std::optional<QByteArray> puzzle;
    // argv[0] and Qt's own options (-platform, -display, -style...), for the QApplication and
    // the display check, followed by a null pointer. No puzzle name is among them, so Qt never
    // takes a puzzle called "-reverse" for one of its options.
    std::vector<char*> qtArguments;
    // For --print-pdf OUT.pdf [--letters | --solution] PUZZLE: where the PDF goes and what its
    // grid shows.
    QByteArray pdf;
    TPrintedLetters printed = TPrintedLetters::None;
    // For a mistake: the one line saying what is wrong.
    QByteArray mistake;
};

// Reads options up to "--"; everything after it, and every argument that does not begin with
// "-" (a lone "-" included), names a puzzle.
TCommandLine ReadCommandLine(int argc, char** argv);

// Answers --help and --version on standard output (exit code 0) and a mistake with one line on
// standard error (exit code 2), and writes the PDF --print-pdf asks for (exit code 0, or 1 with
// its reason on standard error). Unset for a command line that asks to play.
std::optional<int> AnswerCommandLine(const TCommandLine& commandLine);

}  // namespace plenwick
