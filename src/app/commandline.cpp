/*
 * Sorts the arguments in one pass into a puzzle name, our own options and those meant for Qt, then
 * answers what can be answered without a window. Reading prints nothing: the first mistake ends
 * the pass and is kept as text. Rules that depend on the whole line, such as a PDF needing a
 * puzzle, are checked after the pass, so the order of the arguments does not matter to them.
 * Answering then prints or writes the PDF and gives an exit code, or leaves it unset to let the
 * game start.
 */
#include "app/commandline.h"

#include <cstdio>
#include <cstring>

#include "app/printcommand.h"
#include "storage/files.h"

namespace plenwick {

namespace {

// Qt's own options, which its application and its X platform take out of argv: they keep
// working on our command line. Qt reads "--name" as "-name" too.
const char* const kQtOptionsWithValue[] = {"-platform",        "-platformpluginpath",
                                           "-platformtheme",   "-plugin",
                                           "-qwindowgeometry", "-geometry",
                                           "-qwindowtitle",    "-title",
                                           "-qwindowicon",     "-icon",
                                           "-display",         "-name",
                                           "-session",         "-style",
                                           "-stylesheet"};
// These stand alone. One listed among the options with a value would swallow the argument after
// it, perhaps the puzzle's name.
const char* const kQtFlags[] = {"-reverse", "-testability", "-widgetcount",
                                "-sync",    "-dograb",      "-nograb"};
// Here the value is part of the same argument, as in "-style=fusion", so only the beginning is
// compared.
const char* const kQtOptionsJoined[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};

// QByteArray compares the characters, not the pointers, and the whole option must match: "-styles"
// is not "-style".
bool OneOf(const QByteArray& option, const auto& names) {
    for (const char* name : names)
        if (option == name) return true;
    return false;
}

bool StartsWithOneOf(const QByteArray& option, const auto& prefixes) {
    for (const char* prefix : prefixes)
        if (option.startsWith(prefix)) return true;
    return false;
}

const char kUsage[] =
    "Usage: plenwick [OPTION]... [--] [PUZZLE]\n"
    "Plays the crossword in PUZZLE (a .qxv, .puz, .ipuz or .jpz file), or in the one chosen in\n"
    "a file dialog. With a copy already running, that copy opens PUZZLE instead.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "  --print-pdf OUT.pdf [--letters | --solution] PUZZLE\n"
    "                 write PUZZLE as a PDF to print, blank or with the letters you typed or\n"
    "                 its solution, without a window; no file of the puzzle is changed\n"
    "  --             end of the options: what follows is a puzzle's name, even one that\n"
    "                 begins with \"-\"\n"
    "\n"
    "Qt's own options, such as -platform, -display and -style, are understood too.\n";

}  // namespace

// For "plenwick -style fusion -- -a.puz", qtArguments becomes "plenwick", "-style", "fusion" and
// null, and the puzzle is "-a.puz". The pointers are argv's own, so argv must outlive the result.
TCommandLine ReadCommandLine(int argc, char** argv) {
    TCommandLine read;
    // A program can be started with argc 0, yet Qt expects a program name first.
    read.qtArguments.push_back(argc > 0 ? argv[0] : const_cast<char*>("plenwick"));
    const auto name = [&](char* argument) {
        if (!read.puzzle) read.puzzle = QByteArray(argument);
    };
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // The size test lets a lone "-" and an empty argument through as names. After "--" every
        // argument is one.
        if (!options || argument.size() < 2 || !argument.startsWith('-')) {
            name(argv[i]);
            continue;
        }
        if (argument == "--") {
            options = false;
        } else if (argument == "--help" || argument == "-h") {
            // Help and version end the reading, so a mistake later on the line goes unreported.
            read.action = TCommandLine::TAction::Help;
            break;
        } else if (argument == "--version") {
            read.action = TCommandLine::TAction::Version;
            break;
        } else if (argument == "--print-pdf") {
            if (i + 1 == argc) {
                read.action = TCommandLine::TAction::Mistake;
                read.mistake = "plenwick: the option \"--print-pdf\" needs the PDF's name";
                break;
            }
            read.action = TCommandLine::TAction::PrintPdf;
            // The next argument is taken as it is, so the PDF's name may begin with "-".
            read.pdf = QByteArray(argv[++i]);
        } else if (argument == "--letters" || argument == "--solution") {
            // None also means that neither option has been seen yet.
            if (read.printed != TPrintedLetters::None) {
                read.action = TCommandLine::TAction::Mistake;
                read.mistake = "plenwick: \"--letters\" and \"--solution\" exclude each other";
                break;
            }
            read.printed =
                argument == "--letters" ? TPrintedLetters::Entries : TPrintedLetters::Solution;
        } else if (const QByteArray qt = argument.startsWith("--") ? argument.mid(1) : argument;
                   OneOf(qt, kQtOptionsWithValue)) {
            if (i + 1 == argc) {
                read.action = TCommandLine::TAction::Mistake;
                read.mistake = "plenwick: the option \"" + argument + "\" needs a value";
                break;
            }
            read.qtArguments.push_back(argv[i]);
            read.qtArguments.push_back(argv[++i]);
        } else if (OneOf(qt, kQtFlags) || StartsWithOneOf(qt, kQtOptionsJoined)) {
            read.qtArguments.push_back(argv[i]);
        } else {
            read.action = TCommandLine::TAction::Mistake;
            read.mistake = "plenwick: unknown option \"" + argument +
                           "\" (see plenwick --help; a puzzle whose name begins with \"-\" "
                           "follows \"--\")";
            break;
        }
    }
    // The list ends like argv, so the argument count to give Qt is its size less one.
    read.qtArguments.push_back(nullptr);
    // Both checks replace only PrintPdf or Play, so an earlier mistake keeps its message and
    // "--letters --help" still shows the help.
    if (read.action == TCommandLine::TAction::PrintPdf && !read.puzzle) {
        read.action = TCommandLine::TAction::Mistake;
        read.mistake = "plenwick: \"--print-pdf\" needs a puzzle to print";
    } else if (read.printed != TPrintedLetters::None &&
               read.action == TCommandLine::TAction::Play) {
        read.action = TCommandLine::TAction::Mistake;
        read.mistake = "plenwick: \"--letters\" and \"--solution\" go with \"--print-pdf\"";
    }
    return read;
}

std::optional<int> AnswerCommandLine(const TCommandLine& commandLine) {
    switch (commandLine.action) {
        case TCommandLine::TAction::Play:
            return std::nullopt;
        case TCommandLine::TAction::Help:
            std::fputs(kUsage, stdout);
            return 0;
        case TCommandLine::TAction::Version:
            std::fputs("plenwick " PLENWICK_VERSION "\n", stdout);
            return 0;
        case TCommandLine::TAction::Mistake:
            std::fprintf(stderr, "%s\n", commandLine.mistake.constData());
            return 2;
        // The puzzle is dereferenced unchecked: ReadCommandLine turns a PrintPdf without one into
        // a mistake, and a TCommandLine filled in elsewhere must keep to that.
        case TCommandLine::TAction::PrintPdf:
            return PrintPdf({PathFromNative(commandLine.pdf), PathFromNative(*commandLine.puzzle),
                             commandLine.printed});
    }
    // Every action returns above; this only covers a value outside the enum.
    return 2;
}

}  // namespace plenwick
