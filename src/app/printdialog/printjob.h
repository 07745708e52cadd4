#pragma once

#include <QPagedPaintDevice>
#include <QString>
#include <functional>

class QWidget;

namespace plenwick {

// What the print dialog's module is asked to print. The module links Qt's print support, which
// the program loads only when the player first prints; it knows nothing of puzzles.
struct TPrintJob {
    QString documentName;
    QString pdfPath;  // offered when "Print to File (PDF)" is chosen
    bool canPrintSolution = false;
    // Paints the pages in the printer's page size and margins: 0 the blank puzzle, 1 with the
    // player's letters, 2 with the solution. False when the printer can't be painted on.
    std::function<bool(QPagedPaintDevice& printer, int contents)> paint;
};

enum class TPrintOutcome : int { Printed = 1, Cancelled = 0, Failed = -1 };

// The module's one function, looked up by this name.
inline constexpr const char* kPrintWithDialogSymbol = "plenwick_print_with_dialog";
using TPrintWithDialog = int (*)(QWidget* parent, const TPrintJob* job);

}  // namespace plenwick
