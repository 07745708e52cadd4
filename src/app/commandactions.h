#pragma once

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <array>

#include "core/game.h"

namespace plenwick {

// The window's commands, each an action with its menu item or shortcut.
enum class TCommand {
    MoveLeft,
    MoveRight,
    MoveUp,
    MoveDown,
    TypeAcross,
    TypeDown,
    MarkEntries,
    RevealCell,
    OpenAnother,
    ClearAll,
    FindOnline,
    FindOnlineSerbian,
    RevealAll,
    Sounds,
    AboutPuzzle,
    Undo,
    Redo,  // by its shortcuts only
    Print,
    SolvingAids,
    CheatWord,  // present only while the solving aids are on
    Exit,
};
inline constexpr size_t kCommandCount = size_t(TCommand::Exit) + 1;

// The commands as the player finds them: captions, shortcuts, which are toggles, and the order
// of the context menu. What a command does is up to the window.
class TCommandActions {
  public:
    // The actions belong to `window` and are added to it, so that their shortcuts work while it
    // is the active window.
    explicit TCommandActions(QWidget* window);

    QAction* Action(TCommand command) const { return actions_[size_t(command)]; }
    QMenu* ContextMenu() const { return menu_; }
    // Enables and checks the actions as the game's states say.
    void Apply(const TCommandStates& states);

  private:
    void CreateContextMenu(QWidget* window);

    std::array<QAction*, kCommandCount> actions_{};
    QMenu* menu_ = nullptr;
};

}  // namespace plenwick
