#pragma once

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/commandactions.h"
#include "app/dialogs.h"
#include "app/gridview.h"
#include "app/letterkeeper.h"
#include "app/settings.h"
#include "core/error.h"
#include "core/game.h"
#include "display/cluepanel.h"
#include "display/gridrenderer.h"
#include "platform/sound.h"

namespace plenwick {

struct TMainFormOptions {
    std::unique_ptr<ISoundPlayer> sound;  // silent when null
    std::unique_ptr<IDialogs> dialogs;    // real boxes when null
    TSettings settings;                   // the last run's, as main read them
};

// How opening a puzzle ended, when it did not fail with an error.
enum class TOpenResult {
    Opened,
    Cancelled,  // the player chose no file
    Missing,    // the file does not exist; the player was told
};

class TMainForm : public QWidget {
    Q_OBJECT
  public:
    explicit TMainForm(TMainFormOptions options = {});

    // Opens and draws the puzzle named by args[0], or the one chosen in the file dialog. Raises
    // TError when the puzzle can't be read. A damaged progress file is no such failure: the
    // puzzle opens with the letters read, and the error shows over the window once it is on
    // screen, as it would during play.
    TOpenResult Initialize(const QStringList& args);
    // Opens the puzzle at `path` into the window, which the caller then draws; never Cancelled.
    // Raises TError when it can't be read, leaving the open puzzle as it was, or, when only
    // its progress file is damaged, after opening it with the letters read.
    TOpenResult LoadPuzzle(const QString& path);
    // Makes a puzzle already read the open one and draws it, as choosing its file would; its
    // opening notice shows at once when the window is on screen.
    void OpenPuzzle(TPuzzle puzzle);
    // Draws what changed into the grid image without asking for a repaint; the window's own
    // redraws also repaint.
    void DrawGrid();
    // Moves the cursor there and redraws what follows it; a cell outside the grid changes nothing.
    void SelectCell(int column, int row);
    // A puzzle handed over by a later launch of the program (none: only come to the front). It
    // opens as "Try another" opens one, once the open puzzle's letters are saved; while a box or
    // dialog of the window is open, or the first puzzle is still being opened, once that is over.
    // The file of the open puzzle only brings the window to the front.
    void OpenHandedOver(const QString& path);

    // What the player's keys, clicks and the blink timer do; tests drive them directly.
    void TypeCharacter(char16_t ch);
    // Any button selects the cell under the pixel; the right one then opens the menu.
    void OnGridPressed(int x, int y);
    // After the last tick the player is offered another puzzle; declining ends the program.
    void OnBlinkTick();

    // The settings to keep for the next run.
    TSettings CurrentSettings() const;
    // Writes the player's letters now; see TLetterKeeper::Save.
    void SaveLetters() { letters_.Save(); }

    // The open puzzle; tests and benchmarks set up states through it.
    TPuzzle& Puzzle() { return game_.Puzzle(); }
    QAction* Action(TCommand command) const { return actions_.Action(command); }
    const QImage& GridImage() const { return gridView_->Image(); }
    const TGridRenderer& GridRenderer() const { return gridView_->Renderer(); }
    const QImage& PanelImage() const { return panel_.Image(); }
    TGridView* GridView() const { return gridView_; }
    QMenu* ContextMenu() const { return actions_.ContextMenu(); }
    QTimer& BlinkTimer() { return blinkTimer_; }
    QTimer& AutosaveTimer() { return letters_.Timer(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void ConnectCommands();
    void UpdateActions();
    // Runs a handler as every input is handled: errors go to the standard error box.
    void Guard(const std::function<void()>& handler);
    // Plays the cue when the Sounds toggle is on.
    void PlayCue(TCue cue, TPlayMode mode);
    bool SoundsOn() const;
    void RedrawGrid();
    void DrawCluePanel();
    void SelectCursorCell();
    void MoveCursorBy(int columns, int rows);
    // Sizes the window and the grid's view afresh for the open puzzle, with the clue panel
    // laid out and the grid drawn once the cursor is on its first cell.
    void FitWindowToGrid(bool cursorPlaced);
    // The size of the grid's view above a clue panel `panelHeight` pixels high (its separator
    // line included); the window is as wide.
    QSize ViewSize(int panelHeight) const;
    // Sizes the window for such a panel; true when the grid's view changed its size.
    bool SizeWindow(int panelHeight, bool afresh);
    // After a key, a command or a click the cursor is in view again, whatever panning did.
    void BringCursorIntoView();
    QString OpenPuzzleDialog();
    // LoadPuzzle, keeping a damaged progress file's error in progressError_ instead of raising it.
    TOpenResult LoadPuzzleKeepingProgressError(const QString& path);
    // Opens a puzzle chosen during play; when it can't be, the player is told and the open
    // puzzle stays.
    void OpenChosen(const QString& path);
    // Makes `puzzle` the open puzzle and lays the window out for it, without drawing it.
    void OpenRead(TPuzzle puzzle);
    void CheckCompletion();
    // The opening notice of the puzzle just opened, then its progress file's error, once each,
    // when the window is on screen.
    void ShowOpeningNotice();
    // Closes the window without writing progress and ends the program.
    void CloseQuietly();
    void OpenWaitingHandOver();

    // Commands.
    void SetDirection(TDirection direction);
    void ToggleMarking();
    void RevealCursorCell();
    void RevealAll();
    void ClearAll();
    // After Undo or Redo, `changed` when it changed the letters.
    void FollowHistoryStep(bool changed);
    void OpenAnother();
    void ShowPuzzleDetails();

    TGame game_;
    TCluePanel panel_;
    TGridView* gridView_ = nullptr;
    QTimer blinkTimer_;
    std::unique_ptr<ISoundPlayer> sound_;
    std::unique_ptr<TDialogsInUse> dialogs_;
    QString dialogFolder_;  // the file dialog's initial folder
    QString lastChosen_;    // the file dialog's last choice
    bool shownOnce_ = false;
    QString openingNotice_;                // not yet shown
    std::optional<TError> progressError_;  // the open puzzle's, not yet shown
    bool playing_ = false;                 // the first puzzle is open
    QString handedOver_;                   // a later launch's puzzle, waiting
    TCommandActions actions_;
    TLetterKeeper letters_;
};

}  // namespace plenwick
