#pragma once

#include <QString>

#include "app/dialogs.h"
#include "app/printdialog/printjob.h"
#include "core/puzzle.h"

class QWidget;

namespace plenwick {

// "Print...": the print dialog, with the blank puzzle, the player's letters or the solution
// (offered only where the answers can be shown), on a printer or into a PDF file. A failure
// shows in the error box.
void PrintFromWindow(QWidget* parent, IDialogs& dialogs, const TPuzzle& p);

// Loads the print dialog's module and shows the dialog. Returns an empty text, or why nothing
// was printed (the module or Qt's print support missing, a printer that can't be painted on).
QString ShowPrintDialog(QWidget* parent, const TPrintJob& job);

}  // namespace plenwick
