/*
 * Holds back what a newly opened puzzle has to tell the player until the window is visible, then
 * shows each message once.
 */
#include "app/openingnotice.h"

#include <QMetaObject>
#include <utility>

#include "app/puzzledetails.h"

namespace plenwick {

void TOpeningNotice::Opened(const TPuzzle& p) {
    notice_ = OpeningNoticeText(p);
    progressError_.reset();
}

void TOpeningNotice::Show() {
    if (!window_.isVisible()) return;
    // The text is taken out before the box opens, so a Show reached meanwhile can't repeat it.
    if (!notice_.isEmpty()) dialogs_.Warning(&window_, std::exchange(notice_, QString()));
    if (progressError_) ShowError(dialogs_, &window_, *TakeProgressError());
}

void TOpeningNotice::WindowShown() {
    if (!notice_.isEmpty() || progressError_)
        QMetaObject::invokeMethod(
            &window_, [this] { Show(); }, Qt::QueuedConnection);
}

}  // namespace plenwick
