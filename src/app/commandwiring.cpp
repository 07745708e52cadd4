/*
 * Ties each action's triggered signal to one call on the target, passed through the caller's
 * wrapper. The signal comes from menu items and shortcuts alike, but not from setChecked, so
 * updating a toggle in code runs nothing.
 */
#include "app/commandwiring.h"

#include <QAction>
#include <utility>

namespace plenwick {

void WireCommands(const TCommandActions& actions, QObject& receiver, ICommandTarget& target,
                  const std::function<void(const std::function<void()>&)>& run) {
    // The connection keeps its own copies of the wrapper and the call, and ends when the receiver
    // is destroyed.
    const auto on = [&](TCommand command, std::function<void()> execute) {
        QObject::connect(actions.Action(command), &QAction::triggered, &receiver,
                         [run, execute = std::move(execute)] { run(execute); });
    };
    // Each lambda copies this pointer, so the target must live as long as the connections.
    ICommandTarget* t = &target;
    // Columns count to the right and rows downwards, so up is (0, -1).
    on(TCommand::MoveLeft, [t] { t->MoveCursorBy(-1, 0); });
    on(TCommand::MoveRight, [t] { t->MoveCursorBy(1, 0); });
    on(TCommand::MoveUp, [t] { t->MoveCursorBy(0, -1); });
    on(TCommand::MoveDown, [t] { t->MoveCursorBy(0, 1); });
    on(TCommand::TypeAcross, [t] { t->SetDirection(TDirection::Across); });
    on(TCommand::TypeDown, [t] { t->SetDirection(TDirection::Down); });
    on(TCommand::MarkEntries, [t] { t->ToggleMarking(); });
    on(TCommand::RevealCell, [t] { t->RevealCursorCell(); });
    on(TCommand::OpenAnother, [t] { t->OpenAnother(); });
    on(TCommand::ClearAll, [t] { t->ClearAll(); });
    on(TCommand::FindOnline, [t] { t->ShowWebPage(QStringLiteral(PLENWICK_WEB_URL)); });
    on(TCommand::FindOnlineSerbian,
       [t] { t->ShowWebPage(QStringLiteral(PLENWICK_WEB_URL_SERBIAN)); });
    on(TCommand::RevealAll, [t] { t->RevealAll(); });
    on(TCommand::Sounds, [] {});  // the toggle is read whenever a cue is due
    on(TCommand::AboutPuzzle, [t] { t->ShowPuzzleDetails(); });
    on(TCommand::Undo, [t] { t->Undo(); });
    on(TCommand::Redo, [t] { t->Redo(); });
    on(TCommand::Print, [t] { t->Print(); });
    QAction* aids = actions.Action(TCommand::SolvingAids);
    // Qt flips a checkable action before it emits triggered, so this reads the new state.
    on(TCommand::SolvingAids, [t, aids] { t->SetSolvingAids(aids->isChecked()); });
    on(TCommand::CheatWord, [t] { t->RevealWord(); });
    on(TCommand::Exit, [t] { t->Exit(); });
}

}  // namespace plenwick
