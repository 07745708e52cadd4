#include "app/openingnotice.h"

#include <QMetaObject>
#include <utility>

#include "app/puzzledetails.h"

namespace plenwick {

void TOpeningNotice::Opened(const TPuzzle& p) {
    notice_ = OpeningNoticeText(p);
}

void TOpeningNotice::Show() {
    if (notice_.isEmpty() || !window_.isVisible()) return;
    dialogs_.Warning(&window_, std::exchange(notice_, QString()));
}

void TOpeningNotice::WindowShown() {
    if (!notice_.isEmpty())
        QMetaObject::invokeMethod(
            &window_, [this] { Show(); }, Qt::QueuedConnection);
}

}  // namespace plenwick
