// The window's keys, presses and grid with the solving aids on, and the same things unchanged
// with them off.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "app/mainform.h"
#include "core/solvingaids.h"
#include "display/gridreference.h"
#include "display/gridstyle.h"
#include "fake_dialogs.h"
#include "fake_sound.h"
#include "paint_log.h"
#include "small_puzzle.h"

using namespace plenwick;

namespace {

// 3 x 3 with blocks at (1, 0), (1, 2): "A.B", "CDE", "F.G". Words: across CDE, down ACF, BEG.
const char* kBlocks = R"({mx:3, my:3, pattern:"A BCDEF G", cs:0, title:"Blocks",
  DotV:[], DotH:[],
  words:[{h:true,x:1,y:0,length:3,txt:"across"},
         {h:false,x:0,y:0,length:3,txt:"left down"},
         {h:false,x:0,y:2,length:3,txt:"right down"}]})";

class SolvingAids : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    TRecordingSound::TLog played;
    TScriptedDialogs::TLog log;
    std::unique_ptr<TMainForm> form;

    void Open(const char* json, bool aids = true) {
        const QString path = dir.filePath(QStringLiteral("p.qxv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
        f.close();
        TMainFormOptions options;
        options.sound = std::make_unique<TRecordingSound>(&played);
        options.dialogs =
            std::make_unique<TScriptedDialogs>(std::deque<QString>{}, std::deque<bool>{}, &log);
        form = std::make_unique<TMainForm>(std::move(options));
        ASSERT_EQ(form->Initialize({path}), TOpenResult::Opened);
        form->show();
        if (aids) form->Action(TCommand::SolvingAids)->trigger();
        QCoreApplication::processEvents();
        played.clear();
    }

    TPuzzle& P() { return form->Puzzle(); }
    void Press(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, mods, 0, 0, 0, text);
        QCoreApplication::sendEvent(form.get(), &event);
    }
    void Type(const QString& text) {
        for (QChar c : text) Press(0, QString(c));
    }
    void Backspace() { Press(Qt::Key_Backspace, QStringLiteral("\b")); }
    void Tab() { Press(Qt::Key_Tab, QStringLiteral("\t")); }
    void BackTab() { Press(Qt::Key_Backtab, QStringLiteral("\t"), Qt::ShiftModifier); }
    QString Entries() {
        QString s;
        for (int r = 0; r < P().rows; ++r) {
            if (r > 0) s += u'|';
            for (int c = 0; c < P().columns; ++c) s += QChar(P().entries[r][c]);
        }
        return s;
    }
    TCursorPlace Place() { return {P().cursor, P().direction}; }
    void PressOnCell(int column, int row) { form->OnGridPressed(column * 20 + 11, row * 20 + 11); }
    long Cues(TCue cue) {
        return std::count_if(played.begin(), played.end(),
                             [cue](const TRecordingSound::TPlayed& p) { return p.cue == cue; });
    }

    // What the QPainter reference draws for the puzzle as it stands, with the cells of the
    // cursor's word on the word's background when asked.
    QImage Reference(bool withWord) {
        std::vector<uint8_t> inWord(size_t(P().rows) * P().columns, 0);
        if (withWord)
            for (const TCell cell : WordCells(P(), WordOfCell(P(), P().cursor, P().direction)))
                inWord[size_t(cell.row) * P().columns + cell.column] = 1;
        const int columns = P().columns;
        const TCellBackground background = [&](int column, int row) {
            return inWord[size_t(row) * columns + column] ? gridcolour::kWordBackground.rgb()
                                                          : gridcolour::kWhite.rgb();
        };
        QImage reference(form->GridImage().size(), QImage::Format_RGB32);
        reference.fill(Qt::white);
        TCanvasState state;
        // With the clue lists beside it, the grid's outline ends at the grid, not the window.
        const int width = form->ClueLists() ? form->GridView()->width() : form->width();
        for (int pass = 0; pass < 2; ++pass)  // the second pass draws in the cursor's navy
            DrawGridReference(reference, P(), width, form->height(), state, background);
        return reference;
    }
};

constexpr TDirection kAcross = TDirection::Across;
constexpr TDirection kDown = TDirection::Down;

}  // namespace

namespace plenwick {
void PrintTo(const TCursorPlace& place, std::ostream* os) {
    *os << "(" << int(place.cell.column) << ", " << int(place.cell.row) << ")"
        << (place.direction == TDirection::Across ? " across" : " down");
}
}  // namespace plenwick

TEST_F(SolvingAids, TypingGoesThroughTheWordAndOnToTheNextInClueOrder) {
    Open(kSmallPuzzle);
    EXPECT_EQ(Place(), TCursorPlace({{0, 0}, kAcross}));
    Type(QStringLiteral("ab"));
    EXPECT_EQ(Place(), TCursorPlace({{2, 0}, kAcross}));
    // From the word's last cell to the next word, never onto the block after it.
    Type(QStringLiteral("c"));
    EXPECT_EQ(Place(), TCursorPlace({{0, 1}, kAcross}));
    // From the last across word to the first down one, onto its first empty cell.
    Type(QStringLiteral("defg"));
    EXPECT_EQ(Entries(), QStringLiteral("ABC |DEFG|    "));
    EXPECT_EQ(Place(), TCursorPlace({{0, 2}, kDown}));
    EXPECT_EQ(Cues(TCue::Entered), 7);

    // Filled cells are passed over: back to the second across word, the next empty is its G.
    form->SelectCell(0, 1);
    form->Action(TCommand::TypeAcross)->trigger();
    form->Action(TCommand::ClearAll)->trigger();
    Type(QStringLiteral("defg"));
    EXPECT_EQ(Place(), TCursorPlace({{0, 0}, kDown}));
    form->Action(TCommand::TypeAcross)->trigger();
    form->SelectCell(1, 1);
    Press(Qt::Key_Delete);
    Press(Qt::Key_Delete);  // nothing left to erase there
    form->SelectCell(0, 1);
    Type(QStringLiteral("x"));
    EXPECT_EQ(Place(), TCursorPlace({{1, 1}, kAcross}));
    EXPECT_EQ(Entries(), QStringLiteral("    |X FG|    "));
}

TEST_F(SolvingAids, BackspaceAndDeleteEraseWithTheCueAndUndoTakesThemBack) {
    Open(kSmallPuzzle);
    Type(QStringLiteral("abcde"));  // the cursor is on F
    played.clear();
    Backspace();  // F is empty: E goes, and the cursor with it
    EXPECT_EQ(Entries(), QStringLiteral("ABC |D   |    "));
    EXPECT_EQ(Place(), TCursorPlace({{1, 1}, kAcross}));
    Backspace();  // E's cell is empty now: back to the first cell, and D goes
    EXPECT_EQ(Entries(), QStringLiteral("ABC |    |    "));
    EXPECT_EQ(Place(), TCursorPlace({{0, 1}, kAcross}));
    Backspace();  // nothing before the word's first cell
    EXPECT_EQ(Entries(), QStringLiteral("ABC |    |    "));
    EXPECT_EQ(Place(), TCursorPlace({{0, 1}, kAcross}));
    form->SelectCell(1, 0);
    Press(Qt::Key_Delete);
    EXPECT_EQ(Entries(), QStringLiteral("A C |    |    "));
    EXPECT_EQ(Place(), TCursorPlace({{1, 0}, kAcross}));
    // One typed-letter cue for each change, none for the Backspace that changed nothing.
    EXPECT_EQ(Cues(TCue::Entered), 3);
    EXPECT_EQ(played.size(), 3u);

    for (const char* expected : {"ABC |    |    ", "ABC |D   |    ", "ABC |DE  |    "}) {
        form->Action(TCommand::Undo)->trigger();
        EXPECT_EQ(Entries(), QString::fromLatin1(expected));
    }
    EXPECT_EQ(Place(), TCursorPlace({{2, 1}, kAcross}));  // where the first Backspace found it

    // With the aids off, Backspace and Delete change nothing, as before.
    form->Action(TCommand::SolvingAids)->trigger();
    Backspace();
    Press(Qt::Key_Delete);
    EXPECT_EQ(Entries(), QStringLiteral("ABC |DE  |    "));
    EXPECT_EQ(Place(), TCursorPlace({{2, 1}, kAcross}));
}

TEST_F(SolvingAids, TabAndShiftTabGoRoundTheWordsInClueOrder) {
    Open(kSmallPuzzle);
    const TCursorPlace forward[] = {
        {{0, 1}, kAcross}, {{0, 0}, kDown}, {{0, 0}, kAcross}, {{0, 1}, kAcross}};
    for (const TCursorPlace& expected : forward) {
        Tab();
        EXPECT_EQ(Place(), expected);
    }
    BackTab();
    EXPECT_EQ(Place(), TCursorPlace({{0, 0}, kAcross}));
    BackTab();
    EXPECT_EQ(Place(), TCursorPlace({{0, 0}, kDown}));
    // Onto a word's first empty cell; the clue panel follows the direction.
    Type(QStringLiteral("a"));
    EXPECT_EQ(Place(), TCursorPlace({{0, 1}, kDown}));
    Tab();
    EXPECT_EQ(Place(), TCursorPlace({{1, 0}, kAcross}));
    EXPECT_EQ(Entries(), QStringLiteral("A   |    |    "));
    EXPECT_EQ(played.size(), 1u);  // the letter's cue; moving plays none

    // With the aids off, Tab is a rejected character: nothing moves.
    form->Action(TCommand::SolvingAids)->trigger();
    Tab();
    EXPECT_EQ(Place(), TCursorPlace({{1, 0}, kAcross}));
}

TEST_F(SolvingAids, ArrowsStepOverBlocksAndCtrlArrowsStillTurn) {
    struct Case {
        TCell from;
        TCommand arrow;
        TCell withAids, without;
    } cases[] = {
        {{0, 0}, TCommand::MoveRight, {2, 0}, {1, 0}}, {{2, 2}, TCommand::MoveLeft, {0, 2}, {1, 2}},
        {{1, 1}, TCommand::MoveDown, {1, 1}, {1, 2}},  // only a block below: stays
        {{1, 1}, TCommand::MoveUp, {1, 1}, {1, 0}},    {{0, 0}, TCommand::MoveDown, {0, 1}, {0, 1}},
    };
    const std::map<TCommand, Qt::Key> keys = {{TCommand::MoveLeft, Qt::Key_Left},
                                              {TCommand::MoveRight, Qt::Key_Right},
                                              {TCommand::MoveUp, Qt::Key_Up},
                                              {TCommand::MoveDown, Qt::Key_Down}};
    for (const bool aids : {true, false}) {
        Open(kBlocks, aids);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        for (const Case& c : cases) {
            form->SelectCell(c.from.column, c.from.row);
            QTest::keyClick(form.get(), keys.at(c.arrow));
            EXPECT_EQ(P().cursor, aids ? c.withAids : c.without)
                << (aids ? "aids on, " : "aids off, ") << int(c.arrow);
        }
        QTest::keyClick(form.get(), Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(P().direction, kDown);
    }
}

TEST_F(SolvingAids, APressOnTheCursorCellTurnsTheTypingDirection) {
    for (const bool aids : {true, false}) {
        Open(kSmallPuzzle, aids);
        PressOnCell(1, 1);
        EXPECT_EQ(Place(), TCursorPlace({{1, 1}, kAcross}));
        PressOnCell(1, 1);
        EXPECT_EQ(Place(), TCursorPlace({{1, 1}, aids ? kDown : kAcross}));
        PressOnCell(1, 1);
        EXPECT_EQ(Place(), TCursorPlace({{1, 1}, kAcross}));
    }
}

TEST_F(SolvingAids, TheCursorsWordStandsOutAndOnlyTheCellsThatChangedAreRepainted) {
    Open(kSmallPuzzle, false);
    form->SelectCell(1, 1);
    QCoreApplication::processEvents();
    const QImage plain = form->GridImage().copy();
    ASSERT_TRUE(plain == Reference(false));

    form->Action(TCommand::SolvingAids)->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->GridImage() == Reference(true));
    EXPECT_FALSE(form->GridImage() == plain);
    EXPECT_EQ(form->GridImage().pixel(0 * 20 + 5, 1 * 20 + 5), gridcolour::kWordBackground.rgb());
    EXPECT_EQ(form->GridImage().pixel(1 * 20 + 5, 1 * 20 + 5), gridcolour::kYellow.rgb());

    // Another direction, with no word there: the old word's cells are painted again, nothing
    // else.
    TPaintLog paints;
    form->GridView()->installEventFilter(&paints);
    Type(QStringLiteral("q"));
    form->Action(TCommand::MarkEntries)->trigger();  // the red of a wrong letter on the word
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->GridImage() == Reference(true));
    paints.painted = QRegion();
    form->Action(TCommand::TypeDown)->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->GridImage() == Reference(true));
    QRegion words;
    for (int column = 0; column < 4; ++column) words += CellInterior(column, 1);
    EXPECT_TRUE((paints.painted - words).isEmpty());
    EXPECT_TRUE(paints.painted.contains(CellInterior(0, 1)));

    // A block cell has no word: nothing stands out.
    form->SelectCell(3, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->GridImage() == Reference(false));

    // Off again, the grid is as it always was.
    form->SelectCell(1, 1);
    form->Action(TCommand::SolvingAids)->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->GridImage() == Reference(false));
}

TEST(WordBackground, KeepsLettersAndMarksReadable) {
    // WCAG's relative luminance and contrast ratio.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QColor& word = gridcolour::kWordBackground;
    EXPECT_GE(contrast(gridcolour::kBlack, word), 4.5);
    EXPECT_GE(contrast(MarkColour(true, u'A', u'A'), word), 3.0);
    EXPECT_GE(contrast(MarkColour(true, u'B', u'A'), word), 3.0);
}

TEST_F(SolvingAids, AQxvPuzzleShowsItsOwnNumbersOnlyWhileTheAidsAreOn) {
    Open(kSmallPuzzle, false);
    EXPECT_TRUE(P().cellNumbers.empty());
    form->Action(TCommand::SolvingAids)->trigger();
    QCoreApplication::processEvents();
    // Reading order: 1 starts the first across and the down word, 2 the second across.
    const std::vector<uint16_t> numbered = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(P().cellNumbers, numbered);
    EXPECT_TRUE(form->GridImage() == Reference(true));
    form->Action(TCommand::SolvingAids)->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(P().cellNumbers.empty());
    EXPECT_TRUE(form->GridImage() == Reference(false));
}
