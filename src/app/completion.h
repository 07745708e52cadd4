#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "app/letterkeeper.h"
#include "core/game.h"
#include "platform/sound.h"

namespace plenwick {

// What follows the last right letter: the fanfare, the progress file deleted (a solved puzzle
// keeps none), and the grid blinking between the solution and empty cells on the timer's ticks.
class TCompletion {
  public:
    // `play` plays a cue as the Sounds toggle says; `redraw` shows the grid after a tick;
    // `solved` runs the moment the puzzle is found solved, before the fanfare.
    TCompletion(TGame& game, TLetterKeeper& letters, std::function<void(TCue, TPlayMode)> play,
                std::function<void()> redraw, std::function<void()> solved = {});

    // After a change of the letters: a puzzle now solved starts the fanfare and the blinking.
    void Check();
    // One tick of the blinking; true when it is over, with the timer stopped.
    bool Tick();
    void Stop() { timer_.stop(); }
    QTimer& Timer() { return timer_; }

  private:
    TGame& game_;
    TLetterKeeper& letters_;
    std::function<void(TCue, TPlayMode)> play_;
    std::function<void()> redraw_;
    std::function<void()> solved_;
    QTimer timer_;
};

}  // namespace plenwick
