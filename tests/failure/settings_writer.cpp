// Writes the settings the way the window does when it closes, into
// $XDG_CONFIG_HOME/quarnel/crossword.conf, so that tests can make the write fail for real.
//
//   settings_writer write MARK SOUNDS FOLDER
//   settings_writer loop FOLDER_A FOLDER_B
//
// MARK and SOUNDS are 0 or 1. "write" writes once; a failure prints the error's kind and
// message on two lines of standard error and ends with code 3. "loop" writes marking on,
// sounds off and FOLDER_A, then marking off, sounds on and FOLDER_B, in turn until it is
// killed, writing one byte to standard output after the first write.

#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "core/error.h"

using namespace plenwick;

namespace {

int Report(const TError& error) {
    std::fprintf(stderr, "%s\n%s\n", error.kind().toLocal8Bit().constData(),
                 error.message().toLocal8Bit().constData());
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "write") == 0) {
        const TSettings settings{std::strcmp(argv[2], "1") == 0, std::strcmp(argv[3], "1") == 0,
                                 QString::fromLocal8Bit(argv[4])};
        try {
            WriteSettings(settings);
        } catch (const TError& error) {
            return Report(error);
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "loop") == 0) {
        const TSettings versions[2] = {{true, false, QString::fromLocal8Bit(argv[2])},
                                       {false, true, QString::fromLocal8Bit(argv[3])}};
        for (unsigned long round = 0;; ++round) {
            try {
                WriteSettings(versions[round % 2]);
            } catch (const TError& error) {
                return Report(error);
            }
            if (round == 0 && write(STDOUT_FILENO, "!", 1) != 1) return 4;
        }
    }
    std::fputs(
        "usage: settings_writer write MARK SOUNDS FOLDER\n"
        "       settings_writer loop FOLDER_A FOLDER_B\n",
        stderr);
    return 2;
}
