#pragma once

#include <QString>
#include <QWidget>

#include "app/dialogs.h"
#include "core/puzzle.h"

namespace plenwick {

// What the player is told about a puzzle as it opens (see OpeningNoticeText): once, when the
// window is on screen, so that the grid shows behind the box.
class TOpeningNotice {
  public:
    TOpeningNotice(QWidget& window, IDialogs& dialogs) : window_(window), dialogs_(dialogs) {}

    // `p` was just opened; its notice replaces one not yet shown.
    void Opened(const TPuzzle& p);
    // Shows the notice not yet shown, when the window is on screen.
    void Show();
    // The window came on screen for the first time: the first puzzle opened before that, and
    // its notice comes once the window has shown.
    void WindowShown();

  private:
    QWidget& window_;
    IDialogs& dialogs_;
    QString notice_;  // not yet shown
};

}  // namespace plenwick
