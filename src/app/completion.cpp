/*
 * Runs the end of a puzzle: Check starts it, and Tick, to be called on each timeout of the timer,
 * carries the blinking on until it returns true.
 */
#include "app/completion.h"

#include <chrono>
#include <utility>

#include "storage/progress.h"

namespace plenwick {

namespace {

constexpr std::chrono::milliseconds kBlinkInterval{200};

}  // namespace

TCompletion::TCompletion(TGame& game, TLetterKeeper& letters,
                         std::function<void(TCue, TPlayMode)> play, std::function<void()> redraw,
                         std::function<void()> solved)
    : game_(game),
      letters_(letters),
      play_(std::move(play)),
      redraw_(std::move(redraw)),
      solved_(std::move(solved)) {
    timer_.setObjectName(QStringLiteral("blinkTimer"));
    timer_.setInterval(kBlinkInterval);
}

void TCompletion::Check() {
    if (!game_.CompleteIfSolved()) return;
    letters_.StartAfresh();
    // The callback is optional, and calling an empty std::function would throw.
    if (solved_) solved_();
    timer_.start();
    play_(TCue::SolvedFirst, TPlayMode::Sync);
    play_(TCue::SolvedSecond, TPlayMode::AsyncNoInterrupt);
    DeleteProgress(game_.Puzzle());
}

bool TCompletion::Tick() {
    if (game_.AdvanceBlink() == TGame::TBlink::Showing) {
        redraw_();
        return false;
    }
    // The last tick does not redraw; true tells the caller that the blinking is over.
    timer_.stop();
    return true;
}

}  // namespace plenwick
