#include "app/mainform.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <utility>

#include "app/puzzledetails.h"
#include "app/windowplacement.h"
#include "core/keys.h"
#include "core/typing.h"
#include "display/gridgeometry.h"
#include "formats/opening.h"
#include "platform/resources.h"
#include "platform/webbrowser.h"
#include "storage/files.h"
#include "storage/progress.h"

namespace plenwick {

namespace {

constexpr std::chrono::milliseconds kBlinkInterval{200};

// The menu entry alone gives no sign when the page does not show, so the player is told.
void OpenWebPage(const char* address, IDialogs& dialogs, QWidget* window) {
    const QString page = QString::fromUtf8(address);
    OpenInWebBrowser(QUrl(page), window, [page, &dialogs, window] {
        dialogs.Warning(
            window,
            QStringLiteral("No web browser could be started to show the page %1").arg(page));
    });
}

// Whether both paths lead to one file, whatever links or spellings lead there.
bool SameFile(const QString& a, const QString& b) {
    struct stat first {
    }, second{};
    return stat(NativePath(a).constData(), &first) == 0 &&
           stat(NativePath(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

// --- window ------------------------------------------------------------------------------------

TMainForm::TMainForm(TMainFormOptions options)
    : game_(options.settings.markCorrect),
      panel_(LoadIcon(QStringLiteral(":/icons/chevron-right.png")),
             LoadIcon(QStringLiteral(":/icons/chevron-down.png"))),
      sound_(std::move(options.sound)),
      dialogs_(std::make_unique<TDialogsInUse>(
          options.dialogs ? std::move(options.dialogs) : std::make_unique<TDialogs>(),
          [this] { QTimer::singleShot(0, this, [this] { OpenWaitingHandOver(); }); })),
      dialogFolder_(options.settings.solveFolder),
      actions_(this),
      letters_(game_, *dialogs_, this) {
    setObjectName(QStringLiteral("MainForm"));
    ApplyPlayingWindowLook(*this);
    EnableMoving(*this);

    gridView_ = new TGridView(
        game_.Puzzle(), [this](QPoint pixel) { OnGridPressed(pixel.x(), pixel.y()); }, this);
    gridView_->setObjectName(QStringLiteral("gridView"));
    gridView_->move(0, 0);

    blinkTimer_.setObjectName(QStringLiteral("blinkTimer"));
    blinkTimer_.setInterval(kBlinkInterval);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] { Guard([this] { OnBlinkTick(); }); });

    ConnectCommands();
    Action(TCommand::Sounds)->setChecked(options.settings.sounds);
    UpdateActions();
}

void TMainForm::ConnectCommands() {
    // Every command runs the same way: errors go to the standard error box, and the actions then
    // follow what it changed.
    const auto on = [this](TCommand command, std::function<void()> execute) {
        connect(Action(command), &QAction::triggered, this, [this, execute = std::move(execute)] {
            Guard(execute);
            BringCursorIntoView();
            UpdateActions();
        });
    };
    on(TCommand::MoveLeft, [this] { MoveCursorBy(-1, 0); });
    on(TCommand::MoveRight, [this] { MoveCursorBy(1, 0); });
    on(TCommand::MoveUp, [this] { MoveCursorBy(0, -1); });
    on(TCommand::MoveDown, [this] { MoveCursorBy(0, 1); });
    on(TCommand::TypeAcross, [this] { SetDirection(TDirection::Across); });
    on(TCommand::TypeDown, [this] { SetDirection(TDirection::Down); });
    on(TCommand::MarkEntries, [this] { ToggleMarking(); });
    on(TCommand::RevealCell, [this] { RevealCursorCell(); });
    on(TCommand::OpenAnother, [this] { OpenAnother(); });
    on(TCommand::ClearAll, [this] { ClearAll(); });
    on(TCommand::FindOnline, [this] { OpenWebPage(PLENWICK_WEB_URL, *dialogs_, this); });
    on(TCommand::FindOnlineSerbian,
       [this] { OpenWebPage(PLENWICK_WEB_URL_SERBIAN, *dialogs_, this); });
    on(TCommand::RevealAll, [this] { RevealAll(); });
    on(TCommand::Sounds, [] {});  // the toggle is read whenever a cue is due
    on(TCommand::AboutPuzzle, [this] { ShowPuzzleDetails(); });
    on(TCommand::Undo, [this] { FollowHistoryStep(game_.Undo()); });
    on(TCommand::Redo, [this] { FollowHistoryStep(game_.Redo()); });
    on(TCommand::Exit, [this] { close(); });
}

void TMainForm::UpdateActions() {
    actions_.Apply(game_.Commands());
}

bool TMainForm::SoundsOn() const {
    return Action(TCommand::Sounds)->isChecked();
}

TSettings TMainForm::CurrentSettings() const {
    return {game_.MarkingPreference(), SoundsOn(), dialogFolder_};
}

void TMainForm::PlayCue(TCue cue, TPlayMode mode) {
    if (sound_ && SoundsOn()) sound_->PlayCue(cue, mode);
}

void TMainForm::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const TError& error) {
        ShowError(*dialogs_, isVisible() ? this : nullptr, error);
    }
}

void TMainForm::CloseQuietly() {
    letters_.Drop();
    blinkTimer_.stop();
    close();
    QCoreApplication::exit(0);
}

// --- opening puzzles ---------------------------------------------------------------------------

TOpenResult TMainForm::Initialize(const QStringList& args) {
    QString path = args.isEmpty() ? OpenPuzzleDialog() : args.first();
    // A later launch may have handed its puzzle over while the first dialog or box was open.
    if (args.isEmpty() && path.isEmpty()) path = std::exchange(handedOver_, QString());
    if (args.isEmpty() && path.isEmpty()) return TOpenResult::Cancelled;
    TOpenResult result = LoadPuzzle(path);
    while (result == TOpenResult::Missing && !handedOver_.isEmpty())
        result = LoadPuzzle(std::exchange(handedOver_, QString()));
    if (result != TOpenResult::Opened) return result;
    RedrawGrid();
    playing_ = true;
    // At start-up the window is not on screen yet, and the notice waits for it to show.
    ShowOpeningNotice();
    if (!handedOver_.isEmpty()) QTimer::singleShot(0, this, [this] { OpenWaitingHandOver(); });
    return result;
}

void TMainForm::OpenHandedOver(const QString& path) {
    if (!path.isEmpty()) handedOver_ = path;  // of two launches in a row, the later one wins
    if (isVisible()) {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
    }
    OpenWaitingHandOver();
}

void TMainForm::OpenWaitingHandOver() {
    // A closed window takes no puzzle; before the first puzzle is open Initialize takes it, and
    // while a box is open the box's closing brings it back here.
    if (handedOver_.isEmpty() || !playing_ || !isVisible() || dialogs_->AnyOpen()) return;
    // The context menu's commands belong to the puzzle it was opened on.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    const QString path = std::exchange(handedOver_, QString());
    if (SameFile(path, game_.Puzzle().puzzlePath)) return;
    Guard([&] {
        // As for "Try another": a failure to write stops here, with the letters on screen.
        letters_.Save();
        OpenChosen(path);
    });
    UpdateActions();
}

QString TMainForm::OpenPuzzleDialog() {
    const QString chosen =
        dialogs_->OpenPuzzle(isVisible() ? this : nullptr, dialogFolder_, lastChosen_);
    if (!chosen.isEmpty()) lastChosen_ = chosen;
    return chosen;
}

TOpenResult TMainForm::LoadPuzzle(const QString& path) {
    if (!PathExists(path)) {
        dialogs_->Message(
            isVisible() ? this : nullptr,
            QStringLiteral("File doesn't \r\n") + ShownPath(path) + QStringLiteral("\r\n exist!"));
        return TOpenResult::Missing;
    }

    // Everything is read into a new puzzle first: a file that can't be used leaves the open
    // puzzle, its file name and its progress file name untouched, so a later Exit can't write
    // one puzzle's letters over another's progress.
    TReadPuzzle read = ReadPuzzleWithProgress(path);
    OpenRead(std::move(read.puzzle));
    // Only a puzzle that opened shows where the player keeps puzzles; the system's /dev or
    // /proc, where one read through standard input lies, never does.
    if (const QString folder = QFileInfo(path).absolutePath(); !IsSystemFolder(folder))
        dialogFolder_ = folder;
    // A damaged progress file still leaves the letters read before the damage; the puzzle
    // opens with them and the player is told.
    if (read.progressError) throw *read.progressError;
    return TOpenResult::Opened;
}

void TMainForm::OpenPuzzle(TPuzzle puzzle) {
    OpenRead(std::move(puzzle));
    RedrawGrid();
    ShowOpeningNotice();
}

void TMainForm::OpenRead(TPuzzle puzzle) {
    game_.Open(std::move(puzzle));
    // Told once, when the grid is on screen behind the box.
    openingNotice_ = OpeningNoticeText(game_.Puzzle());
    // What was pending or reported belonged to the previous puzzle.
    letters_.StartAfresh();
    // Ticks meant for the previous puzzle would overwrite this one's letters.
    blinkTimer_.stop();
    const std::optional<TCell> first = game_.FirstLetterCell();
    if (first) game_.MoveCursor(first->column, first->row);
    FitWindowToGrid(first.has_value());
    // Once the clue panel has its height, so that the whole window is centred; also after the
    // player dragged it elsewhere.
    CentreOnScreen(*this);
    UpdateActions();
}

void TMainForm::OpenChosen(const QString& path) {
    TOpenResult result = TOpenResult::Missing;
    try {
        result = LoadPuzzle(path);
    } catch (const TError&) {
        // A damaged progress file is reported once its puzzle is open: the grid must show it
        // behind the box. A puzzle that did not open is drawn as it was.
        RedrawGrid();
        ShowOpeningNotice();
        throw;
    }
    if (result == TOpenResult::Opened) RedrawGrid();
    ShowOpeningNotice();
}

void TMainForm::ShowOpeningNotice() {
    if (openingNotice_.isEmpty() || !isVisible()) return;
    const QString notice = std::exchange(openingNotice_, QString());
    dialogs_->Warning(this, notice);
}

void TMainForm::ShowPuzzleDetails() {
    dialogs_->AboutPuzzle(isVisible() ? this : nullptr, PuzzleDetailsText(game_.Puzzle()));
}

void TMainForm::FitWindowToGrid(bool cursorPlaced) {
    // Without a cursor the clue panel is not drawn, and the window is one pixel row taller than
    // the grid: the panel's separator line.
    if (!cursorPlaced) {
        SizeWindow(1, true);
        return;
    }
    // The panel is laid out first, for the cursor's clues at the window's width, so that the
    // grid's view is made and painted once, at the height the panel leaves it: for a large grid
    // that is a screenful of pixels.
    const TPuzzle& p = game_.Puzzle();
    const int panelHeight = panel_.Update(p, ViewSize(1).width()) - GridBitmapSize(p).height();
    SizeWindow(panelHeight, true);
    RedrawGrid();
    KeepInsideWorkArea(*this);
    update(0, gridView_->height(), width(), height());
}

QSize TMainForm::ViewSize(int panelHeight) const {
    // The window never grows past the work area of its screen. The clue panel keeps its whole
    // height below the grid, and the grid's view takes the room that is left.
    const QSize grid = gridView_->GridSize();
    const QRect work = WorkAreaFor(*this);
    if (work.isEmpty()) return grid;
    const int lowest = std::min(grid.height(), 2 * kCellSize);
    return {std::min(grid.width(), work.width()),
            std::clamp(work.height() - panelHeight, lowest, grid.height())};
}

bool TMainForm::SizeWindow(int panelHeight, bool afresh) {
    const QSize view = ViewSize(panelHeight);
    const QRect work = WorkAreaFor(*this);
    const bool changed = afresh || view != gridView_->size();
    if (changed) gridView_->SetViewSize(view, afresh);
    const int height = view.height() + panelHeight;
    resize(view.width(), work.isEmpty() ? height : std::min(height, work.height()));
    return changed;
}

// --- drawing -----------------------------------------------------------------------------------

void TMainForm::SelectCell(int column, int row) {
    const TCursorMove move = game_.MoveCursor(column, row);
    if (move == TCursorMove::Outside) return;
    if (move == TCursorMove::Moved || !gridView_->ShowsCursor()) RedrawGrid();
    DrawCluePanel();
    UpdateActions();
}

void TMainForm::SelectCursorCell() {
    MoveCursorBy(0, 0);
}

void TMainForm::MoveCursorBy(int columns, int rows) {
    const TCell at = game_.Puzzle().cursor;
    SelectCell(at.column + columns, at.row + rows);
}

void TMainForm::DrawGrid() {
    // Only the cells that changed are painted again, with the pixels a full pass would give.
    gridView_->FollowCursor();
    gridView_->Draw(width(), height());
}

void TMainForm::RedrawGrid() {
    DrawGrid();
    gridView_->Repaint();
}

void TMainForm::BringCursorIntoView() {
    if (!gridView_->ShowsCursor()) RedrawGrid();
}

void TMainForm::DrawCluePanel() {
    const TPuzzle& p = game_.Puzzle();
    // The panel lays itself out below the whole grid; it is shown below the grid's view.
    const int gridHeight = GridBitmapSize(p).height();
    const int panelHeight = panel_.Update(p, width()) - gridHeight;
    if (panelHeight != height() - gridView_->height()) {
        // A taller panel leaves the grid's view less room, so the window stays on screen.
        if (SizeWindow(panelHeight, false)) RedrawGrid();
        KeepInsideWorkArea(*this);
        update(0, gridView_->height(), width(), height());
    } else {
        // The panel keeps its layout from one cell to the next; only its texts change.
        update(panel_.Changed().translated(0, gridView_->height() - gridHeight));
    }
}

// --- window events -----------------------------------------------------------------------------

void TMainForm::paintEvent(QPaintEvent*) {
    // The clue panel is kept in an image and redrawn on every cursor change, so a repaint of
    // the window only needs to copy it back.
    QPainter painter(this);
    painter.drawImage(0, gridView_->height(), panel_.Image());
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    activateWindow();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
    // The first puzzle opened before the window showed; its notice comes once the window is
    // on screen.
    if (!openingNotice_.isEmpty())
        QMetaObject::invokeMethod(
            this, [this] { ShowOpeningNotice(); }, Qt::QueuedConnection);
}

void TMainForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) update();
    QWidget::changeEvent(event);
}

bool TMainForm::focusNextPrevChild(bool) {
    // Tab is a typed character here, not a focus move.
    return false;
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    const std::optional<char16_t> ch =
        CharacterForKey(event->nativeScanCode(), event->modifiers(), event->text());
    if (!ch) return QWidget::keyPressEvent(event);
    Guard([this, ch] { TypeCharacter(*ch); });
    BringCursorIntoView();
    UpdateActions();
}

void TMainForm::contextMenuEvent(QContextMenuEvent* event) {
    UpdateActions();
    ContextMenu()->exec(event->globalPos());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Exit, Alt+F4, a close request from the window manager or a taskbar and the end of the
    // session all keep the player's letters.
    letters_.SaveBeforeClosing();
    blinkTimer_.stop();
    event->accept();
}

// --- play --------------------------------------------------------------------------------------

void TMainForm::TypeCharacter(char16_t ch) {
    const TTypeResult result = game_.Type(ch);
    switch (result.outcome) {
        case TTypeOutcome::Ignored:
            return;
        case TTypeOutcome::Rejected:
            break;
        case TTypeOutcome::Advanced:
            letters_.Changed();
            SelectCell(result.column, result.row);
            PlayCue(TCue::Entered, TPlayMode::Async);
            break;
        case TTypeOutcome::EndOfLine:
            letters_.Changed();
            RedrawGrid();
            SelectCursorCell();
            PlayCue(TCue::EndOfLine, TPlayMode::Async);
            break;
    }
    CheckCompletion();
}

void TMainForm::OnGridPressed(int x, int y) {
    const QPoint cell = gridView_->CellAt(QPoint(x, y));
    Guard([&] { SelectCell(cell.x(), cell.y()); });
}

void TMainForm::CheckCompletion() {
    if (!game_.CompleteIfSolved()) return;
    letters_.StartAfresh();
    blinkTimer_.start();
    PlayCue(TCue::SolvedFirst, TPlayMode::Sync);
    PlayCue(TCue::SolvedSecond, TPlayMode::AsyncNoInterrupt);
    DeleteProgress(game_.Puzzle());
}

void TMainForm::OnBlinkTick() {
    if (game_.AdvanceBlink() == TGame::TBlink::Showing) {
        RedrawGrid();
        return;
    }
    blinkTimer_.stop();
    const QString chosen = dialogs_->ConfirmTryAnother(this) ? OpenPuzzleDialog() : QString();
    if (chosen.isEmpty()) return CloseQuietly();  // no other puzzle: the program ends
    OpenChosen(chosen);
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
    PlayCue(TCue::EndOfLine, TPlayMode::Sync);
    RedrawGrid();
    SelectCursorCell();
}

void TMainForm::RevealAll() {
    if (!game_.RevealAll()) return;
    letters_.Changed();
    RedrawGrid();
}

void TMainForm::ClearAll() {
    game_.ClearAll();
    letters_.Changed();
    RedrawGrid();
}

void TMainForm::FollowHistoryStep(bool changed) {
    // The letters of a solved puzzle are the blinking's, no longer the player's.
    if (game_.Puzzle().solved) return;
    if (changed) {
        letters_.Changed();
        RedrawGrid();
        SelectCursorCell();
    }
    // A step through the history is a change as a typed letter is, and is checked as one: a
    // puzzle solved by taking a wrong letter back is finished as one solved by typing.
    CheckCompletion();
}

void TMainForm::OpenAnother() {
    // Another puzzle may take the window's place; a failure to write stops here, with the
    // letters still on screen.
    letters_.Save();
    const QString chosen = OpenPuzzleDialog();
    if (!chosen.isEmpty()) OpenChosen(chosen);
}

}  // namespace plenwick
