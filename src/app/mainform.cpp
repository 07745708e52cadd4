#include "app/mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QUrl>
#include <utility>

#include "app/accessibility.h"
#include "app/gridaccessible.h"
#include "app/printing.h"
#include "app/puzzledetails.h"
#include "app/windowplacement.h"
#include "core/clueentries.h"
#include "core/keys.h"
#include "core/solvingaids.h"
#include "core/typing.h"
#include "core/wordnumbers.h"
#include "display/gridstyle.h"
#include "display/zoom.h"
#include "formats/opening.h"
#include "platform/resources.h"
#include "platform/webbrowser.h"
#include "storage/files.h"
#include "storage/progress.h"

namespace plenwick {

// --- window ------------------------------------------------------------------------------------

TMainForm::TMainForm(TMainFormOptions options)
    : game_(options.settings.markCorrect),
      gridView_(new TGridView(
          game_.Puzzle(), [this](QPoint pixel) { OnGridPressed(pixel.x(), pixel.y()); }, this)),
      panel_(new TCluePanelView(LoadIcon(QStringLiteral(":/icons/chevron-right.png")),
                                LoadIcon(QStringLiteral(":/icons/chevron-down.png")), this)),
      layout_(*this, *gridView_, *panel_),
      sound_(std::move(options.sound)),
      dialogs_(std::make_unique<TDialogsInUse>(
          options.dialogs ? std::move(options.dialogs) : std::make_unique<TDialogs>(),
          [this] { QTimer::singleShot(0, this, [this] { handOver_.OpenWaiting(); }); })),
      chooser_(*dialogs_, options.settings.solveFolder),
      notice_(*this, *dialogs_),
      handOver_(
          *this, *dialogs_, [this] { return game_.Puzzle().puzzlePath; },
          [this](const QString& path) {
              Guard([&] {
                  // As for "Try another": a failure to write stops here, with the letters on
                  // screen.
                  letters_.Save();
                  OpenChosen(path);
              });
              UpdateActions();
          }),
      actions_(this),
      letters_(game_, *dialogs_, this),
      completion_(
          game_, letters_, [this](TCue cue, TPlayMode mode) { PlayCue(cue, mode); },
          [this] {
              RedrawGrid();
              TellGridLetters(*gridView_, true);
          },
          [this] { clock_.Solved(); }) {
    InstallAccessibility();
    setObjectName(QStringLiteral("MainForm"));
    ApplyPlayingWindowLook(*this);
    EnableMoving(*this);
    gridView_->setObjectName(QStringLiteral("gridView"));
    panel_->setObjectName(QStringLiteral("cluePanel"));
    gridView_->setFocus();
    zoom_ = IsZoomStep(options.settings.zoom) ? options.settings.zoom : kNoZoom;
    gridView_->SetZoom(zoom_);
    panel_->SetZoom(zoom_);

    connect(&completion_.Timer(), &QTimer::timeout, this,
            [this] { Guard([this] { OnBlinkTick(); }); });
    // The solving time goes with the letters, and stands while a box waits for the player.
    letters_.KeepAlong([this] { clock_.LettersChanged(); }, [this] { clock_.Save(); });
    dialogs_->OnAnyOpenChanged([this](bool open) { clock_.SetBoxOpen(open); });
    connect(&clock_, &TClockKeeper::TextChanged, this, &TMainForm::ClockTextChanged);

    // Every command runs the same way: errors go to the standard error box, and the actions then
    // follow what it changed.
    WireCommands(actions_, *this, *this, [this](const std::function<void()>& execute) {
        Guard(execute);
        BringCursorIntoView();
        UpdateActions();
    });
    Action(TCommand::Sounds)->setChecked(options.settings.sounds);
    Action(TCommand::SolvingAids)->setChecked(options.settings.solvingAids);
    ApplySolvingAids();
    UpdateActions();
}

void TMainForm::UpdateActions() {
    actions_.Apply(game_.Commands());
}

bool TMainForm::SoundsOn() const {
    return Action(TCommand::Sounds)->isChecked();
}

TSettings TMainForm::CurrentSettings() const {
    TSettings settings;
    settings.markCorrect = game_.MarkingPreference();
    settings.sounds = SoundsOn();
    settings.solveFolder = chooser_.Folder();
    settings.solvingAids = SolvingAidsOn();
    settings.solvingAidsChosen = solvingAidsChosen_;
    settings.zoom = zoom_;
    settings.zoomChanged = zoomChanged_;
    return settings;
}

void TMainForm::SetZoom(int percent) {
    if (!IsZoomStep(percent) || percent == zoom_) return;
    zoom_ = percent;
    zoomChanged_ = true;
    gridView_->SetZoom(percent);
    panel_->SetZoom(percent);
    if (ClueLists()) ClueLists()->SetZoom(percent);
    const TPuzzle& p = game_.Puzzle();
    const bool cursorPlaced = p.IsInside(p.cursor.column, p.cursor.row);
    // The view and the panel are made afresh at the new size; the window grows or shrinks from
    // where it stands, kept inside the work area.
    layout_.Fit(p, cursorPlaced);
    if (cursorPlaced) RedrawGrid();
    update();
    emit ZoomChanged(percent);
}

bool TMainForm::HandleZoomKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (!(mods & Qt::ControlModifier) || mods & (Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (event.key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            SetZoom(ZoomIn(zoom_));
            return true;
        case Qt::Key_Minus:
            SetZoom(ZoomOut(zoom_));
            return true;
        case Qt::Key_0:
            SetZoom(kNoZoom);
            return true;
        default:
            return false;
    }
}

void TMainForm::PlayCue(TCue cue, TPlayMode mode) {
    if (sound_ && SoundsOn()) sound_->PlayCue(cue, mode);
}

void TMainForm::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const TError& error) {
        ShowError(*dialogs_, BoxParent(), error);
    }
}

void TMainForm::CloseQuietly() {
    letters_.Drop();
    completion_.Stop();
    close();
    QCoreApplication::exit(0);
}

// --- opening puzzles ---------------------------------------------------------------------------

TOpenResult TMainForm::Initialize(const QStringList& args) {
    QString path = args.isEmpty() ? chooser_.Choose(BoxParent()) : args.first();
    // A later launch may have handed its puzzle over while the first dialog or box was open.
    if (args.isEmpty() && path.isEmpty()) path = handOver_.Take();
    if (args.isEmpty() && path.isEmpty()) return TOpenResult::Cancelled;
    TOpenResult result = LoadPuzzleKeepingProgressError(path);
    while (result == TOpenResult::Missing && handOver_.Waiting())
        result = LoadPuzzleKeepingProgressError(handOver_.Take());
    if (result != TOpenResult::Opened) return result;
    RedrawGrid();
    handOver_.StartPlaying();
    // At start-up the window is not on screen yet, and the notice waits for it to show.
    notice_.Show();
    if (handOver_.Waiting()) QTimer::singleShot(0, this, [this] { handOver_.OpenWaiting(); });
    return result;
}

TOpenResult TMainForm::LoadPuzzle(const QString& path) {
    const TOpenResult result = LoadPuzzleKeepingProgressError(path);
    if (std::optional<TError> error = notice_.TakeProgressError()) throw *error;
    return result;
}

TOpenResult TMainForm::LoadPuzzleKeepingProgressError(const QString& path) {
    if (!PathExists(path)) {
        dialogs_->Message(BoxParent(), QStringLiteral("File doesn't \r\n") + ShownPath(path) +
                                           QStringLiteral("\r\n exist!"));
        return TOpenResult::Missing;
    }

    // Everything is read into a new puzzle first: a file that can't be used leaves the open
    // puzzle, its file name and its progress file name untouched, so a later Exit can't write
    // one puzzle's letters over another's progress.
    TReadPuzzle read = ReadPuzzleWithProgress(path);
    OpenRead(std::move(read.puzzle), read.progressFound);
    chooser_.Opened(path);
    // A damaged progress file still leaves the letters read before the damage; the puzzle
    // opens with them and the player is told once the window shows them.
    if (read.progressError) notice_.ProgressDamaged(*read.progressError);
    return TOpenResult::Opened;
}

void TMainForm::OpenPuzzle(TPuzzle puzzle) {
    const bool progressFound = HasProgress(puzzle);
    OpenRead(std::move(puzzle), progressFound);
    RedrawGrid();
    notice_.Show();
}

void TMainForm::OpenRead(TPuzzle puzzle, bool progressFound) {
    game_.Open(std::move(puzzle));
    FollowOwnNumbers();
    clock_.Opened(game_.Puzzle(), progressFound);
    notice_.Opened(game_.Puzzle());
    // What was pending or reported belonged to the previous puzzle.
    letters_.StartAfresh();
    // Ticks meant for the previous puzzle would overwrite this one's letters.
    completion_.Stop();
    const std::optional<TCell> first = game_.FirstLetterCell();
    if (first) game_.MoveCursor(first->column, first->row);
    FollowWordHighlight();
    layout_.Fit(game_.Puzzle(), first.has_value());
    if (first) RedrawGrid();
    // Once the clue panel has its height, so that the whole window is centred; also after the
    // player dragged it elsewhere.
    CentreOnScreen(*this);
    UpdateActions();
    TellGridOpened(*gridView_);
}

void TMainForm::ShowClueLists(bool shown) {
    if (shown == (ClueLists() != nullptr)) return;
    TClueLists* before = ClueLists();
    layout_.SetClueLists(shown ? new TClueLists(
                                     [this](int word) {
                                         Guard([&] { GoToWord(word); });
                                         UpdateActions();
                                     },
                                     this)
                               : nullptr);
    if (TClueLists* lists = ClueLists()) {
        lists->SetZoom(zoom_);
        lists->SetClockText(ClockText());
        connect(this, &TMainForm::ClockTextChanged, lists, &TClueLists::SetClockText);
        lists->show();
    }
    delete before;
    // Before the first puzzle there is nothing to lay out; opening it lays the lists out too.
    if (game_.Puzzle().rows == 0) return;
    layout_.Fit(game_.Puzzle(), game_.FirstLetterCell().has_value());
    RedrawGrid();
    // The window grows rightwards; where the screen ends, it moves back onto it.
    KeepInsideWorkArea(*this);
}

void TMainForm::GoToWord(int word) {
    const TPuzzle& p = game_.Puzzle();
    if (word < 0 || size_t(word) >= p.words.size()) return;
    if (const std::optional<TCursorPlace> place = WordStart(p, word))
        GoTo(place->cell, place->direction);
}

void TMainForm::OpenChosen(const QString& path) {
    // A damaged progress file is reported once its puzzle is open: the grid must show it
    // behind the box.
    if (LoadPuzzleKeepingProgressError(path) == TOpenResult::Opened) RedrawGrid();
    notice_.Show();
}

void TMainForm::ShowPuzzleDetails() {
    dialogs_->AboutPuzzle(BoxParent(), PuzzleDetailsText(game_.Puzzle()));
}

void TMainForm::ShowWebPage(const QString& address) {
    OpenInWebBrowser(QUrl(address), this, [this, address] {
        dialogs_->Warning(
            this,
            QStringLiteral("No web browser could be started to show the page %1").arg(address));
    });
}

void TMainForm::SetSolvingAids(bool on) {
    solvingAidsChosen_ = true;
    Action(TCommand::SolvingAids)->setChecked(on);
    ApplySolvingAids();
}

void TMainForm::ApplySolvingAids() {
    Action(TCommand::CheatWord)->setVisible(SolvingAidsOn());
    clock_.SetAidsOn(SolvingAidsOn());
    const bool numbersChanged = FollowOwnNumbers();
    if (FollowWordHighlight() || numbersChanged) RedrawGrid();
    ShowClueLists(SolvingAidsOn());
}

bool TMainForm::FollowOwnNumbers() {
    TPuzzle& p = game_.Puzzle();
    // Only puzzles whose file prints no numbers; the classic window draws them without any.
    if (p.format != TPuzzleFormat::Qxv) return false;
    std::vector<uint16_t> numbers;
    if (SolvingAidsOn()) numbers = NumberWords(p).ofCell;
    if (numbers == p.cellNumbers) return false;
    p.cellNumbers = std::move(numbers);
    return true;
}

void TMainForm::Print() {
    PrintFromWindow(BoxParent(), *dialogs_, game_.Puzzle());
}

// --- drawing -----------------------------------------------------------------------------------

void TMainForm::SelectCell(int column, int row) {
    SelectCellAfter(column, row, false);
}

void TMainForm::SelectCellAfter(int column, int row, bool lettersChanged) {
    const TCursorMove move = game_.MoveCursor(column, row);
    if (move == TCursorMove::Outside) {
        if (lettersChanged) RedrawGrid();
        return;
    }
    const bool wordChanged = FollowWordHighlight();
    if (move == TCursorMove::Moved || wordChanged || lettersChanged || !gridView_->ShowsCursor())
        RedrawGrid();
    layout_.ShowClues(game_.Puzzle());
    UpdateActions();
    TellGridCursor(*gridView_);
}

bool TMainForm::FollowWordHighlight() {
    std::vector<QPoint> word;
    if (SolvingAidsOn()) {
        const TPuzzle& p = game_.Puzzle();
        for (const TCell cell : WordCells(p, WordOfCell(p, p.cursor, p.direction)))
            word.emplace_back(cell.column, cell.row);
    }
    if (word == highlightedWord_) return false;
    gridView_->SetBackground(highlightedWord_, gridcolour::kWhite);
    gridView_->SetBackground(word, gridcolour::kWordBackground);
    highlightedWord_ = std::move(word);
    return true;
}

void TMainForm::SelectCursorCell() {
    MoveCursorBy(0, 0);
}

void TMainForm::MoveCursorBy(int columns, int rows) {
    const TCell at = game_.Puzzle().cursor;
    if (SolvingAidsOn() && (columns != 0 || rows != 0)) {
        // Over block cells to the next letter cell; with none that way the cursor stays.
        if (const std::optional<TCell> to = StepOverBlocks(game_.Puzzle(), at, columns, rows))
            SelectCell(to->column, to->row);
        return;
    }
    SelectCell(at.column + columns, at.row + rows);
}

void TMainForm::DrawGrid() {
    layout_.DrawGrid();
}

void TMainForm::RedrawGrid() {
    layout_.RedrawGrid();
}

void TMainForm::BringCursorIntoView() {
    if (!gridView_->ShowsCursor()) RedrawGrid();
}

// --- window events -----------------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    mapped_ = true;
    FollowWindowShowing();
    if (shownOnce_) return;
    shownOnce_ = true;
    activateWindow();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
    notice_.WindowShown();
}

void TMainForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Also the window system's own hide of a minimised window, after which Qt still counts the
    // window as visible.
    mapped_ = false;
    FollowWindowShowing();
}

void TMainForm::FollowWindowShowing() {
    clock_.SetWindowShown(mapped_ && !isMinimized());
}

void TMainForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) update();
    if (event->type() == QEvent::WindowStateChange) FollowWindowShowing();
    QWidget::changeEvent(event);
}

bool TMainForm::focusNextPrevChild(bool) {
    // Tab is a typed character here, not a focus move.
    return false;
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // The menu key opens the menu through a context menu event of its own.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)
        return OpenContextMenuAtCursor();
    if (HandleZoomKey(*event)) return;
    if (SolvingAidsOn() && HandleAidsKey(*event)) {
        BringCursorIntoView();
        UpdateActions();
        return;
    }
    const std::optional<char16_t> ch =
        CharacterForKey(event->nativeScanCode(), event->modifiers(), event->text());
    if (!ch) return QWidget::keyPressEvent(event);
    Guard([this, ch] { TypeCharacter(*ch); });
    BringCursorIntoView();
    UpdateActions();
}

void TMainForm::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard) return OpenContextMenuAtCursor();
    UpdateActions();
    ContextMenu()->exec(event->globalPos());
}

void TMainForm::OpenContextMenuAtCursor() {
    BringCursorIntoView();
    UpdateActions();
    const TCell cursor = game_.Puzzle().cursor;
    const QRect cell = gridView_->CellRect(cursor.column, cursor.row) & gridView_->rect();
    const QPoint at = gridView_->mapToGlobal(cell.isEmpty() ? QPoint() : cell.center());
    // Opened from the keyboard, the menu starts on its first entry, which a screen reader then
    // speaks; from the mouse nothing is chosen until the pointer moves.
    QMenu* menu = ContextMenu();
    QTimer::singleShot(0, menu, [menu] {
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isVisible() && action->isEnabled())
                return menu->setActiveAction(action);
    });
    menu->exec(at);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Exit, Alt+F4, a close request from the window manager or a taskbar and the end of the
    // session all keep the player's letters.
    letters_.SaveBeforeClosing();
    completion_.Stop();
    event->accept();
}

// --- play --------------------------------------------------------------------------------------

void TMainForm::TypeCharacter(char16_t ch) {
    const TTypeResult result = SolvingAidsOn() ? game_.TypeWithAids(ch) : game_.Type(ch);
    switch (result.outcome) {
        case TTypeOutcome::Ignored:
            return;
        case TTypeOutcome::Rejected:
            break;
        case TTypeOutcome::Advanced:
            letters_.Changed();
            TellGridLetter(*gridView_, game_.Puzzle().cursor);
            // The aids may move on to a word of the other direction.
            if (result.direction != game_.Puzzle().direction) game_.SetDirection(result.direction);
            SelectCell(result.column, result.row);
            PlayCue(TCue::Entered, TPlayMode::Async);
            break;
        case TTypeOutcome::EndOfLine:
            ShowChangedLetters();
            SelectCursorCell();
            PlayCue(TCue::EndOfLine, TPlayMode::Async);
            break;
    }
    completion_.Check();
}

bool TMainForm::HandleAidsKey(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event.key()) {
        case Qt::Key_Backspace:
            Guard([this] { EraseBackwards(); });
            return true;
        case Qt::Key_Delete:
            Guard([this] { EraseAtCursor(); });
            return true;
        case Qt::Key_Tab:
            Guard([this] { GoToNeighbourWord(true); });
            return true;
        case Qt::Key_Backtab:
            Guard([this] { GoToNeighbourWord(false); });
            return true;
        default:
            return false;
    }
}

void TMainForm::EraseBackwards() {
    const std::optional<TGame::TErasure> erased = game_.EraseBackwards();
    if (!erased) return;
    if (erased->changed) {
        letters_.Changed();
        TellGridLetter(*gridView_, erased->cursor);
    }
    SelectCellAfter(erased->cursor.column, erased->cursor.row, erased->changed);
    if (!erased->changed) return;
    PlayCue(TCue::Entered, TPlayMode::Async);
    completion_.Check();
}

void TMainForm::EraseAtCursor() {
    if (!game_.EraseAtCursor()) return;
    letters_.Changed();
    TellGridLetter(*gridView_, game_.Puzzle().cursor);
    SelectCellAfter(game_.Puzzle().cursor.column, game_.Puzzle().cursor.row, true);
    PlayCue(TCue::Entered, TPlayMode::Async);
    completion_.Check();
}

void TMainForm::GoToNeighbourWord(bool forward) {
    const TPuzzle& p = game_.Puzzle();
    const std::optional<TCursorPlace> place =
        NeighbourWord(p, game_.ClueOrder(), p.cursor, p.direction, forward);
    if (place) GoTo(place->cell, place->direction);
}

void TMainForm::GoTo(TCell cell, TDirection direction) {
    game_.SetDirection(direction);
    SelectCell(cell.column, cell.row);
}

void TMainForm::OnGridPressed(int x, int y) {
    const QPoint cell = gridView_->CellAt(QPoint(x, y));
    const TCell at = game_.Puzzle().cursor;
    // With the aids, a press on the cursor cell turns the typing direction; a right button's
    // press there only opens the menu.
    const bool onCursor = cell == QPoint(at.column, at.row);
    if (SolvingAidsOn() && onCursor && !(QGuiApplication::mouseButtons() & ~Qt::LeftButton)) {
        Guard([this] {
            SetDirection(game_.Puzzle().TypingAcross() ? TDirection::Down : TDirection::Across);
        });
        return;
    }
    Guard([&] { SelectCell(cell.x(), cell.y()); });
}

void TMainForm::OnBlinkTick() {
    if (!completion_.Tick()) return;
    const bool aidsOn = SolvingAidsOn();
    const bool another = aidsOn ? dialogs_->ConfirmTryAnotherSolvedIn(this, clock_.Text())
                                : dialogs_->ConfirmTryAnother(this);
    const QString chosen = another ? chooser_.Choose(BoxParent()) : QString();
    if (!chosen.isEmpty()) return OpenChosen(chosen);
    // With the aids on the finished grid stays to be looked at, and the menu goes on from
    // there; without them, no other puzzle ends the program.
    if (!aidsOn) CloseQuietly();
}

void TMainForm::SetDirection(TDirection direction) {
    game_.SetDirection(direction);
    SelectCursorCell();
    // Deliberately heard with the Sounds toggle off too, as it always has been.
    if (sound_) sound_->PlayCue(TCue::EndOfLine, TPlayMode::Async);
}

void TMainForm::ToggleMarking() {
    if (!game_.ToggleMarking()) return;
    SelectCursorCell();
    RedrawGrid();
}

void TMainForm::RevealCursorCell() {
    if (!game_.RevealCursorCell()) return;
    letters_.Changed();
    TellGridLetter(*gridView_, game_.Puzzle().cursor);
    PlayCue(TCue::EndOfLine, TPlayMode::Sync);
    RedrawGrid();
    SelectCursorCell();
}

void TMainForm::RevealWord() {
    if (!game_.RevealWord()) return;
    letters_.Changed();
    PlayCue(TCue::EndOfLine, TPlayMode::Sync);
    RedrawGrid();
    TellGridLetters(*gridView_);
    SelectCursorCell();
}

void TMainForm::RevealAll() {
    if (game_.RevealAll()) ShowChangedLetters(true);
}

void TMainForm::ClearAll() {
    game_.ClearAll();
    ShowChangedLetters(true);
}

void TMainForm::ShowChangedLetters(bool wholeGrid) {
    letters_.Changed();
    RedrawGrid();
    TellGridLetters(*gridView_, wholeGrid);
}

void TMainForm::FollowHistoryStep(bool changed) {
    // The letters of a solved puzzle are the blinking's, no longer the player's.
    if (game_.Puzzle().solved) return;
    if (changed) {
        ShowChangedLetters();
        SelectCursorCell();
    }
    // A step through the history is a change as a typed letter is, and is checked as one: a
    // puzzle solved by taking a wrong letter back is finished as one solved by typing.
    completion_.Check();
}

void TMainForm::OpenAnother() {
    // Another puzzle may take the window's place; a failure to write stops here, with the
    // letters still on screen.
    letters_.Save();
    const QString chosen = chooser_.Choose(BoxParent());
    if (!chosen.isEmpty()) OpenChosen(chosen);
}

}  // namespace plenwick
