#include "app/dialogs.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include "app/printing.h"
#include "core/error.h"
#include "storage/files.h"

namespace plenwick {

namespace {

// Qt's file classes turn each byte of a name that is not UTF-8 into a replacement character,
// so the dialog could not open a folder named so and would show another. Such a folder is
// shown through the name the system gives an open descriptor of it, which is plain text, and
// a file chosen there is handed back under the folder's own name.
class TFolderForDialog {
  public:
    explicit TFolderForDialog(const QString& folder) : folder_(folder), shown_(folder) {
        if (QFile::decodeName(QFile::encodeName(folder)) == folder) return;
        descriptor_ = open(NativePath(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (descriptor_ >= 0) shown_ = QStringLiteral("/proc/self/fd/%1").arg(descriptor_);
    }
    ~TFolderForDialog() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    TFolderForDialog(const TFolderForDialog&) = delete;
    TFolderForDialog& operator=(const TFolderForDialog&) = delete;

    const QString& Shown() const { return shown_; }
    // A file of the folder as the dialog knows it, and back.
    QString ShownName(const QString& file) const { return Moved(file, folder_, shown_); }
    QString OwnName(const QString& chosen) const { return Moved(chosen, shown_, folder_); }

  private:
    QString folder_;
    QString shown_;
    int descriptor_ = -1;

    QString Moved(const QString& file, const QString& from, const QString& to) const {
        if (descriptor_ < 0 || !file.startsWith(from + QLatin1Char('/'))) return file;
        return to + file.mid(from.size());
    }
};

// A box with OK alone: Enter and Escape both close it, as the keyboard alone must be able to.
void AnswerableByKeyboard(QMessageBox& box) {
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
}

}  // namespace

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
    const TFolderForDialog shown(folder);
    if (!folder.isEmpty()) dialog.setDirectory(shown.Shown());
    if (!lastFile.isEmpty()) dialog.selectFile(shown.ShownName(lastFile));
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : shown.OwnName(files.first());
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
    AnswerableByKeyboard(box);
    box.exec();
}

void TDialogs::Error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    AnswerableByKeyboard(box);
    box.exec();
}

void TDialogs::Warning(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    AnswerableByKeyboard(box);
    // Texts taken from a puzzle file must not become markup, links or images.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TDialogs::AboutPuzzle(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("About this puzzle"), text,
                    QMessageBox::Ok, parent);
    AnswerableByKeyboard(box);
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
