#include "app/puzzlechooser.h"

#include <QFileInfo>

#include "storage/files.h"

namespace plenwick {

QString TPuzzleChooser::Choose(QWidget* parent) {
    const QString chosen = dialogs_.OpenPuzzle(parent, folder_, lastChosen_);
    if (!chosen.isEmpty()) lastChosen_ = chosen;
    return chosen;
}

void TPuzzleChooser::Opened(const QString& path) {
    // Only a puzzle that opened shows where the player keeps puzzles; the system's /dev or
    // /proc, where one read through standard input lies, never does.
    if (const QString folder = QFileInfo(path).absolutePath(); !IsSystemFolder(folder))
        folder_ = folder;
}

}  // namespace plenwick
