#include "app/letterkeeper.h"

#include <chrono>
#include <optional>

#include "storage/progress.h"

namespace plenwick {

namespace {
// Well within the two seconds a change may wait, and long enough that a typist's burst of
// letters shares one write.
constexpr std::chrono::milliseconds kAutosaveDelay{1500};
}  // namespace

TLetterKeeper::TLetterKeeper(const TGame& game, IDialogs& dialogs, QWidget* window)
    : game_(game), dialogs_(dialogs), window_(window) {
    timer_.setObjectName(QStringLiteral("autosaveTimer"));
    timer_.setSingleShot(true);
    timer_.setInterval(kAutosaveDelay);
    QObject::connect(&timer_, &QTimer::timeout, window, [this] { Autosave(); });
}

void TLetterKeeper::Changed() {
    unsaved_ = true;
    if (!timer_.isActive()) timer_.start();
    if (alongChanged_) alongChanged_();
}

void TLetterKeeper::Save() {
    const TPuzzle& p = game_.Puzzle();
    // A solved puzzle's progress was deleted so that its letters never come back.
    if (dropped_ || p.rows == 0 || p.solved) return;
    SaveProgress(p);
    unsaved_ = false;
    failureShown_ = false;
    if (alongSaved_) alongSaved_();
}

void TLetterKeeper::Autosave() {
    if (!unsaved_) return;  // saved meanwhile, on "Try another"
    std::optional<TError> failure;
    try {
        Save();
    } catch (const TError& error) {
        failure = error;
    }
    if (!failure || failureShown_) return;
    // Set before the box, whose own event loop may run another autosave.
    failureShown_ = true;
    ShowError(dialogs_, window_->isVisible() ? window_ : nullptr, *failure);
}

void TLetterKeeper::SaveBeforeClosing() {
    timer_.stop();
    for (;;) {
        std::optional<TError> failure;
        try {
            Save();
        } catch (const TError& error) {
            failure = error;
        }
        if (!failure) return;
        if (!dialogs_.RetrySave(window_, failure->message())) return Drop();
    }
}

void TLetterKeeper::StartAfresh() {
    timer_.stop();
    unsaved_ = false;
    failureShown_ = false;
}

void TLetterKeeper::Drop() {
    timer_.stop();
    dropped_ = true;
}

}  // namespace plenwick
