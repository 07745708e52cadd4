// Saves, restores and deletes a grid of entries the way the window does, so that tests can make
// these fail for real: on a full file system, in a folder it may not write, or killed mid-way.
//
//   progress_writer [--fsize=BYTES] [--puzzle] save FILE ROWS COLS CELL
//   progress_writer [--fsize=BYTES] [--puzzle] loop FILE ROWS COLS CELL_A CELL_B
//   progress_writer [--puzzle] restore FILE ROWS COLS
//   progress_writer [--puzzle] delete FILE ROWS COLS
//
// FILE is the progress file; with --puzzle it is the puzzle's path instead, and the progress
// goes beside it or to the fallback folder, as the window keeps it. CELL is the 16-bit code of
// every entry, in hexadecimal. "save" writes once; a failure prints the error's kind and message
// on two lines of standard error and ends with code 3. "loop" saves CELL_A and CELL_B grids in
// turn until it is killed, writing one byte to standard output after the first save. "restore"
// prints the entries it got, row after row, as UTF-8 on standard output, also when it then fails
// (code 3). "delete" removes the progress of a solved puzzle. --fsize limits the size of any file
// the program writes, standing in for a full disk where no private mount can be had.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/error.h"
#include "storage/files.h"
#include "storage/progress.h"

using namespace plenwick;

namespace {

int Usage() {
    std::fputs(
        "usage: progress_writer [--fsize=BYTES] [--puzzle] save FILE ROWS COLS CELL\n"
        "       progress_writer [--fsize=BYTES] [--puzzle] loop FILE ROWS COLS CELL_A CELL_B\n"
        "       progress_writer [--puzzle] restore FILE ROWS COLS\n"
        "       progress_writer [--puzzle] delete FILE ROWS COLS\n",
        stderr);
    return 2;
}

TPuzzle Grid(const char* file, bool puzzle, int rows, int cols) {
    TPuzzle p;
    p.rows = uint8_t(rows);
    p.columns = uint8_t(cols);
    p.solution.Resize(rows, cols, u'A');
    p.entries.Resize(rows, cols, kSpace);
    if (puzzle) {
        p.puzzlePath = PathFromNative(file);
        p.progressPath = ProgressPathFor(p.puzzlePath);
    } else {
        p.progressPath = PathFromNative(file);
    }
    return p;
}

char16_t Cell(const char* hex) {
    return char16_t(std::strtoul(hex, nullptr, 16));
}

int Report(const TError& error) {
    std::fprintf(stderr, "%s\n%s\n", error.kind().toLocal8Bit().constData(),
                 error.message().toLocal8Bit().constData());
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool puzzle = false;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strncmp(argv[first], "--fsize=", 8) == 0) {
            // The write must come back short, not end the program.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = std::strtoull(argv[first] + 8, nullptr, 10);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                std::perror("setrlimit");
                return 2;
            }
        } else if (std::strcmp(argv[first], "--puzzle") == 0) {
            puzzle = true;
        } else {
            return Usage();
        }
    }
    if (argc - first < 1) return Usage();
    const std::string command = argv[first];
    char** args = argv + first + 1;
    const int count = argc - first - 1;
    if (count < 3) return Usage();
    TPuzzle p = Grid(args[0], puzzle, std::atoi(args[1]), std::atoi(args[2]));

    if (command == "save" && count == 4) {
        p.entries.Fill(Cell(args[3]));
        try {
            SaveProgress(p);
        } catch (const TError& error) {
            return Report(error);
        }
        return 0;
    }
    if (command == "loop" && count == 5) {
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
    if (command == "restore" && count == 3) {
        int code = 0;
        try {
            RestoreProgress(p);
        } catch (const TError& error) {
            code = Report(error);
        }
        const std::vector<char16_t>& cells = p.entries.Cells();
        std::fputs(QString(reinterpret_cast<const QChar*>(cells.data()), qsizetype(cells.size()))
                       .toUtf8()
                       .constData(),
                   stdout);
        return code;
    }
    if (command == "delete" && count == 3) {
        try {
            DeleteProgress(p);
        } catch (const TError& error) {
            return Report(error);
        }
        return 0;
    }
    return Usage();
}
