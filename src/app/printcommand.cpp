/*
 * Turns a puzzle into an A4 PDF. PrintPdf reads the puzzle file, refuses a solution that can't be
 * printed, and leaves the writing to WritePuzzlePdf, whose returned text, empty on success,
 * decides the exit code.
 */
#include "app/printcommand.h"

#include <QDir>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QSaveFile>
#include <cstdio>
#include <optional>

#include "formats/opening.h"
#include "storage/files.h"

namespace plenwick {

namespace {

void Complain(const QString& message) {
    std::fprintf(stderr, "plenwick: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

QString WritePuzzlePdf(const QString& path, const TPuzzle& p, TPrintedLetters letters) {
    // Output goes to a temporary file that replaces `path` only at commit; a return before that
    // discards it and leaves an existing PDF as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    {
        // The block destroys the writer before the commit, while `file` can still take the end of
        // the PDF.
        QPdfWriter writer(&file);
        writer.setTitle(p.title);
        writer.setCreator(QStringLiteral("Plenwick"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        if (!PrintPuzzle(writer, p, letters))
            return QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(path));
    }
    if (!file.commit())
        return QStringLiteral("Cannot write %1: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    return {};
}

int PrintPdf(const TPrintPdfRequest& request) {
    // Fonts need a GUI application, and printing needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application keeps using argc and argv, so they must outlive it.
    int argc = 1;
    char name[] = "plenwick";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    std::optional<TReadPuzzle> read;
    try {
        read = ReadPuzzleWithProgress(request.puzzle, TDamagedProgress::LeaveAlone);
    } catch (const TError& error) {
        Complain(error.message());
        return 1;
    }
    const TPuzzle& p = read->puzzle;
    // Damaged progress matters only when the player's letters are printed, and even then it is
    // just reported: the letters that were read still go into the PDF.
    if (request.letters == TPrintedLetters::Entries && read->progressError)
        Complain(read->progressError->message());
    if (request.letters == TPrintedLetters::Solution && !CanPrintSolution(p)) {
        Complain(QStringLiteral("%1 does not show its answers, so its solution can't be printed.")
                     .arg(QDir::toNativeSeparators(request.puzzle)));
        return 1;
    }
    if (const QString failure = WritePuzzlePdf(request.output, p, request.letters);
        !failure.isEmpty()) {
        Complain(failure);
        return 1;
    }
    return 0;
}

}  // namespace plenwick
