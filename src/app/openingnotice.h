#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "app/dialogs.h"
#include "core/error.h"
#include "core/puzzle.h"

namespace plenwick {

// What the player is told about a puzzle as it opens (see OpeningNoticeText): once, when the
// window is on screen, so that the grid shows behind the box.
class TOpeningNotice {
  public:
    TOpeningNotice(QWidget& window, IDialogs& dialogs) : window_(window), dialogs_(dialogs) {}

    // `p` was just opened; its notice replaces one not yet shown.
    void Opened(const TPuzzle& p);
    // The puzzle just opened came with the letters read before its progress file's damage:
    // the player is told after its notice, over the grid, as for any puzzle opened in play.
    void ProgressDamaged(TError error) { progressError_ = std::move(error); }
    std::optional<TError> TakeProgressError() {
        return std::exchange(progressError_, std::nullopt);
    }
    // Shows the notice and then the progress file's error not yet shown, when the window is on
    // screen.
    void Show();
    // The window came on screen for the first time: the first puzzle opened before that, and
    // its notice comes once the window has shown.
    void WindowShown();

  private:
    QWidget& window_;
    IDialogs& dialogs_;
    QString notice_;                       // not yet shown
    std::optional<TError> progressError_;  // not yet shown
};

}  // namespace plenwick
