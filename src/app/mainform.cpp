#include "app/mainform.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>

#include "app/registration.h"
#include "app/settings.h"
#include "input/keys.h"
#include "input/typing.h"
#include "model/progress.h"
#include "model/puzzlefile.h"

namespace plenwick {

namespace {

constexpr int kCell = 20;

QImage LoadIcon(const QString& resource) {
    QImage image(resource);
    if (image.isNull()) {
        image = QImage(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    return image;
}

QString FolderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

QString WithFullStop(QString text) {
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return text;
}

}  // namespace

// --- grid area -------------------------------------------------------------------------------

TPaintBox::TPaintBox(TMainForm* form) : QWidget(form), form_(form) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::paintEvent(QPaintEvent* event) {
    // Each rectangle is drawn from a view of the bitmap's own pixels: given the whole bitmap and
    // a source rectangle QPainter converts all of it first, and two cursor cells far apart
    // would have their bounding box copied.
    const QImage& bmp = form_->Bitmap();
    QPainter painter(this);
    for (const QRect& rect : event->region()) {
        const QRect part = rect & bmp.rect();
        if (part.isEmpty()) continue;
        const QImage view(bmp.constScanLine(part.top()) + part.left() * (bmp.depth() / 8),
                          part.width(), part.height(), bmp.bytesPerLine(), bmp.format());
        painter.drawImage(part.topLeft(), view);
    }
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    form_->PaintBox1MouseDown(event->button(), pos.x(), pos.y());
    // The right button goes on to open the context menu.
    event->ignore();
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
    setCursor(Qt::CrossCursor);
    QWidget::mouseMoveEvent(event);
}

// --- window ------------------------------------------------------------------------------------

TMainForm::TMainForm(TMainFormOptions options)
    : panel_(LoadIcon(QStringLiteral(":/icons/chevron-right.png")),
             LoadIcon(QStringLiteral(":/icons/chevron-down.png"))),
      sound_(std::move(options.sound)),
      dialogs_(std::move(options.dialogs)),
      programDir_(options.programDir),
      useSettings_(options.useSettings) {
    if (!dialogs_) dialogs_ = std::make_unique<TDialogs>();
    setObjectName(QStringLiteral("MainForm"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The taskbar shows the window's title on Linux; the program's name is what players look for.
    setWindowTitle(QStringLiteral("Plenwick"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont formFont(QStringLiteral("Verdana"));
    formFont.setPixelSize(11);
    setFont(formFont);
    setFocusPolicy(Qt::StrongFocus);

    paintBox_ = new TPaintBox(this);
    paintBox_->setObjectName(QStringLiteral("PaintBox1"));
    paintBox_->move(0, 0);

    timer1_.setObjectName(QStringLiteral("Timer1"));
    timer1_.setInterval(200);
    connect(&timer1_, &QTimer::timeout, this, [this] { Guard([this] { Timer1Timer(); }); });

    CreateMenu();
    // Until settings are read: marking off, sounds on, no folder of the dialog's own. A
    // failure here skips the rest of the start-up steps but the window still opens.
    TSettings settings;
    try {
        if (options.registerFileType) RegisterFileType(QStringLiteral("QXV"), options.programPath);
        if (useSettings_) ReadSettings(settings, programDir_);
    } catch (const TError& error) {
        HandleError(error);
    }
    p_.markEntries = settings.markCorrect;
    sounds1_->setChecked(settings.sounds);
    dialogFolder_ = settings.solveFolder;
    p_.solved = false;
    UpdateActions();
}

TMainForm::~TMainForm() {
    if (!useSettings_) return;
    try {
        WriteSettings({p_.markEntries, SoundsOn(), dialogFolder_});
    } catch (const TError& error) {
        HandleError(error);
    }
}

QAction* TMainForm::MakeAction(const char* name, const QString& caption,
                               std::function<void()> execute,
                               const QList<QKeySequence>& shortcuts) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(shortcuts);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, execute = std::move(execute)] {
        Guard(execute);
        UpdateActions();
    });
    addAction(action);
    return action;
}

void TMainForm::CreateMenu() {
    aLeft_ = MakeAction("aLeft", QStringLiteral("Left"),
                        [this] { SelectCell(p_.cursor.column - 1, p_.cursor.row); }, {QKeySequence(Qt::Key_Left)});
    aRight_ = MakeAction("aRight", QStringLiteral("Right"),
                         [this] { SelectCell(p_.cursor.column + 1, p_.cursor.row); },
                         {QKeySequence(Qt::Key_Right)});
    aUp_ = MakeAction("aUp", QStringLiteral("Up"), [this] { SelectCell(p_.cursor.column, p_.cursor.row - 1); },
                      {QKeySequence(Qt::Key_Up)});
    aDown_ = MakeAction("aDown", QStringLiteral("Down"),
                        [this] { SelectCell(p_.cursor.column, p_.cursor.row + 1); }, {QKeySequence(Qt::Key_Down)});
    rightDirection_ = MakeAction("RightDirection", QStringLiteral("Right direction"),
                                 [this] { SetDirection(true); },
                                 {QKeySequence(Qt::CTRL | Qt::Key_Right)});
    downDirection_ = MakeAction("DownDirection", QStringLiteral("Down direction"),
                                [this] { SetDirection(false); },
                                {QKeySequence(Qt::CTRL | Qt::Key_Down)});
    rightDirection_->setCheckable(true);
    downDirection_->setCheckable(true);
    auto* group = new QActionGroup(this);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    group->addAction(rightDirection_);
    group->addAction(downDirection_);

    changeShow_ = MakeAction("ChangeShow", QStringLiteral("Mark bad entries"),
                             [this] { ChangeShowExecute(); });
    changeShow_->setCheckable(true);
    cheatOne_ = MakeAction("CheatOne", QStringLiteral("Cheat one field"),
                           [this] { CheatOneExecute(); },
                           {QKeySequence(Qt::CTRL | Qt::Key_Return),
                            QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    tryAnother_ = MakeAction("TryAnother", QStringLiteral("Try another"),
                             [this] { TryAnotherExecute(); });
    clearAll_ = MakeAction("ClearAll", QStringLiteral("Clear all"), [this] { ClearAllExecute(); });
    findCrosswords_ =
        MakeAction("FindCrosswords", QStringLiteral("Find crossword on Net"), [] {
            QDesktopServices::openUrl(QUrl(QStringLiteral(PLENWICK_WEB_URL)));
        });
    findCrosswordsSerbian_ = MakeAction(
        "FindCrosswordsSerbian", QStringLiteral("Find Crossword on Net (Srpski)"),
        [] { QDesktopServices::openUrl(QUrl(QStringLiteral(PLENWICK_WEB_URL_SERBIAN))); });
    fill1_ = MakeAction("Fill1", QStringLiteral("Cheat the whole crossword"),
                        [this] { FillExecute(); });
    sounds1_ = MakeAction("Sounds1", QStringLiteral("Sounds"), [] {});
    sounds1_->setCheckable(true);
    sounds1_->setChecked(true);
    exit1_ = MakeAction("Exit1", QStringLiteral("Exit"), [this] { close(); },
                        {QKeySequence(Qt::ALT | Qt::Key_F4)});

    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    auto separator = [this](const char* name) {
        popupMenu_->addSeparator()->setObjectName(QString::fromLatin1(name));
    };
    auto item = [this](QAction* action, const char* name) {
        // Menu items show the actions themselves; the item names live on as properties.
        action->setProperty("menuItem", QString::fromLatin1(name));
        popupMenu_->addAction(action);
    };
    item(tryAnother_, "ryanother1");
    separator("N5");
    item(findCrosswords_, "FindcrosswordonNet1");
    item(findCrosswordsSerbian_, "FindCrosswordonNetSrpski1");
    separator("N2");
    item(clearAll_, "ClearAll1");
    item(cheatOne_, "CheatOne1");
    item(fill1_, "Fill1");
    separator("N3");
    item(changeShow_, "Markbadentries1");
    item(sounds1_, "Sounds1");
    separator("N4");
    item(rightDirection_, "RightDirection1");
    item(downDirection_, "DownDirection1");
    separator("N1");
    item(exit1_, "Exit1");
}

void TMainForm::UpdateActions() {
    const bool loaded = p_.rows > 0 && p_.columns > 0 && p_.IsInside(p_.cursor.column, p_.cursor.row);
    aLeft_->setEnabled(p_.cursor.column > 0);
    aRight_->setEnabled(p_.cursor.column < p_.columns - 1);
    aUp_->setEnabled(p_.cursor.row > 0);
    aDown_->setEnabled(p_.cursor.row < p_.rows - 1);
    rightDirection_->setEnabled(!p_.TypingAcross());
    rightDirection_->setChecked(p_.TypingAcross());
    downDirection_->setEnabled(p_.TypingAcross());
    downDirection_->setChecked(!p_.TypingAcross());
    changeShow_->setChecked(p_.markEntries);
    cheatOne_->setEnabled(loaded && p_.IsLetterCell(p_.cursor.column, p_.cursor.row));
}

bool TMainForm::SoundsOn() const { return sounds1_->isChecked(); }

void TMainForm::PlayCue(TCue cue, TPlayMode mode) {
    if (sound_) sound_->PlayCue(cue, mode);
}

void TMainForm::HandleError(const TError& error) {
    dialogs_->Error(isVisible() ? this : nullptr, WithFullStop(error.message()));
}

void TMainForm::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const TExitRequest& request) {
        CloseQuietly(request.code);
    } catch (const TError& error) {
        HandleError(error);
    }
}

void TMainForm::CloseQuietly(int exitCode) {
    quietClose_ = true;
    timer1_.stop();
    close();
    QCoreApplication::exit(exitCode);
}

// --- start-up and loading ----------------------------------------------------------------------

void TMainForm::Initialize(const QStringList& args) {
    if (!args.isEmpty()) {
        LoadPuzzle(args.first());
    } else {
        const QString chosen = OpenPuzzleDialog();
        if (chosen.isEmpty()) throw TExitRequest{0};
        LoadPuzzle(chosen);
    }
    GoToFirstCell();
    DrawGrid();
    RepaintGrid();
}

QString TMainForm::OpenPuzzleDialog() {
    const QString chosen =
        dialogs_->OpenPuzzle(isVisible() ? this : nullptr, dialogFolder_, lastChosen_);
    if (!chosen.isEmpty()) lastChosen_ = chosen;
    return chosen;
}

void TMainForm::LoadPuzzle(const QString& path) {
    dialogFolder_ = FolderOf(path);
    if (!QFileInfo::exists(path)) {
        dialogs_->Message(isVisible() ? this : nullptr,
                          QStringLiteral("File doesn't \r\n") + path + QStringLiteral("\r\n exist!"));
        throw TExitRequest{0};
    }

    // Everything is read into a new puzzle first: a file that can't be used leaves the open
    // puzzle, its file name and its progress file name untouched, so a later Exit can't write
    // one puzzle's letters over another's progress.
    TPuzzle next;
    ReadPuzzleFile(path, next);
    next.puzzlePath = path;
    next.progressPath = ProgressPathFor(path);
    std::optional<TError> progressError;
    try {
        RestoreProgress(next);
    } catch (const TError& error) {
        // A damaged progress file still leaves the letters read before the damage; the puzzle
        // opens with them and the player is told.
        progressError = error;
    }
    next.cursor.column = p_.cursor.column;
    next.cursor.row = p_.cursor.row;
    next.markEntries = p_.markEntries;
    next.direction = TDirection::Across;
    next.solved = false;
    next.blinkTick = 0;
    p_ = std::move(next);
    // Ticks meant for the previous puzzle would overwrite this one's letters.
    timer1_.stop();

    const int height = p_.rows * kCell + 2;
    const int width = p_.columns * kCell + 2;
    resize(width, height);
    paintBox_->setGeometry(0, 0, width, height - 1);
    bmp_ = QImage();  // never two grid bitmaps at once
    bmp_ = TGridRenderer::NewBitmap(paintBox_->size());

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        move((work.width() - width) / 2, (work.height() - height) / 2);
    }
    dialogFolder_ = FolderOf(path);
    GoToFirstCell();
    UpdateActions();
    if (progressError) throw *progressError;
}

void TMainForm::GoToFirstCell() {
    for (int row = 0; row < p_.rows; ++row)
        for (int column = 0; column < p_.columns; ++column)
            if (p_.IsLetterCell(column, row)) {
                SelectCell(column, row);
                return;
            }
}

void TMainForm::SelectCell(int column, int row) {
    if (column < 0 || column > p_.columns - 1 || row < 0 || row > p_.rows - 1) return;
    if (column != p_.cursor.column || row != p_.cursor.row) {
        p_.cursor.column = static_cast<uint8_t>(column);
        p_.cursor.row = static_cast<uint8_t>(row);
        DrawGrid();
        RepaintGrid();
    }
    DrawCluePanel();
    UpdateActions();
}

void TMainForm::DrawGrid() {
    if (bmp_.isNull() || !p_.IsInside(p_.cursor.column, p_.cursor.row)) return;
    // Only the cells that changed are painted again, with the pixels a full pass would give.
    gridDirty_ += renderer_.Redraw(bmp_, p_, width(), height());
}

void TMainForm::RepaintGrid() {
    paintBox_->update(gridDirty_);
    gridDirty_ = QRegion();
}

void TMainForm::DrawCluePanel() {
    const int newHeight = panel_.Update(p_, width());
    if (newHeight != height()) {
        resize(width(), newHeight);
        update(0, p_.rows * kCell + 1, width(), height());
    } else {
        // The panel keeps its layout from one cell to the next; only its texts change.
        update(panel_.Changed());
    }
}

// --- window events -----------------------------------------------------------------------------

void TMainForm::paintEvent(QPaintEvent*) {
    // The clue panel is kept in an image and redrawn on every cursor change, so a repaint of
    // the window only needs to copy it back.
    QPainter painter(this);
    painter.drawImage(0, p_.rows * kCell + 1, panel_.Image());
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->virtualGeometry();
        int left = desk.width() / 2 + desk.left() - width() / 2;
        int top = desk.height() / 2 + desk.top() - height() / 2;
        move(std::max(left, desk.left()), std::max(top, desk.top()));
    }
    activateWindow();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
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
    // Keys are read by position, so any desktop layout types what a US keyboard gives. Events
    // without a key code (synthesised ones) and shortcuts with Ctrl or Alt keep their own text.
    char16_t ch = 0;
    const bool chord = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!chord && event->nativeScanCode() != 0)
        ch = UsLayoutChar(event->nativeScanCode(), event->modifiers() & Qt::ShiftModifier);
    if (ch == 0) {
        const QString text = event->text();
        if (text.isEmpty()) {
            QWidget::keyPressEvent(event);
            return;
        }
        ch = text.at(0).unicode();
    }
    Guard([this, ch] { FormKeyPress(ch); });
    UpdateActions();
}

void TMainForm::FormKeyPress(char16_t ch) {
    const TTypeResult result = TypeChar(p_, ch);
    switch (result.outcome) {
        case TTypeOutcome::Ignored:
            return;
        case TTypeOutcome::Rejected:
            break;
        case TTypeOutcome::Advanced:
            SelectCell(result.column, result.row);
            if (SoundsOn()) PlayCue(TCue::Entered, TPlayMode::Async);
            break;
        case TTypeOutcome::EndOfLine:
            DrawGrid();
            RepaintGrid();
            SelectCell(p_.cursor.column, p_.cursor.row);
            if (SoundsOn()) PlayCue(TCue::EndOfLine, TPlayMode::Async);
            break;
    }
    CheckCompletion();
}

void TMainForm::PaintBox1MouseDown(Qt::MouseButton, int x, int y) {
    Guard([&] { SelectCell(CellAtPixel(x), CellAtPixel(y)); });
}

void TMainForm::contextMenuEvent(QContextMenuEvent* event) {
    UpdateActions();
    popupMenu_->exec(event->globalPos());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Exit, Alt+F4 and a close request from the window manager or a taskbar all keep the
    // player's letters; only the program's own closes (declining another puzzle, a missing
    // file) leave the progress file alone.
    if (!quietClose_ && p_.rows > 0) {
        std::optional<TError> saveError;
        try {
            SaveProgress(p_);
        } catch (const TError& error) {
            saveError = error;
        }
        if (saveError) {
            hide();
            dialogs_->Error(nullptr, WithFullStop(saveError->message()));
        }
    }
    timer1_.stop();
    event->accept();
}

// --- completion --------------------------------------------------------------------------------

void TMainForm::CheckCompletion() {
    if (!p_.IsSolved()) return;
    p_.solved = true;
    timer1_.start();
    if (SoundsOn()) {
        PlayCue(TCue::SolvedFirst, TPlayMode::Sync);
        PlayCue(TCue::SolvedSecond, TPlayMode::AsyncNoInterrupt);
    }
    DeleteProgress(p_);
}

void TMainForm::Timer1Timer() {
    if (p_.blinkTick == 20) {
        timer1_.stop();
        if (dialogs_->ConfirmTryAnother(this)) {
            const QString chosen = OpenPuzzleDialog();
            if (!chosen.isEmpty()) {
                LoadPuzzle(chosen);
                DrawGrid();
                RepaintGrid();
                return;
            }
        }
        CloseQuietly(0);
        return;
    }
    const bool showSolution = p_.blinkTick % 2 != 0;
    for (int row = 0; row < p_.rows; ++row)
        for (int column = 0; column < p_.columns; ++column)
            if (p_.IsLetterCell(column, row))
                p_.entries[row][column] = showSolution ? p_.solution[row][column] : kSpace;
    DrawGrid();
    RepaintGrid();
    ++p_.blinkTick;
}

// --- commands ----------------------------------------------------------------------------------

void TMainForm::SetDirection(bool horizontal) {
    p_.direction = horizontal ? TDirection::Across : TDirection::Down;
    SelectCell(p_.cursor.column, p_.cursor.row);
    PlayCue(TCue::EndOfLine, TPlayMode::Async);
}

void TMainForm::ChangeShowExecute() {
    p_.markEntries = !p_.markEntries;
    SelectCell(p_.cursor.column, p_.cursor.row);
    DrawGrid();
    RepaintGrid();
}

void TMainForm::CheatOneExecute() {
    if (!p_.IsInside(p_.cursor.column, p_.cursor.row)) return;
    p_.entries[p_.cursor.row][p_.cursor.column] = p_.solution[p_.cursor.row][p_.cursor.column];
    if (SoundsOn()) PlayCue(TCue::EndOfLine, TPlayMode::Sync);
    DrawGrid();
    RepaintGrid();
    SelectCell(p_.cursor.column, p_.cursor.row);
}

void TMainForm::FillExecute() {
    p_.entries = p_.solution;
    DrawGrid();
    RepaintGrid();
}

void TMainForm::ClearAllExecute() {
    for (int row = 0; row < p_.rows; ++row)
        for (int column = 0; column < p_.columns; ++column)
            if (p_.IsLetterCell(column, row)) p_.entries[row][column] = kSpace;
    DrawGrid();
    RepaintGrid();
}

void TMainForm::TryAnotherExecute() {
    const QString chosen = OpenPuzzleDialog();
    if (chosen.isEmpty()) return;
    LoadPuzzle(chosen);
    GoToFirstCell();
    DrawGrid();
    RepaintGrid();
}

}  // namespace plenwick
