// Saves a grid of entries the way the window's Exit does, so that tests can make the save
// fail for real: on a full file system, in a folder it may not write, or killed mid-way.
//
//   progress_writer [--fsize=BYTES] save FILE ROWS COLS CELL
//   progress_writer [--fsize=BYTES] loop FILE ROWS COLS CELL_A CELL_B
//
// CELL is the 16-bit code of every entry, in hexadecimal. "save" writes once; a failure
// prints the error's kind and message on two lines of standard error and ends with code 3.
// "loop" saves CELL_A and CELL_B grids in turn until it is killed, writing one byte to
// standard output after the first save. --fsize limits the size of any file the program
// writes, standing in for a full disk where no private mount can be had.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/error.h"
#include "model/progress.h"

using namespace plenwick;

namespace {

int Usage() {
    std::fputs(
        "usage: progress_writer [--fsize=BYTES] save FILE ROWS COLS CELL\n"
        "       progress_writer [--fsize=BYTES] loop FILE ROWS COLS CELL_A CELL_B\n",
        stderr);
    return 2;
}

TPuzzle Grid(const char* file, int rows, int cols) {
    TPuzzle p;
    p.rows = uint8_t(rows);
    p.columns = uint8_t(cols);
    p.solution.Resize(rows, cols, u'A');
    p.entries.Resize(rows, cols, kSpace);
    p.progressPath = QString::fromLocal8Bit(file);
    return p;
}

char16_t Cell(const char* hex) {
    return char16_t(std::strtoul(hex, nullptr, 16));
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], "--fsize=", 8) == 0) {
        // The write must come back short, not end the program.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = std::strtoull(argv[1] + 8, nullptr, 10);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::perror("setrlimit");
            return 2;
        }
        first = 2;
    }
    if (argc - first < 1) return Usage();
    const std::string command = argv[first];
    char** args = argv + first + 1;
    const int count = argc - first - 1;

    if (command == "save" && count == 4) {
        TPuzzle p = Grid(args[0], std::atoi(args[1]), std::atoi(args[2]));
        p.entries.Fill(Cell(args[3]));
        try {
            SaveProgress(p);
        } catch (const TError& error) {
            std::fprintf(stderr, "%s\n%s\n", error.kind().toLocal8Bit().constData(),
                         error.message().toLocal8Bit().constData());
            return 3;
        }
        return 0;
    }
    if (command == "loop" && count == 5) {
        TPuzzle p = Grid(args[0], std::atoi(args[1]), std::atoi(args[2]));
        const char16_t cells[2] = {Cell(args[3]), Cell(args[4])};
        for (unsigned long round = 0;; ++round) {
            p.entries.Fill(cells[round % 2]);
            try {
                SaveProgress(p);
            } catch (const TError& error) {
                std::fprintf(stderr, "%s\n", error.message().toLocal8Bit().constData());
                return 3;
            }
            if (round == 0 && write(STDOUT_FILENO, "!", 1) != 1) return 4;
        }
    }
    return Usage();
}
