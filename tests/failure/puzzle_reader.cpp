// Reads each puzzle file named on the command line as the window would, and prints one line for
// each: "opened" or the refusal's message. Linked without libzip and libxml2, which the readers
// load when a puzzle first needs them, so that a test can take them away for real.
//
//   puzzle_reader FILE...

#include <cstdio>

#include "core/error.h"
#include "formats/puzzlefile.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        plenwick::TPuzzle p;
        try {
            p = plenwick::TPuzzle(plenwick::ReadPuzzleFile(QString::fromLocal8Bit(argv[i])));
            std::printf("opened\n");
        } catch (const plenwick::TError& e) {
            std::printf("%s\n", qPrintable(e.message()));
        }
    }
    return 0;
}
