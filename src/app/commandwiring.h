#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "app/commandactions.h"
#include "core/puzzle.h"

namespace plenwick {

// What the window does for its commands.
class ICommandTarget {
  public:
    virtual ~ICommandTarget() = default;
    virtual void MoveCursorBy(int columns, int rows) = 0;
    virtual void SetDirection(TDirection direction) = 0;
    virtual void ToggleMarking() = 0;
    virtual void RevealCursorCell() = 0;
    virtual void RevealAll() = 0;
    virtual void ClearAll() = 0;
    virtual void OpenAnother() = 0;
    virtual void ShowPuzzleDetails() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void Print() = 0;
    virtual void SetSolvingAids(bool on) = 0;
    // Fills the word through the cursor in the typing direction with its answer.
    virtual void RevealWord() = 0;
    // Says so in a box when no web browser could show the page.
    virtual void ShowWebPage(const QString& address) = 0;
    virtual void Exit() = 0;
};

// Connects each command's action to what `target` does for it. Every command runs through
// `run`, which reports its errors and brings the window up to date after it.
void WireCommands(const TCommandActions& actions, QObject& receiver, ICommandTarget& target,
                  const std::function<void(const std::function<void()>&)>& run);

}  // namespace plenwick
