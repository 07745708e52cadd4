/*
 * Drives the main window of a crossword program through scripted dialogs and a recording sound
 * sink, and checks what a player would see, hear and find on disk. Each test writes puzzle files
 * into a temporary folder, opens one in a form, feeds it keys, clicks and menu actions, then reads
 * back the entries, cursor, grid image, recorded dialogs and cues, and the progress file beside
 * the puzzle. Dialog answers must be scripted before a puzzle is opened, because opening builds a
 * form with empty scripts when there is none. Later sections cover autosave and failed saves, undo
 * and redo, puzzles handed over by another launch, and the layout of grid and clue panel.
 */
#include "app/mainform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstring>

#include "fake_dialogs.h"
#include "fake_sound.h"
#include "small_puzzle.h"
#include "storage/files.h"
#include "storage/progress.h"
#include "xdg_sandbox.h"

using namespace plenwick;

namespace {

// Serbian: 2 rows x 3 columns of Cyrillic letters.
const char* kCyrillic = R"({mx:2, my:3, pattern:"\u0409\u040A\u0417\u040F\u0410\u0411", cs:1,
  title:"Mala", DotV:[], DotH:[], words:[{h:true,x:0,y:0,length:3,txt:"prva"}]})";

// Shared state of the tests. The form is declared after the folder and the two logs, so it is
// destroyed before them; the fakes inside it were given pointers to those logs. A test that needs
// several forms resets this one and opens again, while the folder and its files stay, so letters
// saved by one form are there for the next.
struct TFormFixture : public ::testing::Test {
    QTemporaryDir dir;
    TRecordingSound::TLog played;
    TScriptedDialogs::TLog log;
    std::unique_ptr<TMainForm> form;
    // Points into the current form's options, so it is good only until that form is reset; Make
    // sets it anew for the next one.
    TScriptedDialogs* dialogs = nullptr;  // owned by the form

    QString Write(const QString& name, const QByteArray& content) {
        return WriteTestFile(dir, name, content);
    }

    // Builds a fresh form around new fakes. The files answer the open dialog and the confirms
    // answer the "Try another?" question, in order; with no file left the dialog counts as
    // cancelled.
    void Make(std::deque<QString> files = {}, std::deque<bool> confirms = {}) {
        TMainFormOptions options;
        options.sound = std::make_unique<TRecordingSound>(&played);
        auto scripted =
            std::make_unique<TScriptedDialogs>(std::move(files), std::move(confirms), &log);
        dialogs = scripted.get();
        options.dialogs = std::move(scripted);
        form = std::make_unique<TMainForm>(std::move(options));
    }

    // Keeps a form that already exists, so a test can call Make with scripted answers first and
    // Open afterwards. It also means that reopening a puzzle in a new window takes a reset of the
    // form before this call.
    void Open(const QString& path) {
        if (!form) Make();
        form->Initialize({path});
        form->show();
    }

    TPuzzle& P() { return form->Puzzle(); }
    QAction* Action(TCommand command) { return form->Action(command); }

    // A key as the display server delivers it: a key code (evdev + 8) and the text the
    // desktop's layout made of it.
    void Key(quint32 keyCode, const QString& text = QStringLiteral("?"),
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, 0, mods, keyCode, 0, 0, text);
        QCoreApplication::sendEvent(form.get(), &event);
    }
    // Sends one key press per character with key code 0, so that the text alone decides what is
    // typed. The event goes straight to the form and skips Qt's shortcut handling, which is why
    // shortcut tests use QTest instead. A "\b" typed this way changes no letter but still runs the
    // completion check.
    void Type(const QString& text) {
        for (QChar c : text) {
            QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, QString(c));
            QCoreApplication::sendEvent(form.get(), &event);
        }
    }
    // An empty cell and a block cell both read as a space here, so the solved first row of the
    // small puzzle is "ABC " with a block at the end.
    QString Row(int row) {
        QString s;
        for (int c = 0; c < P().columns; ++c) s += QChar(P().entries[row][c]);
        return s;
    }
};

}  // namespace

// A grid of 5 rows and 7 columns with 20 pixels a cell gives 7 * 20 + 2 = 142 in width and 5 * 20
// + 1 = 101 in height. The pattern therefore needs exactly 35 letters.
TEST_F(TFormFixture, WindowIsSizedToTheGridAndCentredOnTheWorkArea) {
    QByteArray json = R"({mx:5,my:7,pattern:")" + QByteArray(35, 'A') +
                      R"(",cs:0,title:"t",DotV:[],DotH:[],words:[]})";
    Make();
    form->LoadPuzzle(Write("five.qxv", json));
    // The grid area and its bitmap are fixed by the grid; the window's height then follows
    // the clue panel below it.
    EXPECT_EQ(form->width(), 142);
    EXPECT_EQ(form->GridView()->geometry(), QRect(0, 0, 142, 101));
    EXPECT_EQ(form->GridImage().size(), QSize(142, 101));
    // A lower bound of 120 rather than an exact height, because the clue panel decides the rest.
    // The centring below reads the real height back for the same reason.
    EXPECT_GE(form->height(), 102 + 20 - 2);
    // Centred with the clue panel counted in.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form->x(), work.x() + (work.width() - 142) / 2);
    EXPECT_EQ(form->y(), work.y() + (work.height() - form->height()) / 2);
}

TEST_F(TFormFixture, DraggingBelowTheGridMovesTheWindowAndEachLoadCentresItAgain) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    Open(path);
    const QPoint centred = form->pos();
    // In the form's own coordinates, five pixels under the grid view. Presses on the grid go to
    // the view itself further down, since the two areas react differently to a drag.
    const QPoint panel(30, form->GridView()->height() + 5);  // in the clue panel
    QTest::mousePress(form.get(), Qt::LeftButton, {}, panel);
    QTest::mouseMove(form.get(), panel + QPoint(40, 25));
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, panel + QPoint(40, 25));
    EXPECT_EQ(form->pos(), centred + QPoint(40, 25));

    // On the grid a press moves the cursor, and a drag there moves no window.
    const QPoint cell(2 * 20 + 11, 1 * 20 + 11);
    const QPoint moved = form->pos();
    QTest::mousePress(form->GridView(), Qt::LeftButton, {}, cell);
    QTest::mouseMove(form->GridView(), cell + QPoint(30, 0));
    QTest::mouseRelease(form->GridView(), Qt::LeftButton, {}, cell + QPoint(30, 0));
    EXPECT_EQ(form->pos(), moved);
    EXPECT_EQ(P().cursor.column, 2);
    EXPECT_EQ(P().cursor.row, 1);

    // Loading the same file again is enough to bring the dragged window back to its centred place.
    form->LoadPuzzle(path);
    EXPECT_EQ(form->pos(), centred);
}

// The pattern fills two rows of three: three blocks, then "xAB". The first letter cell is index 3,
// which is column 0 of row 1.
TEST_F(TFormFixture, CursorStartsOnTheFirstLetterCell) {
    Open(Write("blocks.qxv", R"({mx:2,my:3,pattern:"   xAB",cs:0,title:"t",DotV:[],DotH:[],
                                 words:[]})"));
    EXPECT_EQ(P().cursor.column, 0);
    EXPECT_EQ(P().cursor.row, 1);
    EXPECT_TRUE(P().TypingAcross());
}

TEST_F(TFormFixture, LoadingANarrowerPuzzleMovesTheCursorInsideIt) {
    Open(Write("wide.qxv", R"({mx:1,my:9,pattern:"ABCDEFGHI",cs:0,title:"t",DotV:[],DotH:[],
                               words:[]})"));
    // Column 8 exists in the nine-column puzzle but not in the four-column one loaded next, so a
    // cursor carried over would index past the end of a row. The explicit redraw afterwards
    // exercises drawing with the new cursor.
    form->SelectCell(8, 0);
    ASSERT_EQ(P().cursor.column, 8);
    form->LoadPuzzle(Write("narrow.qxv", kSmallPuzzle));
    form->DrawGrid();
    EXPECT_EQ(P().cursor.column, 0);
    EXPECT_EQ(P().cursor.row, 0);
    EXPECT_EQ(P().columns, 4);
}

// The broken file ends in the middle of its JSON, so the load fails after a file was chosen.
// Puzzle, progress path and typed letters must all still belong to the first puzzle, or the save
// on exit would write its letters under the other puzzle's name.
TEST_F(TFormFixture, FailedLoadLeavesTheOpenPuzzleAndItsFilesAlone) {
    const QString good = Write("good.qxv", kSmallPuzzle);
    const QString broken = Write("broken.qxv", "{mx:3, my:");
    Make({broken});
    Open(good);
    Type("XY");
    Action(TCommand::OpenAnother)->trigger();
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors[0].contains("broken.qxv")) << log.errors[0].toStdString();
    EXPECT_EQ(P().puzzlePath, good);
    EXPECT_EQ(P().progressPath, ProgressPathFor(good));
    EXPECT_EQ(Row(0), "XY  ");

    form->close();  // Exit: the letters go to the open puzzle's progress file only
    EXPECT_TRUE(QFile::exists(ProgressPathFor(good)));
    EXPECT_FALSE(QFile::exists(ProgressPathFor(broken)));
}

// Runs each bad choice through "Try another", some from the menu during play and some from the
// question that follows the blinking. A missing file gets a plain message with fixed wording; the
// other failures get an error box that must name the file.
TEST_F(TFormFixture, PuzzleThatCannotBeOpenedLeavesTheOpenOnePlayingWithItsLettersSaved) {
    const QString good = Write("good.qxv", kSmallPuzzle);
    const QString missing = dir.filePath("gone.qxv");
    const QString broken = Write("broken.qxv", "{mx:3, my:");
    const QString rejected = Write("rejected.qxv", R"({mx:0,my:0,pattern:"",cs:0,title:"t",
                                                      DotV:[],DotH:[],words:[]})");
    QDir(dir.path()).mkdir("folder.qxv");
    const QString folder = dir.filePath("folder.qxv");
    struct Case {
        const char* name;
        QString chosen;
        bool afterSolving;  // chosen after the blinking's "Try another?"
        QString message;    // a plain box; else an error box naming the file
    } cases[] = {
        {"missing", missing, false, "File doesn't \r\n" + missing + "\r\n exist!"},
        {"missing, after solving", missing, true, "File doesn't \r\n" + missing + "\r\n exist!"},
        {"broken", broken, false, {}},
        {"broken, after solving", broken, true, {}},
        {"not a puzzle", rejected, false, {}},
        {"a folder", folder, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case saves "XY" beside the puzzle, and opening it again would load those
        // letters.
        QFile::remove(ProgressPathFor(good));
        log = {};
        form.reset();
        // The single confirm is consumed only in the cases that go through the blinking; the
        // others never reach that question.
        Make({c.chosen}, {true});
        Open(good);
        Type("XY");
        QString expectedRow = "XY  ";
        if (c.afterSolving) {
            Action(TCommand::RevealAll)->trigger();
            // Revealing the letters does not finish the puzzle by itself. The backspace leaves
            // them as they are and triggers the check that does.
            Type("\b");
            ASSERT_TRUE(P().solved);
            // Through the timer, whose handler shows errors as every input's does.
            form->BlinkTimer().setInterval(1);
            ASSERT_TRUE(QTest::qWaitFor([&] { return log.confirms > 0; }, 10000));
            expectedRow = "ABC ";  // the last tick shows the solution
        } else {
            Action(TCommand::OpenAnother)->trigger();
            // Saved before the file dialog opened.
            QFile saved(ProgressPathFor(good));
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            // Two bytes a cell, low byte first, for the four cells of row 0. The explicit length
            // is needed because the literal holds zero bytes.
            EXPECT_EQ(saved.read(8), QByteArray("X\0Y\0 \0 \0", 8));
        }
        EXPECT_EQ(log.opens, 1);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(log.messages, QStringList{c.message});
            EXPECT_TRUE(log.errors.isEmpty());
        } else {
            ASSERT_EQ(log.errors.size(), 1);
            EXPECT_TRUE(log.errors[0].contains(QFileInfo(c.chosen).fileName()))
                << log.errors[0].toStdString();
        }
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(P().puzzlePath, good);
        EXPECT_EQ(Row(0), expectedRow);
        EXPECT_EQ(P().solved, c.afterSolving);
        // A solved puzzle's letters never come back.
        EXPECT_EQ(QFile::exists(ProgressPathFor(good)), !c.afterSolving);
    }
}

TEST_F(TFormFixture, KeysAreReadByPositionInACyrillicPuzzle) {
    Open(Write("sr.qxv", kCyrillic));
    struct Case {
        quint32 keyCode;  // Q, W, Y, X positions
        // Linux evdev codes plus 8: Q is 16, W is 17, Y is 21 and X is 45, which gives 24, 25, 29
        // and 53.
        char16_t expected;
    } cases[] = {{24, u'Љ'}, {25, u'Њ'}, {29, u'З'}, {53, u'Џ'}};
    for (const Case& c : cases) {
        form->SelectCell(0, 0);
        // The text is what a German layout would make of the key; the position decides.
        Key(c.keyCode, QStringLiteral("z"));
        EXPECT_EQ(P().entries[0][0], c.expected) << c.keyCode;
    }
}

TEST_F(TFormFixture, DigitEmptiesACyrillicCellAndIsIgnoredInALatinOne) {
    Open(Write("sr.qxv", kCyrillic));
    P().entries[0][0] = u'Љ';
    // Key code 10 is the digit 1 (evdev 2 plus 8). In the Cyrillic puzzle it blanks the cell and
    // moves on like a letter; in the Latin one the same key leaves both letter and cursor alone.
    Key(10, "1");
    EXPECT_EQ(P().entries[0][0], kSpace);
    EXPECT_EQ(P().cursor.column, 1);

    form->LoadPuzzle(Write("la.qxv", kSmallPuzzle));
    P().entries[0][0] = u'Q';
    Key(10, "1");
    EXPECT_EQ(P().entries[0][0], u'Q');
    EXPECT_EQ(P().cursor.column, 0);
}

TEST_F(TFormFixture, LastColumnKeepsTheCursorAndPlaysTheEndCue) {
    Open(Write("la.qxv", kSmallPuzzle));
    form->SelectCell(3, 1);
    // Drops the cues recorded while opening and selecting, so the comparison below sees only the
    // one for the typed letter.
    played.clear();
    Type("Z");
    EXPECT_EQ(P().entries[1][3], u'Z');
    EXPECT_EQ(P().cursor.column, 3);
    EXPECT_EQ(played, (std::vector<TRecordingSound::TPlayed>{{TCue::EndOfLine, TPlayMode::Async}}));
}

// Row 0 is three letters and a block. "Q" fills column 2 and the cursor steps onto the block at
// column 3, where "R" changes nothing.
TEST_F(TFormFixture, BlockCellAfterAWordTakesTheCursorAndIgnoresTheNextLetter) {
    Open(Write("la.qxv", kSmallPuzzle));
    form->SelectCell(2, 0);
    Type("QR");
    EXPECT_EQ(P().entries[0][2], u'Q');
    EXPECT_EQ(P().cursor.column, 3);
    EXPECT_EQ(P().entries[0][3], kSpace);
    // The cursor on a block cell is drawn as a red square.
    EXPECT_EQ(form->GridImage().pixelColor(3 * 20 + 10, 10), QColor(Qt::red));
}

TEST_F(TFormFixture, BackspaceIsIgnoredButStillChecksCompletion) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    Open(path);
    Action(TCommand::RevealAll)->trigger();  // cheating alone does not finish the puzzle
    EXPECT_FALSE(P().solved);
    // A progress file of the right size, 12 cells of two bytes, put there so that its removal on
    // solving can be seen.
    Write("la.RES_CW", QByteArray(24, 'x'));
    Type("\b");
    EXPECT_TRUE(P().solved);
    EXPECT_TRUE(form->BlinkTimer().isActive());
    EXPECT_FALSE(QFile::exists(ProgressPathFor(path)));

    // Once solved the entries are locked: typing at another cell must leave the whole grid as it
    // was.
    const TCellGrid before = P().entries;
    form->SelectCell(0, 1);
    Type("ZZ");
    EXPECT_EQ(P().entries, before);
}

// The toggle silences the cues for letters, row ends, cheating and solving, but not the one for a
// change of direction, which is expected with sounds off. On solving, the first cue is played
// synchronously and the second one follows without interrupting.
TEST_F(TFormFixture, SoundCuesFollowTheSoundsToggle) {
    using P2 = TRecordingSound::TPlayed;
    struct Case {
        const char* name;
        bool soundsOn;
        std::function<void(TFormFixture&)> act;
        std::vector<P2> expected;
    } cases[] = {
        {"letter entered",
         true,
         [](TFormFixture& f) { f.Type("A"); },
         {{TCue::Entered, TPlayMode::Async}}},
        {"letter entered, sounds off", false, [](TFormFixture& f) { f.Type("A"); }, {}},
        {"end of row",
         true,
         [](TFormFixture& f) {
             f.form->SelectCell(3, 1);
             f.Type("A");
         },
         {{TCue::EndOfLine, TPlayMode::Async}}},
        {"end of row, sounds off",
         false,
         [](TFormFixture& f) {
             f.form->SelectCell(3, 1);
             f.Type("A");
         },
         {}},
        {"direction, sounds off",
         false,
         [](TFormFixture& f) { f.Action(TCommand::TypeDown)->trigger(); },
         {{TCue::EndOfLine, TPlayMode::Async}}},
        {"cheat one",
         true,
         [](TFormFixture& f) { f.Action(TCommand::RevealCell)->trigger(); },
         {{TCue::EndOfLine, TPlayMode::Sync}}},
        {"cheat one, sounds off",
         false,
         [](TFormFixture& f) { f.Action(TCommand::RevealCell)->trigger(); },
         {}},
        {"solved",
         true,
         [](TFormFixture& f) {
             f.Action(TCommand::RevealAll)->trigger();
             f.Type("\b");
         },
         {{TCue::SolvedFirst, TPlayMode::Sync}, {TCue::SolvedSecond, TPlayMode::AsyncNoInterrupt}}},
        {"solved, sounds off",
         false,
         [](TFormFixture& f) {
             f.Action(TCommand::RevealAll)->trigger();
             f.Type("\b");
         },
         {}},
    };
    const QString path = Write("la.qxv", kSmallPuzzle);
    for (const Case& c : cases) {
        form.reset();
        played.clear();
        Open(path);
        QAction* sounds = Action(TCommand::Sounds);
        // Trigger flips the state, so it is used only when the state differs from the one the case
        // wants. The log is then cleared again to leave out cues from loading and from the toggle.
        if (sounds->isChecked() != c.soundsOn) sounds->trigger();
        played.clear();
        c.act(*this);
        EXPECT_EQ(played, c.expected) << c.name;
    }
}

TEST_F(TFormFixture, BlinkingAlternatesThenOffersAnotherPuzzle) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    Make({}, {false});
    Open(path);
    Action(TCommand::RevealAll)->trigger();
    Type("\b");
    ASSERT_TRUE(P().solved);
    // The ticks are called directly, with no waiting on the timer. Even ticks blank the letters
    // and odd ones show them, so tick 0 shows a space, tick 1 an "A", and tick 19 leaves the
    // solution on screen. The block in column 3 stays a space throughout.
    for (int tick = 0; tick < 20; ++tick) {
        form->OnBlinkTick();
        const char16_t expected = tick % 2 ? u'A' : kSpace;
        EXPECT_EQ(P().entries[0][0], expected) << tick;
        EXPECT_EQ(P().entries[0][3], u' ');
        EXPECT_EQ(log.confirms, 0);
    }
    EXPECT_TRUE(form->isVisible());
    form->OnBlinkTick();  // the 21st tick asks; Cancel ends the program without saving
    EXPECT_EQ(log.confirms, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(QFile::exists(ProgressPathFor(path)));
}

TEST_F(TFormFixture, OkThenCancelledDialogEndsTheProgramToo) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    // The question is answered with OK but no file is scripted, so the open dialog that follows is
    // cancelled.
    Make({}, {true});
    Open(path);
    // Sets the state reached after twenty ticks directly, so that the next tick is the one that
    // asks.
    P().solved = true;
    P().blinkTick = 20;
    form->OnBlinkTick();
    EXPECT_EQ(log.opens, 1);
    EXPECT_FALSE(form->isVisible());
}

// The animation rewrites the entries of the first puzzle and a solved puzzle loses its progress
// file. Neither may carry over to a puzzle opened from the menu in the middle of the blinking.
TEST_F(TFormFixture, PuzzleOpenedDuringTheBlinkingKeepsItsLettersAndProgress) {
    const QString first = Write("la.qxv", kSmallPuzzle);
    const QString second = Write("sr.qxv", kCyrillic);
    // The second puzzle is fully solved in its progress file, as the animation's letters
    // would be.
    QByteArray progress;
    for (char16_t c : std::u16string(u"ЉЊЗЏАБ"))
        progress.append(char(c & 0xFF)).append(char(c >> 8));
    Write("sr.RES_CW", progress);
    Make({second});
    Open(first);
    Action(TCommand::RevealAll)->trigger();
    Type("\b");
    form->OnBlinkTick();
    Action(TCommand::OpenAnother)->trigger();
    EXPECT_FALSE(form->BlinkTimer().isActive());
    // A progress file that already holds the full solution does not make the puzzle solved on
    // loading, so its letters and its file both stay.
    EXPECT_FALSE(P().solved);
    EXPECT_EQ(Row(0), QString::fromStdU16String(u"ЉЊЗ"));
    EXPECT_TRUE(QFile::exists(ProgressPathFor(second)));
}

// Checks the menu item by item, separators included, so an added, moved or renamed command has to
// be entered here too. Redo and the cursor moves have actions but no line in this menu.
TEST_F(TFormFixture, MenuListsTheCommandsInOrder) {
    Open(Write("la.qxv", kSmallPuzzle));
    struct Row {
        const char* caption;  // empty for a separator
        QKeySequence shortcut;
        bool checkable;
    } expected[] = {
        {"Try another", {}, false},
        {"", {}, false},
        {"Find crossword on Net", {}, false},
        {"Find Crossword on Net (Srpski)", {}, false},
        {"", {}, false},
        {"Clear all", {}, false},
        {"Cheat one field", QKeySequence(Qt::CTRL | Qt::Key_Return), false},
        {"Cheat the whole crossword", {}, false},
        {"", {}, false},
        {"Mark bad entries", {}, true},
        {"Sounds", {}, true},
        {"", {}, false},
        {"Right direction", QKeySequence(Qt::CTRL | Qt::Key_Right), true},
        {"Down direction", QKeySequence(Qt::CTRL | Qt::Key_Down), true},
        {"", {}, false},
        {"About this puzzle", {}, false},
        {"Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), false},
        {"Solving aids", {}, true},
        {"Cheat the word", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return), false},
        {"Print...", QKeySequence(Qt::CTRL | Qt::Key_P), false},
        {"Exit", QKeySequence(Qt::ALT | Qt::Key_F4), false},
    };
    // The list includes hidden actions as well, so "Cheat the word" counts here although it stays
    // invisible until the solving aids are switched on.
    const QList<QAction*> items = form->ContextMenu()->actions();
    ASSERT_EQ(items.size(), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const Row& row = expected[i];
        EXPECT_EQ(items[i]->isSeparator(), *row.caption == 0) << i;
        if (items[i]->isSeparator()) continue;
        EXPECT_EQ(items[i]->text(), row.caption) << i;
        EXPECT_EQ(items[i]->shortcut(), row.shortcut) << i;
        if (!row.shortcut.isEmpty()) {
            // Qt can leave shortcut text out of context menus depending on style and settings, so
            // each action with a shortcut has to ask for it.
            EXPECT_TRUE(items[i]->isShortcutVisibleInContextMenu()) << i;
        }
        EXPECT_EQ(items[i]->isCheckable(), row.checkable) << i;
    }
    // Start: typing right, sounds on, marking off, cursor on a letter cell.
    EXPECT_TRUE(Action(TCommand::Sounds)->isChecked());
    EXPECT_FALSE(Action(TCommand::MarkEntries)->isChecked());
    EXPECT_TRUE(Action(TCommand::TypeAcross)->isChecked());
    // The direction in force is checked and greyed; only the other one can be chosen.
    EXPECT_FALSE(Action(TCommand::TypeAcross)->isEnabled());
    EXPECT_TRUE(Action(TCommand::TypeDown)->isEnabled());
    EXPECT_TRUE(Action(TCommand::RevealCell)->isEnabled());
    form->SelectCell(3, 0);  // a block cell
    EXPECT_FALSE(Action(TCommand::RevealCell)->isEnabled());
    // Column 3 is the last one and row 0 the first, so of the three moves checked here only the
    // one down remains.
    EXPECT_FALSE(Action(TCommand::MoveRight)->isEnabled());
    EXPECT_FALSE(Action(TCommand::MoveUp)->isEnabled());
    EXPECT_TRUE(Action(TCommand::MoveDown)->isEnabled());
}

TEST_F(TFormFixture, ShortcutsOfDisabledActionsDoNothing) {
    Open(Write("la.qxv", kSmallPuzzle));
    // Qt matches shortcuts only for the active window; without the wait the key clicks could be
    // missed. QTest's key clicks go through shortcut handling, unlike the fixture's own key
    // helpers.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_Right, Qt::ControlModifier);  // already typing right
    // A real change of direction plays a cue even with sounds off, so silence shows that the
    // disabled action did not run.
    EXPECT_TRUE(played.empty());
    QTest::keyClick(form.get(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_FALSE(P().TypingAcross());
    QTest::keyClick(form.get(), Qt::Key_Left);  // column 0: disabled
    EXPECT_EQ(P().cursor.column, 0);
    QTest::keyClick(form.get(), Qt::Key_Right);
    EXPECT_EQ(P().cursor.column, 1);
    form->SelectCell(3, 0);
    QTest::keyClick(form.get(), Qt::Key_Return, Qt::ControlModifier);  // block cell: greyed
    EXPECT_EQ(P().entries[0][3], kSpace);
    form->SelectCell(1, 2);
    QTest::keyClick(form.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(P().entries[2][1], u'I');
    EXPECT_EQ(P().cursor.column, 1);
}

TEST_F(TFormFixture, CommandsChangeEntriesAsExpected) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    Make({});  // Try another is cancelled
    Open(path);
    form->SelectCell(1, 1);
    Action(TCommand::TypeDown)->trigger();
    Action(TCommand::RevealAll)->trigger();
    // Written straight into the entries, since typing on a block cell is ignored. "Clear all"
    // empties letter cells and passes over blocks, so row 0 ends as three spaces and this "Q".
    P().entries[0][3] = u'Q';  // a stray letter in a block cell stays
    Action(TCommand::ClearAll)->trigger();
    EXPECT_EQ(Row(0), "   Q");
    EXPECT_EQ(Row(2), "    ");
    EXPECT_EQ(P().cursor.column, 1);
    EXPECT_FALSE(P().TypingAcross());

    // With the direction still down, "Z" goes to row 1 and "Y" to row 2 of column 1, and the
    // cursor stops at the bottom row. Cancelling "Try another" must leave all of this in place.
    Type("ZY");
    Action(TCommand::OpenAnother)->trigger();
    EXPECT_EQ(P().puzzlePath, path);
    EXPECT_EQ(P().entries[1][1], u'Z');
    EXPECT_EQ(P().entries[2][1], u'Y');
    EXPECT_EQ(P().cursor.row, 2);

    // Marking on: the wrong letter in row 1 is drawn red.
    auto hasRed = [&](int col, int row) {
        for (int y = row * 20 + 3; y < row * 20 + 20; ++y)
            for (int x = col * 20 + 3; x < col * 20 + 20; ++x)
                if (form->GridImage().pixelColor(x, y) == QColor(Qt::red)) return true;
        return false;
    };
    EXPECT_FALSE(hasRed(1, 1));
    Action(TCommand::MarkEntries)->trigger();
    EXPECT_TRUE(P().markEntries);
    EXPECT_TRUE(hasRed(1, 1));
}

TEST_F(TFormFixture, ExitSavesWhatIsOnScreenAndReopeningRestoresIt) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    Open(path);
    Action(TCommand::Exit)->trigger();
    QFile saved(ProgressPathFor(path));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // An untouched grid is saved too: twelve cells, each a space in two bytes. The length must be
    // given because the literal contains a zero byte.
    EXPECT_EQ(saved.readAll(), QByteArray("\x20\x00", 2).repeated(12));
    saved.close();

    // Open reuses an existing form, so the old one has to go for the file to be read by a new
    // window.
    form.reset();
    Open(path);
    Type("AB");
    form->SelectCell(2, 2);
    Type("Q");
    const TCellGrid typed = P().entries;
    Action(TCommand::Exit)->trigger();
    form.reset();
    Open(path);
    EXPECT_EQ(P().entries, typed);
}

TEST_F(TFormFixture, ACloseFromOutsideSavesLikeExit) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    Open(path);
    Type("K");
    form->close();  // what a window manager's close request does
    EXPECT_TRUE(QFile::exists(ProgressPathFor(path)));
}

// Cells begin one pixel in: x = 20 still belongs to column 0 and x = 21 starts column 1. The last
// case presses right of column 3, where nothing is selected, so it expects the position left by
// the case before it and depends on the order of the table.
TEST_F(TFormFixture, MouseSelectsTheCellUnderThePointer) {
    Open(Write("la.qxv", kSmallPuzzle));
    struct Case {
        int x, y, col, row;
    } cases[] = {{0, 0, 0, 0},
                 {21, 1, 1, 0},
                 {20, 20, 0, 0},
                 {61, 41, 3, 2},
                 {81, 41, 3, 2}};  // x = my*20+1: the last pixel column selects nothing
    for (const Case& c : cases) {
        form->OnGridPressed(c.x, c.y);
        EXPECT_EQ(P().cursor.column, c.col) << c.x << "," << c.y;
        EXPECT_EQ(P().cursor.row, c.row) << c.x << "," << c.y;
    }
}

// --- keeping the letters as the player goes ----------------------------------------------------

namespace {

// Lets the pending autosave run, as the event loop would.
void RunAutosave(TMainForm& form) {
    QTimer& timer = form.AutosaveTimer();
    ASSERT_TRUE(timer.isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer.isActive(); }, 10000));
}

// A file that is missing or cannot be opened reads as empty, so comparing with an empty array also
// covers the case where nothing was saved.
QByteArray Saved(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The progress records of Latin letters, row after row.
QByteArray Records(const char* letters) {
    QByteArray bytes;
    for (const char* c = letters; *c; ++c) bytes.append(*c).append('\0');
    return bytes;
}

}  // namespace

TEST_F(TFormFixture, FirstChangeSchedulesOneSaveThatLaterChangesDoNotPostpone) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    Open(path);
    QTimer& timer = form->AutosaveTimer();
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_LE(timer.interval(), 2000);
    Type("A");
    ASSERT_TRUE(timer.isActive());
    const int first = timer.remainingTime();
    // No events are processed meanwhile, so the timer cannot fire in between. The pause is
    // longer than the timer's coarseness (5% either way), so a restart would show.
    QThread::msleep(400);
    Type("B");
    // With an interval of 2000 ms an undisturbed timer would show about 1600 left, below the limit
    // of about 1750; a restart by the second letter would bring it back near 2000 and fail. The
    // single save then holds both letters.
    EXPECT_LE(timer.remainingTime(), first - 250);
    EXPECT_FALSE(QFile::exists(ProgressPathFor(path)));
    RunAutosave(*form);
    EXPECT_EQ(Saved(ProgressPathFor(path)), Records("AB          "));
}

// Looks only at whether the timer is running after each action, so no save needs to happen. Each
// case gets a new form, whose timer is idle until something schedules it.
TEST_F(TFormFixture, EveryChangeToTheEntriesAndNothingElseSchedulesASave) {
    struct Case {
        const char* name;
        std::function<void(TFormFixture&)> act;
        bool schedules;
    } cases[] = {
        {"a letter", [](TFormFixture& f) { f.Type("A"); }, true},
        {"a space", [](TFormFixture& f) { f.Type(" "); }, true},
        {"a letter in the last column",
         [](TFormFixture& f) {
             f.form->SelectCell(3, 1);
             f.Type("A");
         },
         true},
        {"reveal one cell", [](TFormFixture& f) { f.Action(TCommand::RevealCell)->trigger(); },
         true},
        {"reveal all", [](TFormFixture& f) { f.Action(TCommand::RevealAll)->trigger(); }, true},
        {"clear all", [](TFormFixture& f) { f.Action(TCommand::ClearAll)->trigger(); }, true},
        {"a cursor move", [](TFormFixture& f) { f.form->SelectCell(1, 2); }, false},
        {"a letter on a block cell",
         [](TFormFixture& f) {
             f.form->SelectCell(3, 0);
             f.Type("A");
         },
         false},
        {"marking", [](TFormFixture& f) { f.Action(TCommand::MarkEntries)->trigger(); }, false},
        {"direction", [](TFormFixture& f) { f.Action(TCommand::TypeDown)->trigger(); }, false},
    };
    const QString path = Write("la.qxv", kSmallPuzzle);
    for (const Case& c : cases) {
        form.reset();
        Open(path);
        c.act(*this);
        EXPECT_EQ(form->AutosaveTimer().isActive(), c.schedules) << c.name;
    }
}

// Solving removes the progress file, and none of the ways on from there may bring it back, neither
// beside the puzzle nor at the fallback path. The blinking matters because it changes the entries
// without the player.
TEST_F(TFormFixture, SolvedPuzzleLeavesNoProgressFileBehind) {
    struct Case {
        const char* name;
        std::function<void(TFormFixture&)> after;
    } cases[] = {
        {"exit at once", [](TFormFixture& f) { f.Action(TCommand::Exit)->trigger(); }},
        {"exit during the blinking",
         [](TFormFixture& f) {
             for (int tick = 0; tick < 3; ++tick) f.form->OnBlinkTick();
             f.Action(TCommand::Exit)->trigger();
         }},
        {"a close from outside after the blinking",
         [](TFormFixture& f) {
             for (int tick = 0; tick < TGame::kBlinkTicks; ++tick) f.form->OnBlinkTick();
             f.form->close();
         }},
        {"the autosave",
         [](TFormFixture& f) {
             EXPECT_FALSE(f.form->AutosaveTimer().isActive());
             // Asks for a save directly, and the wait after it is far longer than the 1 ms timer
             // interval, so a save still pending would show up as a file.
             f.form->SaveLetters();
             QTest::qWait(20);
         }},
    };
    const QString path = Write("la.qxv", kSmallPuzzle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        Open(path);
        form->AutosaveTimer().setInterval(1);
        Type("A");
        // Saves at once, so that a file exists and its removal on solving can be checked.
        form->SaveLetters();
        ASSERT_TRUE(QFile::exists(ProgressPathFor(path)));
        // The last letter, typed: it schedules a save and solves the puzzle.
        P().entries = P().solution;
        P().entries[2][3] = kSpace;
        form->SelectCell(3, 2);
        Type("K");
        ASSERT_TRUE(P().solved);
        ASSERT_FALSE(QFile::exists(ProgressPathFor(path)));
        c.after(*this);
        EXPECT_FALSE(QFile::exists(ProgressPathFor(path)));
        EXPECT_FALSE(QFile::exists(FallbackProgressPathFor(path)));
    }
}

namespace {

// The open puzzle's progress can be written nowhere, even by root: a folder stands in the
// place of the file beside the puzzle, and a plain file in the place of the user's data folder,
// which holds the fallback folder.
struct TSaveFailureFixture : public TFormFixture {
    plenwick::testing::XdgSandbox xdg;

    // Needs an open puzzle, whose path decides what is blocked. The progress file goes first
    // because a folder cannot be made where a file stands. The plain file in place of the data
    // folder is written once and stays for later calls.
    void Block() {
        const QString beside = ProgressPathFor(P().puzzlePath);
        QFile::remove(beside);
        ASSERT_TRUE(QDir().mkpath(beside));
        if (!QFileInfo(xdg.data()).isFile()) plenwick::testing::XdgSandbox::Write(xdg.data(), "");
    }
    // Frees only the place beside the puzzle; the fallback stays blocked, so the next successful
    // save must land there. rmdir removes the folder only while it is empty.
    void Unblock() { ASSERT_TRUE(QDir().rmdir(ProgressPathFor(P().puzzlePath))); }
};

}  // namespace

// The failure for "A" is reported and the one for "B" is silent. After the folder is gone, the
// save for "C" writes all three letters, including those from the failed saves, and arms the
// report again.
TEST_F(TSaveFailureFixture, FailedAutosaveIsReportedOncePerPuzzleUntilASaveSucceeds) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    const QString other = Write("other.qxv", kSmallPuzzle);
    Open(path);
    form->AutosaveTimer().setInterval(1);
    Block();
    Type("A");
    RunAutosave(*form);
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors[0].contains("la.RES_CW")) << log.errors[0].toStdString();
    Type("B");
    RunAutosave(*form);
    EXPECT_EQ(log.errors.size(), 1);

    Unblock();
    Type("C");
    RunAutosave(*form);
    EXPECT_EQ(Saved(ProgressPathFor(path)), Records("ABC         "));
    EXPECT_EQ(log.errors.size(), 1);

    Block();  // a success ends the silence
    // After "ABC" the cursor is on the block at the end of row 0, where a letter would change
    // nothing and schedule no save.
    form->SelectCell(0, 1);
    Type("D");
    RunAutosave(*form);
    EXPECT_EQ(log.errors.size(), 2);
    Type("E");
    RunAutosave(*form);
    EXPECT_EQ(log.errors.size(), 2);

    // Loads directly instead of through "Try another", which would refuse to leave a puzzle whose
    // letters cannot be saved.
    form->LoadPuzzle(other);  // another puzzle: its first failure is reported
    form->AutosaveTimer().setInterval(1);
    Block();
    Type("F");
    RunAutosave(*form);
    ASSERT_EQ(log.errors.size(), 3);
    EXPECT_TRUE(log.errors[2].contains("other.RES_CW")) << log.errors[2].toStdString();
}

// A close that fails to save puts a question instead of an error box and repeats it until a save
// succeeds or the player gives up. For "RF" the first retry meets the folder again, the second
// follows its removal and succeeds, so two questions are asked and the letter is on disk.
TEST_F(TSaveFailureFixture, CloseThatCannotSaveAsksWithTheWindowOpen) {
    struct Case {
        const char* name;
        // One answer a question: F makes the folder writable, then retries; R retries; Q quits
        // without saving.
        const char* answers;
        bool saved;
    } cases[] = {
        {"made writable, then Retry", "F", true},
        {"Retry fails again, then made writable", "RF", true},
        {"Quit without saving", "Q", false},
        {"Retry, then Quit", "RQ", false},
    };
    const QString path = Write("la.qxv", kSmallPuzzle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left either a folder or a saved file at this path, and each
        // call removes only its own kind.
        QDir().rmdir(ProgressPathFor(path));
        QFile::remove(ProgressPathFor(path));
        log = {};
        form.reset();
        Open(path);
        Type("K");
        Block();
        size_t asked = 0;
        // Set after Open, because the form and its dialogs are new in each case. Returning true
        // means try again; the window must still be visible while the question is up.
        dialogs->retrySave = [&] {
            EXPECT_TRUE(form->isVisible());
            const char answer = c.answers[asked++];
            if (answer == 'F') Unblock();
            return answer != 'Q';
        };
        Action(TCommand::Exit)->trigger();
        // Each scripted answer was used, so the form neither stopped asking early nor asked once
        // more after a success.
        EXPECT_EQ(asked, std::strlen(c.answers));
        ASSERT_EQ(log.retryQuestions.size(), qsizetype(asked));
        EXPECT_TRUE(log.retryQuestions[0].contains("la.RES_CW"))
            << log.retryQuestions[0].toStdString();
        EXPECT_TRUE(log.errors.isEmpty());
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(Saved(ProgressPathFor(path)), c.saved ? Records("K           ") : QByteArray());
    }
}

TEST_F(TSaveFailureFixture, TryAnotherThatCannotSaveFirstStaysOnThePuzzle) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    Make({Write("other.qxv", kCyrillic)});
    Open(path);
    Type("XY");
    Block();
    Action(TCommand::OpenAnother)->trigger();
    // The save comes before the file dialog, so on failure the dialog never opens and the scripted
    // second puzzle stays unused.
    EXPECT_EQ(log.opens, 0);
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors[0].contains("la.RES_CW")) << log.errors[0].toStdString();
    EXPECT_EQ(P().puzzlePath, path);
    EXPECT_EQ(Row(0), "XY  ");
    EXPECT_TRUE(form->isVisible());
}

TEST_F(TFormFixture, PuzzleChosenWithADamagedProgressFileIsDrawnWithTheLettersItHolds) {
    const QString first = Write("la.qxv", kSmallPuzzle);
    const QString second = Write("lb.qxv", kSmallPuzzle);
    // Two whole records and half of a third. The loader keeps "Q" and "W", drops the loose "E" and
    // reports the damage, while the puzzle still opens.
    Write("lb.RES_CW", QByteArray("Q\0W\0E", 5));  // ends inside the third record
    Make({second});
    Open(first);
    // The cursor stays where it was, on the first letter cell of the same shape of grid, so the
    // move alone draws nothing.
    Action(TCommand::OpenAnother)->trigger();
    EXPECT_EQ(P().puzzlePath, second);
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_EQ(Row(0), "QW  ");
    // Counts dark pixels inside a cell, leaving out its border, as a sign that a letter is drawn
    // there whatever the font.
    auto darkPixels = [&](int column, int row) {
        int dark = 0;
        for (int y = row * 20 + 3; y < row * 20 + 19; ++y)
            for (int x = column * 20 + 3; x < column * 20 + 19; ++x)
                if (form->GridImage().pixelColor(x, y).lightness() < 96) ++dark;
        return dark;
    };
    EXPECT_GT(darkPixels(0, 0), 0);  // Q
    EXPECT_GT(darkPixels(1, 0), 0);  // W
    EXPECT_EQ(darkPixels(2, 0), 0);  // empty
}

// --- taking changes back -----------------------------------------------------------------------

namespace {

// The keys as X delivers them on a layout with Z and Y where a US keyboard has them: Qt's key
// from the label, and the control character as the text. The shortcuts see them first.
void CtrlKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers more = Qt::NoModifier) {
    // The control character a terminal would get: for Z, 0x5A - 0x41 + 1 = 26. If no shortcut took
    // the key, this text would reach the form's ordinary typing code.
    const QString text(QChar(char16_t(key - Qt::Key_A + 1)));
    QTest::sendKeyEvent(QTest::Click, window, key, text, Qt::ControlModifier | more);
}
void Undo(QWidget* window) {
    CtrlKey(window, Qt::Key_Z);
}
// Redo answers to two shortcuts, Ctrl+Shift+Z here and Ctrl+Y in the next helper.
void Redo(QWidget* window) {
    CtrlKey(window, Qt::Key_Z, Qt::ShiftModifier);
}
void RedoY(QWidget* window) {
    CtrlKey(window, Qt::Key_Y);
}

}  // namespace

// Builds three steps: "A", "B" and the revealed "J" at column 2 of row 2. Changing direction and
// moving the cursor in between are no steps of their own, but each step restores the cursor and
// direction that went with it.
TEST_F(TFormFixture, UndoAndRedoShortcutsWalkThroughTheChangesAndRedrawThem) {
    Open(Write("la.qxv", kSmallPuzzle));
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto darkPixels = [&](int column, int row) {
        int dark = 0;
        for (int y = row * 20 + 3; y < row * 20 + 19; ++y)
            for (int x = column * 20 + 3; x < column * 20 + 19; ++x)
                if (form->GridImage().pixelColor(x, y).lightness() < 96) ++dark;
        return dark;
    };
    Type("AB");
    Action(TCommand::TypeDown)->trigger();
    form->SelectCell(2, 2);
    Action(TCommand::RevealCell)->trigger();
    ASSERT_EQ(Row(0), "AB  ");
    ASSERT_EQ(Row(2), "  J ");

    Undo(form.get());
    EXPECT_EQ(Row(2), "    ");
    EXPECT_EQ(darkPixels(2, 2), 0);
    Undo(form.get());
    EXPECT_EQ(Row(0), "A   ");
    EXPECT_EQ(darkPixels(1, 0), 0);
    // Undoing "B" returns to the cell where it was typed and to typing across, although the
    // direction was switched to down afterwards. Redo puts the cursor after the letter again.
    EXPECT_EQ(P().cursor, (TCell{1, 0}));
    EXPECT_TRUE(P().TypingAcross());
    EXPECT_TRUE(Action(TCommand::TypeDown)->isEnabled());  // the actions follow the direction

    Redo(form.get());
    EXPECT_EQ(Row(0), "AB  ");
    EXPECT_GT(darkPixels(1, 0), 0);
    EXPECT_EQ(P().cursor, (TCell{2, 0}));
    RedoY(form.get());
    EXPECT_EQ(Row(2), "  J ");
    EXPECT_EQ(P().cursor, (TCell{2, 2}));
    EXPECT_FALSE(P().TypingAcross());
    EXPECT_FALSE(Action(TCommand::Redo)->isEnabled());

    // Typed after an undo, a letter goes where the undone one was and nothing is left to redo.
    Undo(form.get());
    Undo(form.get());
    Type("X");
    EXPECT_EQ(Row(0), "AX  ");
    EXPECT_FALSE(Action(TCommand::Redo)->isEnabled());
    RedoY(form.get());
    EXPECT_EQ(Row(0), "AX  ");
    EXPECT_EQ(Row(2), "    ");
}

TEST_F(TFormFixture, CtrlZAndCtrlYTypeNothingWithOrWithoutAChangeToUndo) {
    struct Case {
        const char* name;
        bool changeFirst;  // a letter typed first, at (0, 0)
        std::function<void(QWidget*)> key;
        QString row0;  // afterwards
    } cases[] = {
        {"Ctrl+Z, nothing to undo", false, Undo, "    "},
        {"Ctrl+Shift+Z, nothing to redo", false, Redo, "    "},
        {"Ctrl+Y, nothing to redo", false, RedoY, "    "},
        {"Ctrl+Z after a letter", true, Undo, "    "},
        {"Ctrl+Y after a letter", true, RedoY, "Q   "},
    };
    const QString path = Write("la.qxv", kSmallPuzzle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        Open(path);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        if (c.changeFirst) Type("Q");
        // Typing "Q" moved the cursor on. Back at the first cell, a letter wrongly typed by the
        // shortcut would show up in row 0 and move the cursor, both of which are checked.
        form->SelectCell(0, 0);
        c.key(form.get());
        EXPECT_EQ(Row(0), c.row0);
        EXPECT_EQ(P().cursor, (TCell{0, 0}));
    }
}

TEST_F(TFormFixture, UndoIsOfferedOnlyWhenThereIsAChangeToTakeBack) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    const QString other = Write("other.qxv", kSmallPuzzle);
    Make({other});
    Open(path);
    // The same action object is used throughout the test, since loading another puzzle keeps the
    // form.
    QAction* undo = Action(TCommand::Undo);
    EXPECT_FALSE(undo->isEnabled());
    Action(TCommand::ClearAll)->trigger();  // on an empty grid: no change
    EXPECT_FALSE(undo->isEnabled());
    Type("A");
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(Action(TCommand::Redo)->isEnabled());
    Action(TCommand::RevealAll)->trigger();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(Action(TCommand::Redo)->isEnabled());

    // Another puzzle starts with nothing to take back.
    Action(TCommand::OpenAnother)->trigger();
    ASSERT_EQ(P().puzzlePath, other);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(Action(TCommand::Redo)->isEnabled());

    // Nor does a solved one.
    Action(TCommand::RevealAll)->trigger();
    EXPECT_TRUE(undo->isEnabled());
    Type("\b");
    ASSERT_TRUE(P().solved);
    EXPECT_FALSE(undo->isEnabled());
    const TCellGrid shown = P().entries;
    // Tries both ways into undo, the action and the keys, while it is disabled. The blink tick
    // after them changes the entries, and that must not count as a change to take back.
    undo->trigger();
    Undo(form.get());
    EXPECT_EQ(P().entries, shown);
    form->OnBlinkTick();
    EXPECT_FALSE(undo->isEnabled());
}

TEST_F(TFormFixture, UndoIsAChangeThatIsSavedAndCheckedForCompletion) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    Open(path);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->AutosaveTimer().setInterval(1);
    Type("AB");
    RunAutosave(*form);
    ASSERT_EQ(Saved(ProgressPathFor(path)), Records("AB          "));

    Undo(form.get());
    RunAutosave(*form);
    EXPECT_EQ(Saved(ProgressPathFor(path)), Records("A           "));
    // Two changes fall between saves here and become two undo steps: the first undo returns to the
    // cleared grid, the second to the "A", and the redo clears it again. The file follows each of
    // them.
    Action(TCommand::ClearAll)->trigger();
    Action(TCommand::RevealAll)->trigger();
    RunAutosave(*form);
    Undo(form.get());
    RunAutosave(*form);
    EXPECT_EQ(Saved(ProgressPathFor(path)), Records("            "));
    Undo(form.get());
    RunAutosave(*form);
    EXPECT_EQ(Saved(ProgressPathFor(path)), Records("A           "));
    Redo(form.get());
    RunAutosave(*form);
    EXPECT_EQ(Saved(ProgressPathFor(path)), Records("            "));

    // Taking back a wrong last letter solves the puzzle, as typing the right one would.
    Action(TCommand::RevealAll)->trigger();
    form->SelectCell(3, 2);
    Type("X");
    ASSERT_FALSE(P().solved);
    played.clear();
    Undo(form.get());
    EXPECT_TRUE(P().solved);
    EXPECT_TRUE(form->BlinkTimer().isActive());
    EXPECT_EQ(played, (std::vector<TRecordingSound::TPlayed>{
                          {TCue::SolvedFirst, TPlayMode::Sync},
                          {TCue::SolvedSecond, TPlayMode::AsyncNoInterrupt}}));
    EXPECT_FALSE(form->AutosaveTimer().isActive());
    EXPECT_FALSE(QFile::exists(ProgressPathFor(path)));
}

// --- a puzzle handed over by a later launch -----------------------------------------------------

TEST_F(TFormFixture, HandedOverPuzzleOpensAfterTheOpenOnesLettersAreSaved) {
    const QString first = Write("first.qxv", kSmallPuzzle);
    // A name that is not UTF-8, kept as the system has it.
    const QString second = PathFromNative(NativePath(dir.path()) + "/Mala\xe9\xff.qxv");
    {
        // Created through the system call with the exact bytes of the name, which are not valid
        // UTF-8. The path conversion must give these bytes back for the form to find the file.
        const int fd = ::open(NativePath(second).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray json(kCyrillic);
        ASSERT_EQ(::write(fd, json.constData(), size_t(json.size())), ssize_t(json.size()));
        ::close(fd);
    }
    Open(first);
    Type("XY");
    form->OpenHandedOver(second);
    EXPECT_EQ(Saved(ProgressPathFor(first)).left(8), QByteArray("X\0Y\0 \0 \0", 8));
    EXPECT_EQ(P().puzzlePath, second);
    EXPECT_EQ(P().columns, 3);
    EXPECT_TRUE(log.messages.isEmpty());
    EXPECT_TRUE(log.errors.isEmpty());
}

// No file dialog is involved, but the outcome is that of a bad choice in one: a single box naming
// the file, and the open puzzle still takes letters.
TEST_F(TFormFixture, HandedOverPuzzleThatCannotBeOpenedLeavesTheOpenOnePlaying) {
    const QString good = Write("good.qxv", kSmallPuzzle);
    const QString missing = dir.filePath("gone.qxv");
    const QString broken = Write("broken.qxv", "{mx:3, my:");
    QDir(dir.path()).mkdir("folder.qxv");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so
    // the form must turn it down without hanging.
    ASSERT_EQ(::mkfifo(NativePath(dir.filePath("pipe.qxv")).constData(), 0600), 0);
    const struct {
        const char* what;
        QString path;
        bool message;  // a plain box; else an error box naming the file
    } cases[] = {
        {"missing", missing, true},
        {"broken", broken, false},
        {"a folder", dir.filePath("folder.qxv"), false},
        {"a named pipe", dir.filePath("pipe.qxv"), false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        form.reset();
        log = {};
        Open(good);
        Type("XY");
        form->OpenHandedOver(tc.path);
        EXPECT_EQ(log.messages.size() + log.errors.size(), 1);
        EXPECT_EQ(log.messages.size(), tc.message ? 1 : 0);
        for (const QString& text : log.messages + log.errors)
            EXPECT_TRUE(text.contains(QFileInfo(tc.path).fileName())) << text.toStdString();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(P().puzzlePath, good);
        EXPECT_EQ(Row(0), "XY  ");
        Type("Z");
        EXPECT_EQ(Row(0), "XYZ ") << "still playing";
    }
}

TEST_F(TFormFixture, HandOverOfTheOpenPuzzleOrOfNoneOnlyRaisesTheWindow) {
    const QString path = Write("la.qxv", kSmallPuzzle);
    Open(path);
    form->SelectCell(2, 1);
    // No path, the same path, and the same file spelled with an extra "/./", which has to be
    // recognised as the puzzle already open.
    for (const QString& handed : {QString(), path, dir.path() + "/./la.qxv"}) {
        form->OpenHandedOver(handed);
        EXPECT_EQ(P().cursor.column, 2) << handed.toStdString();
        EXPECT_EQ(P().cursor.row, 1) << handed.toStdString();
    }
    EXPECT_TRUE(log.messages.isEmpty());
}

// The hand-over arrives from inside the dialog's own call. The form must hold it back there,
// finish handling the player's choice, and open it later from the event loop, which is why the
// last check waits.
TEST_F(TFormFixture, HandOverDuringABoxWaitsUntilTheBoxCloses) {
    const QString first = Write("first.qxv", kSmallPuzzle);
    const QString second = Write("second.qxv", kCyrillic);
    Make({dir.filePath("missing.qxv")});
    Open(first);
    // The file dialog of "Try another" is open when the other launch arrives.
    dialogs->onOpenPuzzle = [&] {
        form->OpenHandedOver(second);
        EXPECT_EQ(P().puzzlePath, first) << "nothing changes under the dialog";
    };
    Action(TCommand::OpenAnother)->trigger();
    // The chosen file was missing; its box came and went. The handed-over puzzle follows.
    EXPECT_EQ(log.messages.size(), 1);
    EXPECT_EQ(P().puzzlePath, first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return P().puzzlePath == second; }, 5000));
}

TEST_F(TFormFixture, HandOverWhileTheFirstDialogIsOpenIsTheFirstPuzzle) {
    const QString second = Write("second.qxv", kCyrillic);
    Make();  // the player cancels the first dialog
    dialogs->onOpenPuzzle = [&] { form->OpenHandedOver(second); };
    // Called directly because Open always passes a path, while this case starts without one. The
    // cancelled dialog would leave nothing to open, but the puzzle that arrived meanwhile takes
    // its place, so the result is Opened.
    EXPECT_EQ(form->Initialize({}), TOpenResult::Opened);
    EXPECT_EQ(P().puzzlePath, second);
}

// The clue panel never takes the grid's place: with a clue of thousands of characters a small
// grid keeps its whole height, the window keeps inside the work area, and both clues show, the
// long one cut short with "…". On a cell with short clues the panel is as before.
TEST_F(TFormFixture, ALongClueLeavesTheGridWholeAndBothCluesShowing) {
    // 32 characters repeated 150 times make 4800, far more than a panel 62 pixels wide can show on
    // a screen.
    const QByteArray longClue = QByteArray("a long clue that goes on and on ").repeated(150);
    // In a word's entry x is the row and y the column, so "sea" runs along row 1. SelectCell takes
    // them the other way round, column first.
    Open(Write("long.qxv", R"({mx:3,my:3,pattern:"ABCDEFGHI",cs:0,title:"t",DotV:[],DotH:[],
        words:[{h:true,x:0,y:0,length:3,txt:")" +
                               longClue + R"("},
               {h:false,x:0,y:0,length:3,txt:"down"},
               {h:true,x:1,y:0,length:3,txt:"sea"}]})"));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    TCluePanelView& panel = *form->CluePanel();
    EXPECT_TRUE(form->GridView()->ShowsWholeGrid());
    EXPECT_EQ(form->GridView()->geometry(), QRect(0, 0, 62, 61));
    EXPECT_EQ(panel.geometry(), QRect(0, 61, 62, form->height() - 61));
    EXPECT_LE(form->height(), work.height());
    // Less than one text line is left unused, so the clue is cut no shorter than the work area
    // demands.
    EXPECT_GT(form->height(), work.height() - TCluePanel::LineHeight());
    EXPECT_EQ(panel.Shown().down, QStringList{"down"});
    ASSERT_GT(panel.Shown().across.size(), 3);
    EXPECT_TRUE(panel.Shown().across.last().endsWith(QChar(0x2026)));
    // The down clue's icon and text are on screen, in grey below the across lines.
    const QImage shown = form->grab().toImage();
    // The grid's 61 pixels, 2 above the text, the across lines, then a gap of 2: the top of the
    // down clue.
    const int downTop = 61 + 2 + int(panel.Shown().across.size()) * TCluePanel::LineHeight() + 2;
    int grey = 0;
    for (int x = 18; x < 60; ++x)
        for (int y = downTop; y < downTop + TCluePanel::LineHeight(); ++y)
            grey += shown.pixel(x, y) == TCluePanel::kGrey.rgb();
    EXPECT_GT(grey, 10);

    form->SelectCell(0, 1);  // "sea" and "down"
    EXPECT_EQ(panel.Shown().across, QStringList{"sea"});
    // One line for each clue and 7 pixels of spacing; the window shrinks back once the long clue
    // is no longer shown.
    EXPECT_EQ(form->height(), 61 + 2 * TCluePanel::LineHeight() + 7);
    EXPECT_EQ(form->GridView()->height(), 61);
}

// The grid's view and the clue panel are laid out by Qt without margins or spacing, and a
// widget added to the window's row goes to their right while the panel keeps the grid's width.
TEST_F(TFormFixture, AWidgetBesideTheGridLeavesTheGridAndPanelAsTheyAre) {
    Open(Write("la.qxv", kSmallPuzzle));
    auto* row = qobject_cast<QHBoxLayout*>(form->layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->spacing(), 0);
    EXPECT_EQ(row->contentsMargins(), QMargins());
    const QRect grid = form->GridView()->geometry();
    const QRect panel = form->CluePanel()->geometry();
    EXPECT_EQ(grid, QRect(0, 0, 82, 61));
    EXPECT_EQ(panel, QRect(0, 61, 82, form->height() - 61));

    auto* list = new QWidget(form.get());
    list->setFixedSize(120, 40);
    row->addWidget(list, 0, Qt::AlignTop);
    list->show();
    // Applies the new layout at once instead of waiting for the event loop, so the geometry can be
    // read on the next lines.
    row->activate();
    EXPECT_EQ(form->GridView()->geometry(), grid);
    EXPECT_EQ(form->CluePanel()->geometry(), panel);
    EXPECT_EQ(list->geometry(), QRect(82, 0, 120, 40));
    // The grid's 82 pixels plus 120 for the new widget. QRect's bottom is the last row inside it,
    // hence the 1 to get the height.
    EXPECT_EQ(form->size(), QSize(82 + 120, panel.bottom() + 1));
}

TEST_F(TFormFixture, SolvingAidsSwitchBringsCheatTheWordThatFillsTheWordAsOneStep) {
    Open(Write("la.qxv", kSmallPuzzle));
    EXPECT_FALSE(form->SolvingAidsOn());
    EXPECT_FALSE(Action(TCommand::CheatWord)->isVisible());
    // Tells a setting the player has made from one still at its default; it turns true with the
    // first use of the switch.
    EXPECT_FALSE(form->CurrentSettings().solvingAidsChosen);

    Action(TCommand::SolvingAids)->trigger();
    EXPECT_TRUE(form->SolvingAidsOn());
    EXPECT_TRUE(Action(TCommand::CheatWord)->isVisible());
    EXPECT_TRUE(form->CurrentSettings().solvingAids);
    EXPECT_TRUE(form->CurrentSettings().solvingAidsChosen);

    form->SelectCell(1, 1);
    Action(TCommand::TypeAcross)->trigger();
    Action(TCommand::CheatWord)->trigger();
    EXPECT_EQ(Row(1), "DEFG");
    EXPECT_EQ(Row(0), "    ");
    Action(TCommand::TypeDown)->trigger();
    form->SelectCell(0, 0);
    // The word down from the first cell is "ADH", and its "D" is already there from the across
    // word. Undoing this step removes "A" and "H" but keeps that "D", as it belongs to the earlier
    // step.
    Action(TCommand::CheatWord)->trigger();
    EXPECT_EQ(Row(0), "A   ");
    EXPECT_EQ(Row(2), "H   ");
    Action(TCommand::Undo)->trigger();
    EXPECT_EQ(Row(0), "    ");
    EXPECT_EQ(Row(1), "DEFG");
    Action(TCommand::Undo)->trigger();
    EXPECT_EQ(Row(1), "    ");

    // On a block cell no word runs, and there is nothing to cheat.
    form->SelectCell(3, 0);
    EXPECT_FALSE(Action(TCommand::CheatWord)->isEnabled());

    Action(TCommand::SolvingAids)->trigger();
    EXPECT_FALSE(Action(TCommand::CheatWord)->isVisible());
    EXPECT_FALSE(form->CurrentSettings().solvingAids);
}
