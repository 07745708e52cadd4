#include "app/handover.h"

#include <sys/stat.h>

#include <QApplication>
#include <utility>

#include "storage/files.h"

namespace plenwick {

namespace {

// Whether both paths lead to one file, whatever links or spellings lead there.
bool SameFile(const QString& a, const QString& b) {
    struct stat first {
    }, second{};
    return stat(NativePath(a).constData(), &first) == 0 &&
           stat(NativePath(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

THandOverQueue::THandOverQueue(QWidget& window, const TDialogsInUse& dialogs,
                               std::function<QString()> openPath,
                               std::function<void(const QString&)> open)
    : window_(window), dialogs_(dialogs), openPath_(std::move(openPath)), open_(std::move(open)) {}

void THandOverQueue::Offer(const QString& path) {
    if (!path.isEmpty()) waiting_ = path;
    if (window_.isVisible()) {
        if (window_.isMinimized()) window_.showNormal();
        window_.raise();
        window_.activateWindow();
    }
    OpenWaiting();
}

QString THandOverQueue::Take() {
    return std::exchange(waiting_, QString());
}

void THandOverQueue::OpenWaiting() {
    // A closed window takes no puzzle; before the first puzzle is open the window's start takes
    // it, and while a box is open the box's closing brings it back here.
    if (waiting_.isEmpty() || !playing_ || !window_.isVisible() || dialogs_.AnyOpen()) return;
    // The context menu's commands belong to the puzzle it was opened on.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    const QString path = Take();
    if (SameFile(path, openPath_())) return;
    open_(path);
}

}  // namespace plenwick
