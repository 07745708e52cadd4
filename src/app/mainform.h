#pragma once

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/dialogs.h"
#include "app/sound.h"
#include "display/cluepanel.h"
#include "display/gridrenderer.h"
#include "model/error.h"
#include "model/puzzle.h"

namespace plenwick {

// Ends the program at once with `code`, closing the window without saving progress.
struct TExitRequest {
    int code = 0;
};

class TMainForm;

// The grid area: shows the grid bitmap and takes the mouse.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(TMainForm* form);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TMainForm* form_;
};

struct TMainFormOptions {
    std::unique_ptr<ISoundPlayer> sound;      // silent when null
    std::unique_ptr<IDialogs> dialogs;        // real boxes when null
    QString programDir;                       // where Data and the program live
    QString programPath;                      // registered as the puzzle opener
    bool registerFileType = true;
    bool useSettings = true;
};

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(TMainFormOptions options = {});
    ~TMainForm() override;

    // Opens the puzzle named by args[0], or the one chosen in the file dialog. Throws
    // TExitRequest when the program must end at once, TError when the puzzle can't be read.
    void Initialize(const QStringList& args);

    void LoadPuzzle(const QString& path);
    void GoToFirstCell();
    void SelectCell(int column, int row);
    void DrawGrid();
    void DrawCluePanel();
    void CheckCompletion();
    void FormKeyPress(char16_t ch);
    void PaintBox1MouseDown(Qt::MouseButton button, int x, int y);
    void Timer1Timer();
    // Recomputes every action's enabled and checked state from the model.
    void UpdateActions();

    // Reports an error the way every failure during play is reported.
    void HandleError(const TError& error);

    TPuzzle& Puzzle() { return p_; }
    const QImage& Bitmap() const { return bmp_; }
    const TGridRenderer& GridRenderer() const { return renderer_; }
    const QImage& PanelImage() const { return panel_.Image(); }
    QWidget* PaintBox() const { return paintBox_; }
    QMenu* PopupMenu() const { return popupMenu_; }
    QTimer& Timer() { return timer1_; }
    bool SoundsOn() const;
    const QString& DialogFolder() const { return dialogFolder_; }
    // The window closes without writing progress (declining another puzzle, a missing file).
    void CloseQuietly(int exitCode = 0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QAction* MakeAction(const char* name, const QString& caption, std::function<void()> execute,
                        const QList<QKeySequence>& shortcuts = {});
    void CreateMenu();
    // Runs a handler as every command runs: errors go to the standard error box, an exit
    // request closes the window.
    void Guard(const std::function<void()>& handler);
    void PlayCue(TCue cue, TPlayMode mode);
    void RepaintGrid();
    QString OpenPuzzleDialog();

    // Commands.
    void ChangeShowExecute();
    void CheatOneExecute();
    void FillExecute();
    void ClearAllExecute();
    void TryAnotherExecute();
    void SetDirection(bool horizontal);

    TPuzzle p_;
    QImage bmp_;
    TGridRenderer renderer_;
    QRegion gridDirty_;  // drawn into the bitmap but not yet repainted
    TCluePanel panel_;
    TPaintBox* paintBox_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    QTimer timer1_;
    std::unique_ptr<ISoundPlayer> sound_;
    std::unique_ptr<IDialogs> dialogs_;
    QString programDir_;
    bool useSettings_ = true;
    QString dialogFolder_;  // the file dialog's initial folder
    QString lastChosen_;    // the file dialog's last choice
    bool quietClose_ = false;
    bool shownOnce_ = false;

    QAction* aLeft_ = nullptr;
    QAction* aRight_ = nullptr;
    QAction* aUp_ = nullptr;
    QAction* aDown_ = nullptr;
    QAction* rightDirection_ = nullptr;
    QAction* downDirection_ = nullptr;
    QAction* changeShow_ = nullptr;
    QAction* cheatOne_ = nullptr;
    QAction* tryAnother_ = nullptr;
    QAction* clearAll_ = nullptr;
    QAction* findCrosswords_ = nullptr;
    QAction* findCrosswordsSerbian_ = nullptr;
    QAction* fill1_ = nullptr;
    QAction* sounds1_ = nullptr;
    QAction* exit1_ = nullptr;
};

}  // namespace plenwick
