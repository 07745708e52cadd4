/*
 * Turns an open puzzle into a print job and runs it through a separately loaded dialog module.
 * PrintFromWindow fills the job and passes it to the dialogs interface; ShowPrintDialog finds the
 * module, resolves its one function and calls it. Both report failure as text, where an empty
 * string means there is nothing to tell the player.
 */
#include "app/printing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>

#include "core/error.h"
#include "display/printedpuzzle.h"

namespace plenwick {

namespace {

// Beside the program in the build tree, in the library folder once installed.
QStringList ModuleCandidates() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {programFolder + QStringLiteral("/libplenwick_printdialog.so"),
            programFolder + QStringLiteral("/" PLENWICK_PRINT_MODULE_FROM_PROGRAM
                                           "/libplenwick_printdialog.so")};
}

QString DefaultPdfPath(const TPuzzle& p) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    // Only the last suffix is dropped, so monday.v2.puz suggests monday.v2.pdf; an empty path
    // suggests puzzle.pdf.
    QString name = QFileInfo(p.puzzlePath).completeBaseName();
    if (name.isEmpty()) name = QStringLiteral("puzzle");
    return folder + u'/' + name + QStringLiteral(".pdf");
}

}  // namespace

QString ShowPrintDialog(QWidget* parent, const TPrintJob& job) {
    QString reasons;
    // The first candidate that yields the function ends the search. A file that doesn't exist is
    // passed over without a reason, so the final message has one only if a file was found but
    // failed to load or resolve.
    for (const QString& candidate : ModuleCandidates()) {
        if (!QFileInfo::exists(candidate)) continue;
        QLibrary module(candidate);
        // The cast is unchecked: TPrintWithDialog must match the signature of the module's
        // exported function.
        const auto show =
            reinterpret_cast<TPrintWithDialog>(module.resolve(kPrintWithDialogSymbol));
        if (!show) {
            reasons = module.errorString();
            continue;
        }
        // The module stays loaded: Qt keeps objects of its print support for the process.
        if (TPrintOutcome(show(parent, &job)) == TPrintOutcome::Failed)
            return QStringLiteral("The puzzle could not be printed: the printer did not take it.");
        // Cancelling ends here too, so it shows no error.
        return {};
    }
    return QStringLiteral(
               "Printing is not available: Plenwick's print module could not be "
               "loaded%1.")
        .arg(reasons.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reasons));
}

void PrintFromWindow(QWidget* parent, IDialogs& dialogs, const TPuzzle& p) {
    TPrintJob job;
    job.documentName = p.title.isEmpty() ? QFileInfo(p.puzzlePath).completeBaseName() : p.title;
    job.pdfPath = DefaultPdfPath(p);
    job.canPrintSolution = CanPrintSolution(p);
    // The puzzle is held by reference, so the job must not be painted after p is gone.
    job.paint = [&p](QPagedPaintDevice& printer, int contents) {
        return PrintPuzzle(printer, p, TPrintedLetters(contents));
    };
    if (const QString failure = dialogs.Print(parent, job); !failure.isEmpty())
        dialogs.Error(parent, failure);
}

}  // namespace plenwick
