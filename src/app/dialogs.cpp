#include "app/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include "app/printing.h"
#include "core/error.h"

namespace plenwick {

QString TDialogs::OpenPuzzle(QWidget* parent, const QString& folder, const QString& lastFile) {
    // Qt's own dialog behaves the same on every desktop, and its name filter can be made to
    // ignore letter case, so "puzzle.qxv" and "PUZZLE.QXV" both show.
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a missing file is returned; the load reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const char* filter : kPuzzleFilters) filters << QString::fromLatin1(filter);
    dialog.setNameFilters(filters);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setDefaultSuffix(QStringLiteral("QXV"));
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    if (!lastFile.isEmpty()) dialog.selectFile(lastFile);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

bool TDialogs::ConfirmTryAnother(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                    QStringLiteral("Try another?"), QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void TDialogs::Message(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

void TDialogs::Error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

void TDialogs::Warning(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    // Texts taken from a puzzle file must not become markup, links or images.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TDialogs::AboutPuzzle(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("About this puzzle"), text,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool TDialogs::RetrySave(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Plenwick"), text, QMessageBox::NoButton,
                    parent);
    QPushButton* retry = box.addButton(QMessageBox::Retry);
    box.addButton(QStringLiteral("Quit without saving"), QMessageBox::DestructiveRole);
    box.setDefaultButton(retry);
    box.setEscapeButton(retry);
    box.exec();
    return box.clickedButton() == retry;
}

void ShowError(IDialogs& dialogs, QWidget* parent, const TError& error) {
    QString text = error.message();
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    dialogs.Error(parent, text);
}

}  // namespace plenwick

namespace plenwick {

QString TDialogs::Print(QWidget* parent, const TPrintJob& job) {
    return ShowPrintDialog(parent, job);
}

}  // namespace plenwick
