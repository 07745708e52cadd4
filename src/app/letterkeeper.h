#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

#include "app/dialogs.h"
#include "core/game.h"

namespace plenwick {

// Keeps the open puzzle's letters on disk as the player goes. A save follows the first unsaved
// change within a short delay, and later changes do not postpone it, so a player who keeps
// typing still has the letters kept. A failing save is reported once per puzzle; the next one
// that succeeds clears that. Once dropped (the window closes without saving) it writes nothing.
class TLetterKeeper {
  public:
    // `window` parents the boxes while it is visible.
    TLetterKeeper(const TGame& game, IDialogs& dialogs, QWidget* window);

    // After a change to the entries.
    void Changed();
    // Writes the letters now, unless there are none to keep: no puzzle open, a solved one, or
    // dropped ones. Raises TError when they can't be written. It uses no display, so that it
    // can still run while the process ends.
    void Save();
    // Saves before the window closes. When the letters can't be written the player decides,
    // with the window still there, whether to retry or to drop them.
    void SaveBeforeClosing();
    // A new puzzle opened, or the open one was solved: nothing pending or reported is left.
    void StartAfresh();
    // The window closes without saving: nothing is written any more.
    void Drop();
    // What is kept along with the letters: `changed` runs after each change to them, `saved`
    // after each save that wrote them.
    void KeepAlong(std::function<void()> changed, std::function<void()> saved) {
        alongChanged_ = std::move(changed);
        alongSaved_ = std::move(saved);
    }

    QTimer& Timer() { return timer_; }

  private:
    void Autosave();

    const TGame& game_;
    IDialogs& dialogs_;
    QWidget* window_;
    QTimer timer_;
    bool unsaved_ = false;
    bool failureShown_ = false;
    bool dropped_ = false;
    std::function<void()> alongChanged_;
    std::function<void()> alongSaved_;
};

}  // namespace plenwick
