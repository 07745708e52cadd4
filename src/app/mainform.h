#pragma once

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/clockkeeper.h"
#include "app/cluepanelview.h"
#include "app/commandactions.h"
#include "app/commandwiring.h"
#include "app/completion.h"
#include "app/dialogs.h"
#include "app/gridview.h"
#include "app/handover.h"
#include "app/letterkeeper.h"
#include "app/openingnotice.h"
#include "app/puzzlechooser.h"
#include "app/settings.h"
#include "app/windowlayout.h"
#include "core/error.h"
#include "core/game.h"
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

class TMainForm : public QWidget, private ICommandTarget {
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
    void OpenHandedOver(const QString& path) { handOver_.Offer(path); }

    // The clue lists right of the grid and its panel, there while the solving aids are on.
    TClueLists* ClueLists() const { return layout_.ClueLists(); }
    // Puts the cursor where words[word] is to be filled (see WordStart), typing its way.
    void GoToWord(int word);

    // What the player's keys, clicks and the blink timer do; tests drive them directly.
    void TypeCharacter(char16_t ch);
    // Any button selects the cell under the pixel; the right one then opens the menu.
    void OnGridPressed(int x, int y);
    // After the last tick the player is offered another puzzle, with the solving time when the
    // aids are on. Declining ends the program, or with the aids on leaves the solved grid.
    void OnBlinkTick();

    bool SolvingAidsOn() const { return Action(TCommand::SolvingAids)->isChecked(); }
    // The open puzzle's solving time as shown with the aids on ("12:34"); ClockTextChanged
    // follows it.
    QString ClockText() const { return clock_.Text(); }
    const TClockKeeper& Clock() const { return clock_; }

    // The settings to keep for the next run.
    TSettings CurrentSettings() const;

    // How large the grid and the clues are drawn, in percent of their own size: one of
    // kZoomSteps. Whatever else shows clues follows it through ZoomChanged.
    int Zoom() const { return zoom_; }
    // Draws everything at `percent` (a zoom step; anything else changes nothing) and lays the
    // window out again within the work area. The player's Ctrl+plus, Ctrl+minus and Ctrl+0.
    void SetZoom(int percent);
    // Writes the player's letters now; see TLetterKeeper::Save.
    void SaveLetters() { letters_.Save(); }

    // The open puzzle; tests and benchmarks set up states through it.
    TPuzzle& Puzzle() { return game_.Puzzle(); }
    QAction* Action(TCommand command) const { return actions_.Action(command); }
    const QImage& GridImage() const { return gridView_->Image(); }
    const TGridRenderer& GridRenderer() const { return gridView_->Renderer(); }
    const QImage& PanelImage() const { return panel_->Image(); }
    TGridView* GridView() const { return gridView_; }
    TCluePanelView* CluePanel() const { return panel_; }
    QMenu* ContextMenu() const { return actions_.ContextMenu(); }
    QTimer& BlinkTimer() { return completion_.Timer(); }
    QTimer& AutosaveTimer() { return letters_.Timer(); }

  signals:
    // The solving time's text, each second while the clock runs and whenever it changes.
    void ClockTextChanged(const QString& text);
    void ZoomChanged(int percent);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    // Boxes stand over the window once it is on screen.
    QWidget* BoxParent() { return isVisible() ? this : nullptr; }
    void UpdateActions();
    // Runs a handler as every input is handled: errors go to the standard error box.
    void Guard(const std::function<void()>& handler);
    // Plays the cue when the Sounds toggle is on.
    void PlayCue(TCue cue, TPlayMode mode);
    bool SoundsOn() const;
    // Ctrl+plus (or Ctrl+= and the keypad's plus), Ctrl+minus and Ctrl+0; true when it was one.
    bool HandleZoomKey(const QKeyEvent& event);
    void RedrawGrid();
    void SelectCursorCell();
    // After a key, a command or a click the cursor is in view again, whatever panning did.
    void BringCursorIntoView();
    // Opens a puzzle chosen during play; when it can't be, the player is told and the open
    // puzzle stays.
    void OpenChosen(const QString& path);
    // LoadPuzzle, leaving a damaged progress file's error to the opening notice, which shows it
    // over the window, instead of raising it.
    TOpenResult LoadPuzzleKeepingProgressError(const QString& path);
    // Makes `puzzle` the open puzzle and lays the window out for it, without drawing it;
    // `progressFound` when it came with its progress.
    void OpenRead(TPuzzle puzzle, bool progressFound);
    // The clock runs only while the window is on screen.
    void FollowWindowShowing();
    // Closes the window without writing progress and ends the program.
    void CloseQuietly();
    // The context menu from the keyboard (the menu key, Shift+F10): at the cursor cell, with
    // its first entry chosen.
    void OpenContextMenuAtCursor();

    // Commands.
    void MoveCursorBy(int columns, int rows) override;
    void SetDirection(TDirection direction) override;
    void ToggleMarking() override;
    void RevealCursorCell() override;
    void RevealAll() override;
    void ClearAll() override;
    void OpenAnother() override;
    void ShowPuzzleDetails() override;
    void Undo() override { FollowHistoryStep(game_.Undo()); }
    void Redo() override { FollowHistoryStep(game_.Redo()); }
    void Print() override;
    void SetSolvingAids(bool on) override;
    void RevealWord() override;
    // Brings the window to what the aids' toggle says: their entries, and whatever they show.
    void ApplySolvingAids();
    // The keys the solving aids take over from typing: Backspace, Delete, Tab and Shift+Tab.
    // False for any other key, and for chords, which keep their shortcuts.
    bool HandleAidsKey(const QKeyEvent& event);
    void EraseBackwards();
    void EraseAtCursor();
    // Tab and Shift+Tab: the next or the previous word in clue order.
    void GoToNeighbourWord(bool forward);
    // Moves the cursor there, typing on that way.
    void GoTo(TCell cell, TDirection direction);
    // Moves the cursor as SelectCell does; the grid is drawn again also when `lettersChanged`.
    void SelectCellAfter(int column, int row, bool lettersChanged);
    // With the aids on, the cells of the cursor's word in the typing direction stand out; the
    // word highlighted before loses it. True when what the grid shows changed.
    bool FollowWordHighlight();
    // With the aids on, a puzzle whose file prints no numbers shows its own, as its clue lists
    // do; true when they changed.
    bool FollowOwnNumbers();
    // Shows the clue lists, or takes them away; the window is laid out again at once and stays
    // on its screen. Without them it is exactly as it was.
    void ShowClueLists(bool shown);
    void ShowWebPage(const QString& address) override;
    void Exit() override { close(); }
    // The player's letters changed: they are kept, and the grid shows them. `wholeGrid` for a
    // command over the whole grid, which a listener hears of as one change.
    void ShowChangedLetters(bool wholeGrid = false);
    // After Undo or Redo, `changed` when it changed the letters.
    void FollowHistoryStep(bool changed);

    TGame game_;
    TGridView* gridView_ = nullptr;
    TCluePanelView* panel_ = nullptr;
    TWindowLayout layout_;
    std::unique_ptr<ISoundPlayer> sound_;
    std::unique_ptr<TDialogsInUse> dialogs_;
    TPuzzleChooser chooser_;
    TOpeningNotice notice_;
    THandOverQueue handOver_;
    bool shownOnce_ = false;
    bool solvingAidsChosen_ = false;  // the player switched them this run
    bool mapped_ = false;             // between a show and a hide, the window system's too
    int zoom_ = 100;
    bool zoomChanged_ = false;
    std::vector<QPoint> highlightedWord_;  // the cells given the word's background
    TCommandActions actions_;
    TClockKeeper clock_;
    TLetterKeeper letters_;
    TCompletion completion_;
};

}  // namespace plenwick
