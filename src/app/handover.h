#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "app/dialogs.h"

namespace plenwick {

// The puzzle a later launch of the program handed over, waiting until the window can take it:
// once the first puzzle is open, the window is on screen and no box or dialog of it is open.
class THandOverQueue {
  public:
    // `openPath` names the open puzzle's file; `open` opens a puzzle handed over, as "Try
    // another" opens one.
    THandOverQueue(QWidget& window, const TDialogsInUse& dialogs, std::function<QString()> openPath,
                   std::function<void(const QString&)> open);

    // A later launch's puzzle (none: the window only comes to the front). Of two launches in a
    // row, the later one wins.
    void Offer(const QString& path);
    // Takes the waiting puzzle out of the queue; empty when none waits.
    QString Take();
    bool Waiting() const { return !waiting_.isEmpty(); }
    // The first puzzle is open: from now on a puzzle handed over opens in its place.
    void StartPlaying() { playing_ = true; }
    // Opens the waiting puzzle when the window can take it now. The file of the open puzzle
    // opens nothing.
    void OpenWaiting();

  private:
    QWidget& window_;
    const TDialogsInUse& dialogs_;
    std::function<QString()> openPath_;
    std::function<void(const QString&)> open_;
    QString waiting_;
    bool playing_ = false;
};

}  // namespace plenwick
