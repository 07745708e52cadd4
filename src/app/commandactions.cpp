/*
 * Makes one QAction for each command from a table and hands the same objects to the window, for
 * their shortcuts, and to the context menu, for their items. A single change to an action
 * therefore shows in both places. The constructor must fill the action array before anything looks
 * a command up, since its entries start as null. From then on Apply carries the game's states into
 * the actions, and nothing is read back from them here.
 */
#include "app/commandactions.h"

#include <QActionGroup>

namespace plenwick {

namespace {

// One row of the table the constructor reads. An empty shortcut list leaves a command to the menu
// alone.
struct TCommandLook {
    TCommand command;
    const char* name;  // the action's object name
    const char* caption;
    QList<QKeySequence> shortcuts;
};

}  // namespace

TCommandActions::TCommandActions(QWidget* window) {
    const QKeySequence ctrlRight(Qt::CTRL | Qt::Key_Right), ctrlDown(Qt::CTRL | Qt::Key_Down);
    // Qt gives the main Return key and the keypad's Enter different codes, so a command meant for
    // both needs two sequences.
    const QKeySequence ctrlReturn(Qt::CTRL | Qt::Key_Return), ctrlEnter(Qt::CTRL | Qt::Key_Enter);
    // Matched by the labels of the desktop's layout, as Qt matches every shortcut; only typing
    // reads keys by their position.
    const QKeySequence ctrlZ(Qt::CTRL | Qt::Key_Z), ctrlShiftZ(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
        ctrlY(Qt::CTRL | Qt::Key_Y);
    // Rows may stand in any order, because each is stored under its command's value. Every
    // TCommand needs a row: one left out would keep a null pointer, which the calls through
    // Action() below and in Apply would follow.
    const TCommandLook looks[] = {
        {TCommand::MoveLeft, "moveLeft", "Left", {QKeySequence(Qt::Key_Left)}},
        {TCommand::MoveRight, "moveRight", "Right", {QKeySequence(Qt::Key_Right)}},
        {TCommand::MoveUp, "moveUp", "Up", {QKeySequence(Qt::Key_Up)}},
        {TCommand::MoveDown, "moveDown", "Down", {QKeySequence(Qt::Key_Down)}},
        {TCommand::TypeAcross, "typeAcross", "Right direction", {ctrlRight}},
        {TCommand::TypeDown, "typeDown", "Down direction", {ctrlDown}},
        {TCommand::MarkEntries, "markEntries", "Mark bad entries", {}},
        {TCommand::RevealCell, "revealCell", "Cheat one field", {ctrlReturn, ctrlEnter}},
        {TCommand::OpenAnother, "openAnother", "Try another", {}},
        {TCommand::ClearAll, "clearAll", "Clear all", {}},
        {TCommand::FindOnline, "findOnline", "Find crossword on Net", {}},
        {TCommand::FindOnlineSerbian, "findOnlineSerbian", "Find Crossword on Net (Srpski)", {}},
        {TCommand::RevealAll, "revealAll", "Cheat the whole crossword", {}},
        {TCommand::Sounds, "sounds", "Sounds", {}},
        {TCommand::AboutPuzzle, "aboutPuzzle", "About this puzzle", {}},
        {TCommand::Undo, "undo", "Undo", {ctrlZ}},
        {TCommand::Redo, "redo", "Redo", {ctrlShiftZ, ctrlY}},
        {TCommand::Print, "print", "Print...", {QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {TCommand::SolvingAids, "solvingAids", "Solving aids", {}},
        {TCommand::CheatWord,
         "cheatWord",
         "Cheat the word",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Enter)}},
        {TCommand::Exit, "exit", "Exit", {QKeySequence(Qt::ALT | Qt::Key_F4)}},
    };
    for (const TCommandLook& look : looks) {
        // The window is the parent and deletes the action; the array only points to it.
        auto* action = new QAction(QString::fromUtf8(look.caption), window);
        action->setObjectName(QString::fromLatin1(look.name));
        action->setShortcuts(look.shortcuts);
        action->setShortcutContext(Qt::WindowShortcut);
        // This ties the shortcuts to the window. Redo and the four moves are in no menu, so
        // without it their keys would do nothing.
        window->addAction(action);
        // The enum's value is the index: TypeAcross, the fifth command, goes to actions_[4].
        actions_[size_t(look.command)] = action;
    }
    // Qt ignores setChecked on an action that is not checkable, so this has to come before the
    // first Apply.
    for (TCommand toggle : {TCommand::TypeAcross, TCommand::TypeDown, TCommand::MarkEntries,
                            TCommand::Sounds, TCommand::SolvingAids})
        Action(toggle)->setCheckable(true);
    // Which direction is checked comes from the game, so the group does not switch them itself.
    auto* directions = new QActionGroup(window);
    // Choosing the direction already checked unchecks it, as with any toggle, until Apply sets
    // both again.
    directions->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    directions->addAction(Action(TCommand::TypeAcross));
    directions->addAction(Action(TCommand::TypeDown));
    // Qt keeps a hidden action disabled, so its shortcuts are off too.
    Action(TCommand::CheatWord)->setVisible(false);
    CreateContextMenu(window);
}

void TCommandActions::CreateContextMenu(QWidget* window) {
    menu_ = new QMenu(window);
    menu_->setObjectName(QStringLiteral("contextMenu"));
    // The separator goes before a group, not after it, so the menu neither begins nor ends with
    // one: six groups get five separators.
    const auto addGroup = [this](std::initializer_list<TCommand> commands) {
        if (!menu_->isEmpty()) menu_->addSeparator();
        for (TCommand command : commands) menu_->addAction(Action(command));
    };
    addGroup({TCommand::OpenAnother});
    addGroup({TCommand::FindOnline, TCommand::FindOnlineSerbian});
    addGroup({TCommand::ClearAll, TCommand::RevealCell, TCommand::RevealAll});
    addGroup({TCommand::MarkEntries, TCommand::Sounds});
    addGroup({TCommand::TypeAcross, TCommand::TypeDown});
    // Entries added over time go just above Exit, so that every older one keeps its place
    // counted from the top.
    addGroup({TCommand::AboutPuzzle, TCommand::Undo, TCommand::SolvingAids, TCommand::CheatWord,
              TCommand::Print, TCommand::Exit});
}

// setChecked does not emit triggered, so bringing the actions up to date runs no command. Commands
// not named here keep the enabled state they have.
void TCommandActions::Apply(const TCommandStates& states) {
    Action(TCommand::MoveLeft)->setEnabled(states.canMoveLeft);
    Action(TCommand::MoveRight)->setEnabled(states.canMoveRight);
    Action(TCommand::MoveUp)->setEnabled(states.canMoveUp);
    Action(TCommand::MoveDown)->setEnabled(states.canMoveDown);
    Action(TCommand::TypeAcross)->setEnabled(states.canChooseAcross);
    Action(TCommand::TypeAcross)->setChecked(states.typingAcross);
    Action(TCommand::TypeDown)->setEnabled(states.canChooseDown);
    // Both directions are set from the one flag, so exactly one of them is checked afterwards.
    Action(TCommand::TypeDown)->setChecked(!states.typingAcross);
    Action(TCommand::MarkEntries)->setChecked(states.markingEntries);
    Action(TCommand::MarkEntries)->setEnabled(!states.answersLocked);
    Action(TCommand::RevealCell)->setEnabled(states.canRevealCell);
    Action(TCommand::RevealAll)->setEnabled(!states.answersLocked);
    // While the action is hidden this does not make its shortcuts work; Qt holds it disabled until
    // it is visible.
    Action(TCommand::CheatWord)->setEnabled(states.canRevealWord);
    Action(TCommand::Undo)->setEnabled(states.canUndo);
    Action(TCommand::Redo)->setEnabled(states.canRedo);
}

}  // namespace plenwick
