// Qt's print dialog, in a module of its own: Qt's print support brings the printing system's
// libraries with it, and loading them at every start would cost a start its time.
#include <QButtonGroup>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include "app/printdialog/printjob.h"

using plenwick::TPrintJob;
using plenwick::TPrintOutcome;

// Builds a page of radio buttons, adds it to Qt's dialog as an extra tab and, once accepted, hands
// the printer to the job's paint callback. The job must outlive the call, and the int returned is
// a TPrintOutcome value.
extern "C" Q_DECL_EXPORT int plenwick_print_with_dialog(QWidget* parent, const TPrintJob* job) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(job->documentName);
    printer.setCreator(QStringLiteral("Plenwick"));
    printer.setOutputFileName(job->pdfPath);

    auto* contents = new QWidget;
    contents->setWindowTitle(QStringLiteral("Puzzle"));
    auto* layout = new QVBoxLayout(contents);
    auto* choices = new QButtonGroup(contents);
    const char* captions[] = {"The blank puzzle", "With my letters", "With the solution"};
    // The index serves as button id and as the contents number paint receives, so the captions
    // must keep the order 0 blank, 1 letters, 2 solution. The solution comes last, so breaking at
    // 2 leaves the other ids unchanged.
    for (int i = 0; i < 3; ++i) {
        if (i == 2 && !job->canPrintSolution) break;
        auto* choice = new QRadioButton(QString::fromUtf8(captions[i]), contents);
        choice->setObjectName(QStringLiteral("printContents%1").arg(i));
        choices->addButton(choice, i);
        layout->addWidget(choice);
    }
    // One choice is checked from the start, so checkedId() gives a real id and not -1.
    choices->button(0)->setChecked(true);
    layout->addStretch();

    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print %1").arg(job->documentName));
    dialog.setOptionTabs({contents});
    if (dialog.exec() != QDialog::Accepted) return int(TPrintOutcome::Cancelled);
    return int(job->paint(printer, choices->checkedId()) ? TPrintOutcome::Printed
                                                         : TPrintOutcome::Failed);
}
