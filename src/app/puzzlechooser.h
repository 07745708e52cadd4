#pragma once

#include <QString>
#include <QWidget>

#include "app/dialogs.h"

namespace plenwick {

// The file dialog that chooses a puzzle: it opens in the folder of the last puzzle opened (kept
// in the settings from one run to the next), with the last file chosen filled in.
class TPuzzleChooser {
  public:
    TPuzzleChooser(IDialogs& dialogs, QString folder)
        : dialogs_(dialogs), folder_(std::move(folder)) {}

    // The chosen file, or an empty string when the player cancels.
    QString Choose(QWidget* parent);
    // The puzzle at `path` opened: the dialog opens in its folder next time.
    void Opened(const QString& path);
    const QString& Folder() const { return folder_; }

  private:
    IDialogs& dialogs_;
    QString folder_;
    QString lastChosen_;
};

}  // namespace plenwick
