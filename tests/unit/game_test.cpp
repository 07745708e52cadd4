/*
 * Exercises TGame, the play logic over a TPuzzle, on small grids whose cells can be checked by
 * eye. A grid is built from rows of solution letters, its entries are set from a text with a bar
 * between rows, commands run, and the entries are read back as such a text beside the cursor,
 * direction and flags. Where opening is not the point, the puzzle is put straight into the game
 * without Open. Solving takes two kinds of call: CompleteIfSolved sets the solved flag, then
 * AdvanceBlink runs the blink tick by tick. The reading tests write real files into a temporary
 * directory.
 */
#include "core/game.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "formats/opening.h"
#include "puzzle_text.h"
#include "storage/progress.h"

namespace plenwick {

// Readable failure messages.
void PrintTo(const TCell& cell, std::ostream* os) {
    *os << "(" << int(cell.column) << ", " << int(cell.row) << ")";
}
// GoogleTest finds these printers by argument-dependent lookup, so they have to stay in the
// namespace of the types they print.
void PrintTo(const TCommandStates& s, std::ostream* os) {
    *os << "{left " << s.canMoveLeft << ", right " << s.canMoveRight << ", up " << s.canMoveUp
        << ", down " << s.canMoveDown << ", across " << s.typingAcross << ", choose across "
        << s.canChooseAcross << ", choose down " << s.canChooseDown << ", marking "
        << s.markingEntries << ", reveal cell " << s.canRevealCell << ", answers locked "
        << s.answersLocked << ", undo " << s.canUndo << ", redo " << s.canRedo << "}";
}

}  // namespace plenwick

using namespace plenwick;
using plenwick::testing::Entries;
using plenwick::testing::SetEntries;

namespace {

// A puzzle from the rows of its solution, '.' for a block cell, with every entry empty.
TPuzzle Puzzle(const std::vector<std::string>& rows) {
    TPuzzle p;
    p.rows = uint8_t(rows.size());
    // The first row sets the width of the whole grid, so there must be at least one row and none
    // may be shorter than the first. Both sizes are cut to eight bits, which limits a grid to 255
    // by 255.
    p.columns = uint8_t(rows.front().size());
    p.solution.Resize(p.rows, p.columns, kSpace);
    p.entries.Resize(p.rows, p.columns, kSpace);
    for (int row = 0; row < p.rows; ++row)
        for (int column = 0; column < p.columns; ++column) {
            // Grids are indexed by row and then column, the reverse of TCell, which gives the
            // column first.
            const char letter = rows[row][column];
            // A space in the solution is what makes a block cell here; no separate flag is set for
            // it.
            p.solution[row][column] = letter == '.' ? kSpace : char16_t(letter);
        }
    p.Reindex();
    return p;
}

// 3 rows x 4 columns with block cells at (2, 0) and (0, 2).
TPuzzle Small() {
    // Cells are named column first, so the dot that begins row 2 is (0, 2). The letters A to J run
    // row by row, which puts E at (1, 1), the cursor cell of many cases below.
    return Puzzle({"AB.C", "DEFG", ".HIJ"});
}

// Puts the puzzle in place without Open, so none of Open's resets happen. A test that depends on
// the typing direction has to set it itself, since only Open turns it to Across.
TGame GameWith(TPuzzle p) {
    TGame game;
    game.Puzzle() = std::move(p);
    return game;
}

// Types `text` and moves the cursor on after each character, as the window does.
void TypeText(TGame& game, const std::string& text) {
    for (char c : text) {
        // Type leaves the cursor alone and returns the cell to go to, so without the MoveCursor
        // call the whole text would land on one cell. Typing x across at (1, 1) fills that cell
        // and the move leads to (2, 1); in the last column the cursor stays put.
        const TTypeResult result = game.Type(char16_t(c));
        game.MoveCursor(result.column, result.row);
    }
}

TDirection Other(TDirection direction) {
    return direction == TDirection::Across ? TDirection::Down : TDirection::Across;
}

}  // namespace

TEST(GameOpen, ANewPuzzleKeepsTheCursorAndMarkingAndStartsPlayAfresh) {
    struct Case {
        const char* name;
        TCell cursor;  // the previous puzzle's
        bool markEntries;
    } cases[] = {
        {"cursor inside the new grid, marking on", {1, 1}, true},
        // A cursor beyond the new grid stays there until it is moved.
        {"cursor beyond the new grid, marking off", {9, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGame game;
        TPuzzle& before = game.Puzzle();
        // Eight rows of ten cells make (9, 7) the last cell of the old grid: a valid cursor there,
        // but outside the 4 by 3 grid opened next.
        before = Puzzle({"ABCDEFGHIJ", "ABCDEFGHIJ", "ABCDEFGHIJ", "ABCDEFGHIJ", "ABCDEFGHIJ",
                         "ABCDEFGHIJ", "ABCDEFGHIJ", "ABCDEFGHIJ"});
        before.cursor = c.cursor;
        before.markEntries = c.markEntries;
        // Down here and in the next puzzle alike, so finding Across afterwards can only be the
        // work of Open. The blink ticks 7 and 3 serve the same purpose against the expected 0.
        before.direction = TDirection::Down;
        before.solved = true;
        before.blinkTick = 7;

        // Whatever the new puzzle says of its own play state does not count.
        TPuzzle next = Small();
        SetEntries(next, "XY.Z|    | Q  ");
        next.puzzlePath = QStringLiteral("/p/next.qxv");
        next.cursor = {3, 2};
        // The opposite of the running game's marking, so a value taken over from the new puzzle
        // would show up.
        next.markEntries = !c.markEntries;
        next.direction = TDirection::Down;
        next.solved = true;
        next.blinkTick = 3;
        game.Open(next);

        const TPuzzle& now = game.Puzzle();
        EXPECT_EQ(now.cursor, c.cursor);
        EXPECT_EQ(now.markEntries, c.markEntries);
        EXPECT_EQ(now.direction, TDirection::Across);
        EXPECT_FALSE(now.solved);
        EXPECT_EQ(now.blinkTick, 0);
        // Size, solution, entries and path do come from the new puzzle, unlike the play state
        // checked above.
        EXPECT_EQ(now.rows, 3);
        EXPECT_EQ(now.solution, next.solution);
        EXPECT_EQ(Entries(now), "XY.Z|    | Q  ");
        EXPECT_EQ(now.puzzlePath, next.puzzlePath);
    }
}

TEST(GameOpen, TheFirstPuzzleTakesTheMarkingTheGameStartedWith) {
    for (bool marking : {false, true}) {
        TGame game(marking);
        // No puzzle was opened before this one, so the marking can only stem from the constructor
        // argument.
        game.Open(Small());
        EXPECT_EQ(game.Puzzle().markEntries, marking);
        EXPECT_EQ(game.Commands().markingEntries, marking);
    }
}

TEST(GameCursor, FirstLetterCellIsFoundRowByRow) {
    struct Case {
        std::vector<std::string> rows;
        std::optional<TCell> first;
    } cases[] = {
        {{"AB", "CD"}, TCell{0, 0}},
        {{"..A", "B.."}, TCell{2, 0}},  // the first row before the first column
        {{"...", ".A."}, TCell{1, 1}},
        {{"..", ".."}, std::nullopt},
    };
    // A grid without a letter cell gives nullopt and not some default cell, so a caller has to
    // check the result before using it.
    for (const Case& c : cases) {
        EXPECT_EQ(GameWith(Puzzle(c.rows)).FirstLetterCell(), c.first) << c.rows[0];
    }
}

TEST(GameCursor, MovesInsideTheGridOnly) {
    struct Case {
        int column, row;
        TCursorMove move;
        TCell cursor;  // afterwards; it starts at (1, 1)
    } cases[] = {
        {2, 0, TCursorMove::Moved, {2, 0}},  // onto a block cell too
        {3, 2, TCursorMove::Moved, {3, 2}},     {1, 1, TCursorMove::Stayed, {1, 1}},
        {-1, 1, TCursorMove::Outside, {1, 1}},  {4, 1, TCursorMove::Outside, {1, 1}},
        {1, -1, TCursorMove::Outside, {1, 1}},  {1, 3, TCursorMove::Outside, {1, 1}},
        {256, 1, TCursorMove::Outside, {1, 1}},
    };
    // A move outside the grid is refused whole and leaves the cursor at (1, 1). Column 256 is
    // there because cut to eight bits it becomes 0, a column of this grid: the range has to be
    // checked on the full int before any narrowing.
    for (const Case& c : cases) {
        TGame game = GameWith(Small());
        game.Puzzle().cursor = {1, 1};
        EXPECT_EQ(game.MoveCursor(c.column, c.row), c.move) << c.column << "," << c.row;
        EXPECT_EQ(game.Puzzle().cursor, c.cursor) << c.column << "," << c.row;
    }
}

TEST(GameCommands, RevealClearAndFillChangeTheEntriesAsThePlayerSeesThem) {
    // Two wrong letters, and a stray letter in the block cell (2, 0).
    const std::string before = "XBQC|D  G| H  ";
    const auto reveal = [](TGame& g) { return g.RevealCursorCell(); };
    const auto revealAll = [](TGame& g) { return g.RevealAll(); };
    // ClearAll is run for its effect alone; the fixed true lets it share a table with the commands
    // that report success.
    const auto clearAll = [](TGame& g) {
        g.ClearAll();
        return true;
    };
    struct Case {
        const char* name;
        TCell cursor;
        std::function<bool(TGame&)> act;  // what the command returned, where it returns anything
        bool returned;
        std::string entries;
    } cases[] = {
        {"reveal a wrong letter", {0, 0}, reveal, true, "ABQC|D  G| H  "},
        {"reveal an empty cell", {1, 1}, reveal, true, "XBQC|DE G| H  "},
        // The command is greyed on a block cell; given anyway, it empties it.
        {"reveal a block cell", {2, 0}, reveal, true, "XB C|D  G| H  "},
        {"reveal with the cursor beyond the grid", {5, 0}, reveal, false, before},
        {"reveal all", {0, 0}, revealAll, true, "AB C|DEFG| HIJ"},
        {"clear all keeps the stray letter", {0, 0}, clearAll, true, "  Q |    |    "},
    };
    // Both reveals put the solution into the entries, and a block cell's solution is a space, so
    // either one removes the stray Q at (2, 0). ClearAll passes over block cells, which is why the
    // Q survives it. A cursor at (5, 0) has no cell to reveal, so the call returns false and
    // changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGame game = GameWith(Small());
        SetEntries(game.Puzzle(), before);
        game.Puzzle().cursor = c.cursor;
        EXPECT_EQ(c.act(game), c.returned);
        EXPECT_EQ(Entries(game.Puzzle()), c.entries);
        EXPECT_EQ(game.Puzzle().cursor, c.cursor);
        // Revealing never counts as solving: that is the completion check's to say.
        EXPECT_FALSE(game.Puzzle().solved);
    }
}

TEST(GameCommands, MarkingAndDirectionAreTheGamesToSet) {
    TGame game = GameWith(Small());
    game.ToggleMarking();
    EXPECT_TRUE(game.Puzzle().markEntries);
    game.ToggleMarking();
    EXPECT_FALSE(game.Puzzle().markEntries);
    game.SetDirection(TDirection::Across);
    EXPECT_TRUE(game.Puzzle().TypingAcross());
    game.SetDirection(TDirection::Down);
    EXPECT_FALSE(game.Puzzle().TypingAcross());
}

TEST(GameCommands, TypingEntersAtTheCursorAndLeavesTheMoveToTheCaller) {
    TGame game = GameWith(Small());
    game.SetDirection(TDirection::Across);
    // The letter is typed in lower case and stored in upper case. The result names column 1 as the
    // next cell while the cursor is still at (0, 0).
    const TTypeResult result = game.Type(u'x');
    EXPECT_EQ(result.outcome, TTypeOutcome::Advanced);
    EXPECT_EQ(result.column, 1);
    EXPECT_EQ(Entries(game.Puzzle()), "X   |    |    ");
    EXPECT_EQ(game.Puzzle().cursor, (TCell{0, 0}));
}

TEST(GameCompletion, SolvedWhenEveryLetterCellHoldsItsSolution) {
    struct Case {
        const char* name;
        std::string entries;
        bool solved;
    } cases[] = {
        {"all right", "AB C|DEFG| HIJ", true},
        {"all right, a stray letter in a block cell", "ABXC|DEFG|ZHIJ", true},
        {"one empty cell", "AB C|DEFG| HI ", false},
        {"one wrong letter", "AB C|DEFG| HIK", false},
        {"nothing typed", "    |    |    ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGame game = GameWith(Small());
        SetEntries(game.Puzzle(), c.entries);
        // The return value and the solved flag have to agree. Block cells are left out of the
        // comparison, so X at (2, 0) and Z at (0, 2) do not prevent solving, while a single empty
        // or wrong letter cell does.
        EXPECT_EQ(game.CompleteIfSolved(), c.solved);
        EXPECT_EQ(game.Puzzle().solved, c.solved);
    }
}

TEST(GameCompletion, AGridOfBlockCellsIsSolvedAtOnce) {
    TGame game = GameWith(Puzzle({"..", ".."}));
    // With no letter cell there is nothing that could be wrong or missing, so the condition holds
    // without any typing.
    EXPECT_TRUE(game.CompleteIfSolved());
}

TEST(GameBlink, OddTicksShowTheSolutionEvenOnesEmptyTheLettersThenItEnds) {
    // The count has to be even for the blink to end well: ticks run from 0 to 19, and the odd last
    // one shows the letters. With an odd count the grid would be left empty.
    ASSERT_EQ(TGame::kBlinkTicks, 20);
    TGame game = GameWith(Small());
    SetEntries(game.Puzzle(), "ABXC|DEFG|ZHIJ");  // solved, with stray letters in the blocks
    ASSERT_TRUE(game.CompleteIfSolved());
    for (int tick = 0; tick < TGame::kBlinkTicks; ++tick) {
        // blinkTick counts the ticks already done. The call for tick 0 empties the letter cells
        // and leaves blinkTick at 1; the call for tick 19 shows the letters and leaves it at 20.
        // The stray X and Z stay visible throughout.
        ASSERT_EQ(game.AdvanceBlink(), TGame::TBlink::Showing) << tick;
        EXPECT_EQ(Entries(game.Puzzle()), tick % 2 ? "ABXC|DEFG|ZHIJ" : "  X |    |Z   ") << tick;
        EXPECT_EQ(game.Puzzle().blinkTick, tick + 1);
    }
    // The last tick showed the solution, and it stays.
    for (int extra = 0; extra < 2; ++extra) {
        // Calls past the end are harmless to the grid: they report Finished, and neither the
        // entries nor blinkTick move any further.
        EXPECT_EQ(game.AdvanceBlink(), TGame::TBlink::Finished);
        EXPECT_EQ(Entries(game.Puzzle()), "ABXC|DEFG|ZHIJ");
        EXPECT_EQ(game.Puzzle().blinkTick, TGame::kBlinkTicks);
    }
}

TEST(GameCommandStates, FollowTheCursorTheDirectionAndTheMarking) {
    struct Case {
        TCell cursor;
        bool across, marking;
        bool left, right, up, down, reveal;  // what can be done
    } cases[] = {
        {{0, 0}, true, false, false, true, false, true, true},  // top left
        {{3, 2}, false, true, true, false, true, false, true},  // bottom right
        {{1, 1}, true, false, true, true, true, true, true},    // middle
        {{2, 0}, true, false, true, true, false, true, false},  // a block cell
        // Left behind by a larger puzzle: the moves lead back, nothing can be revealed.
        {{6, 5}, true, false, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        // Goes through the cell printer at the top, so a failing case is named by its cursor, such
        // as (2, 0).
        SCOPED_TRACE(::testing::PrintToString(c.cursor));
        TGame game = GameWith(Small());
        game.Puzzle().cursor = c.cursor;
        game.SetDirection(c.across ? TDirection::Across : TDirection::Down);
        // The list is positional and depends on the order of the members in TCommandStates. The
        // states not listed are answersLocked, canUndo and canRedo; none of them applies, as the
        // puzzle is not locked and no letter has been changed.
        game.Puzzle().markEntries = c.marking;
        // The direction being typed is checked; only the other one can be chosen.
        const TCommandStates expected{c.left,    c.right,  c.up,      c.down,  c.across,
                                      !c.across, c.across, c.marking, c.reveal};
        EXPECT_EQ(game.Commands(), expected);
    }
}

TEST(GameLockedAnswers, NothingRevealsOrMarksAndTheMarkingPreferenceOutlivesThePuzzle) {
    for (const bool preference : {false, true}) {
        SCOPED_TRACE(preference ? "marking on" : "marking off");
        TGame game(preference);
        // An ordinary puzzle comes first, so that the locked one has a marking in use to switch
        // off.
        game.Open(Small());
        TPuzzle locked = Small();
        locked.answersLocked = true;
        game.Open(locked);
        // Two values are kept apart here: what the puzzle shows, which a locked puzzle forces to
        // off, and what the player prefers, which stays as it was. If locking overwrote the
        // preference, the next ordinary puzzle could not bring it back.
        EXPECT_FALSE(game.Puzzle().markEntries);
        EXPECT_EQ(game.MarkingPreference(), preference);

        const std::string before = "X   | E  |    ";
        SetEntries(game.Puzzle(), before);
        game.Puzzle().cursor = {0, 0};
        EXPECT_FALSE(game.RevealCursorCell());
        EXPECT_FALSE(game.RevealAll());
        // A refused toggle must leave the preference alone as well; otherwise a click with no
        // visible effect would change the marking of the next puzzle.
        EXPECT_FALSE(game.ToggleMarking());
        EXPECT_EQ(Entries(game.Puzzle()), before);
        EXPECT_FALSE(game.Puzzle().markEntries);
        EXPECT_EQ(game.MarkingPreference(), preference);
        const TCommandStates states = game.Commands();
        EXPECT_TRUE(states.answersLocked);
        EXPECT_FALSE(states.canRevealCell);
        EXPECT_FALSE(states.markingEntries);

        // Typing and clearing still work.
        game.SetDirection(TDirection::Across);
        EXPECT_EQ(game.Type(u'q').outcome, TTypeOutcome::Advanced);
        // The Q just typed replaced the X at (0, 0), and the E at (1, 1) goes too. No stray letter
        // stands in a block cell, so the grid ends up quite empty.
        game.ClearAll();
        EXPECT_EQ(Entries(game.Puzzle()), "    |    |    ");

        // The next puzzle shows the marking the player chose before.
        game.Open(Small());
        EXPECT_EQ(game.Puzzle().markEntries, preference);
        EXPECT_EQ(game.MarkingPreference(), preference);
        EXPECT_FALSE(game.Commands().answersLocked);
    }
}

TEST(GameCommandStates, BeforeAnyPuzzleOnlyTheAcrossDirectionCanBeChosen) {
    // The same positional order as in the test above: four moves, typing across, choose across,
    // choose down, marking, reveal. There is no cell to move to or reveal. A new game is not
    // typing across, so Across is the direction on offer until Open selects it.
    const TCommandStates expected{false, false, false, false, false, true, false, false, false};
    EXPECT_EQ(TGame().Commands(), expected);
}

TEST(GameReading, APuzzleComesWithItsProgressOrTheReasonItIsIncomplete) {
    // The expected entries show two rows of three cells, so mx is the number of rows here and my
    // the number of columns.
    const QByteArray kPuzzle = R"({mx:2, my:3, pattern:"LMNOPR", cs:0, title:"t",
      DotV:[], DotH:[], words:[]})";
    struct Case {
        const char* name;
        // Two bytes stand for one cell, low byte first, row by row, so six cells take 12 bytes.
        // The lengths are given because the data holds zero bytes, at the first of which a plain C
        // string would end. The 7 byte file stops halfway through the fourth cell: the three whole
        // cells are kept, the rest stay empty, and the error is reported alongside.
        std::optional<QByteArray> progress;  // none: no progress file
        std::string entries;
        QString errorKind;  // empty: no error
    } cases[] = {
        {"no progress file", std::nullopt, "   |   ", {}},
        {"whole progress file", QByteArray("L\0X\0N\0O\0 \0R\0", 12), "LXN|O R", {}},
        {"progress file cut short", QByteArray("L\0X\0N\0O", 7), "LXN|   ", errorkind::kRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.qxv"));
        QFile puzzle(path);
        ASSERT_TRUE(puzzle.open(QIODevice::WriteOnly));
        puzzle.write(kPuzzle);
        // Closing writes out what is buffered; the read below opens the file anew by its path.
        puzzle.close();
        if (c.progress) {
            // This QFile is destroyed at the end of the block, which closes the file before the
            // puzzle is read.
            QFile progress(ProgressPathFor(path));
            ASSERT_TRUE(progress.open(QIODevice::WriteOnly));
            progress.write(*c.progress);
        }
        const TReadPuzzle read = ReadPuzzleWithProgress(path);
        EXPECT_EQ(read.puzzle.puzzlePath, path);
        EXPECT_EQ(read.puzzle.progressPath, ProgressPathFor(path));
        EXPECT_EQ(Entries(read.puzzle), c.entries);
        // A null QString compares equal to an empty one, so a case without an error matches its
        // empty errorKind.
        EXPECT_EQ(read.progressError ? read.progressError->kind() : QString(), c.errorKind);
    }
}

TEST(GameReading, APuzzleThatCannotBeUsedRaises) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.qxv"));
    QFile puzzle(path);
    ASSERT_TRUE(puzzle.open(QIODevice::WriteOnly));
    puzzle.write("{mx:2, my:");
    puzzle.close();
    // Damage to the puzzle itself throws, whereas damage to the progress file is handed back in
    // progressError together with a usable puzzle.
    EXPECT_THROW(ReadPuzzleWithProgress(path), TError);
}

TEST(GameUndo, EachChangeIsTakenBackAndMadeAgainWithTheCursorAndDirectionOfItsTime) {
    // The text is captured by copy because the returned function runs later, when the argument no
    // longer exists.
    const auto type = [](const std::string& text) {
        return [text](TGame& g) { TypeText(g, text); };
    };
    const auto reveal = [](TGame& g) { g.RevealCursorCell(); };
    const auto revealAll = [](TGame& g) { g.RevealAll(); };
    const auto clearAll = [](TGame& g) { g.ClearAll(); };
    struct Case {
        const char* name;
        std::string entries;  // before
        TCell cursor;
        TDirection direction;
        std::function<void(TGame&)> act;
        std::string changed;  // the entries after the change, and again after the redo
        TCell cursorAfter;    // where the change left the cursor, and where the redo puts it
    } cases[] = {
        {"a letter typed across",
         "    |    |    ",
         {1, 1},
         TDirection::Across,
         type("x"),
         "    | X  |    ",
         {2, 1}},
        {"a letter typed down over another",
         "    | Q  |    ",
         {1, 1},
         TDirection::Down,
         type("e"),
         "    | E  |    ",
         {1, 2}},
        {"a space typed",
         "    |DE  |    ",
         {1, 1},
         TDirection::Across,
         type(" "),
         "    |D   |    ",
         {2, 1}},
        {"a letter in the last column",
         "    |    |    ",
         {3, 1},
         TDirection::Across,
         type("q"),
         "    |   Q|    ",
         {3, 1}},
        // The second letter, on the block cell, is rejected and no step: one undo takes all back.
        {"a letter, then one on the block cell after it",
         "    |    |    ",
         {1, 0},
         TDirection::Across,
         type("bz"),
         " B  |    |    ",
         {2, 0}},
        {"cheat one field",
         "    | Z  |    ",
         {1, 1},
         TDirection::Down,
         reveal,
         "    | E  |    ",
         {1, 1}},
        {"cheat the whole crossword",
         "XBQC|D  G| H  ",
         {2, 1},
         TDirection::Across,
         revealAll,
         "AB C|DEFG| HIJ",
         {2, 1}},
        {"clear all, which leaves the stray letter",
         "XBQC|D  G| H  ",
         {0, 2},
         TDirection::Down,
         clearAll,
         "  Q |    |    ",
         {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGame game = GameWith(Small());
        SetEntries(game.Puzzle(), c.entries);
        game.Puzzle().cursor = c.cursor;
        game.SetDirection(c.direction);
        c.act(game);
        // A reference to the game's own puzzle and not a copy, so the checks below see the state
        // after each undo and redo.
        const TPuzzle& p = game.Puzzle();
        ASSERT_EQ(Entries(p), c.changed);
        ASSERT_EQ(p.cursor, c.cursorAfter);
        EXPECT_TRUE(game.Commands().canUndo);
        EXPECT_FALSE(game.Commands().canRedo);

        // The player moves and turns before taking the change back.
        game.MoveCursor(3, 2);
        game.SetDirection(Other(c.direction));
        EXPECT_TRUE(game.Undo());
        EXPECT_EQ(Entries(p), c.entries);
        EXPECT_EQ(p.cursor, c.cursor);
        EXPECT_EQ(p.direction, c.direction);
        EXPECT_FALSE(game.Commands().canUndo);
        EXPECT_TRUE(game.Commands().canRedo);
        // One change is one step: a second undo finds nothing, returns false and leaves the
        // entries as they were.
        EXPECT_FALSE(game.Undo());
        EXPECT_EQ(Entries(p), c.entries);

        // Moved away again, for the redo has its own cursor to restore. For x typed across at (1,
        // 1), undo goes back to (1, 1) and redo goes on to (2, 1). Neither moving nor turning
        // counts as a change, so the redo is still there.
        game.MoveCursor(3, 2);
        game.SetDirection(Other(c.direction));
        EXPECT_TRUE(game.Redo());
        EXPECT_EQ(Entries(p), c.changed);
        EXPECT_EQ(p.cursor, c.cursorAfter);
        EXPECT_EQ(p.direction, c.direction);
        EXPECT_TRUE(game.Commands().canUndo);
        EXPECT_FALSE(game.Commands().canRedo);
        EXPECT_FALSE(game.Redo());
        // Holds for the revealed crossword too, although its letter cells are all right:
        // CompleteIfSolved was not called.
        EXPECT_FALSE(p.solved);
    }
}

TEST(GameUndo, ARunOfUndosWalksBackThroughTheTypingAndRedoWalksForwardAgain) {
    TGame game = GameWith(Small());
    game.Puzzle().cursor = {0, 1};
    game.SetDirection(TDirection::Across);
    TypeText(game, "defg");  // the last letter ends the row: the cursor stays on it
    game.SetDirection(TDirection::Down);
    // Typed down at (3, 1), J replaces the G and the cursor goes on to (3, 2).
    TypeText(game, "j");
    ASSERT_EQ(Entries(game.Puzzle()), "    |DEFJ|    ");
    ASSERT_EQ(game.Puzzle().cursor, (TCell{3, 2}));

    struct Stop {
        std::string row1;
        TCell cursor;
        TDirection direction;
    };
    // Five letters give five stops, since the turn to Down is no step of its own. Undoing J
    // returns to (3, 1) with direction Down; undoing G returns to the same cell with Across,
    // because G was typed in the last column and the cursor had not moved on.
    const Stop back[] = {
        {"DEFG", {3, 1}, TDirection::Down},   {"DEF ", {3, 1}, TDirection::Across},
        {"DE  ", {2, 1}, TDirection::Across}, {"D   ", {1, 1}, TDirection::Across},
        {"    ", {0, 1}, TDirection::Across},
    };
    for (const Stop& stop : back) {
        SCOPED_TRACE("undo to " + stop.row1);
        ASSERT_TRUE(game.Undo());
        EXPECT_EQ(Entries(game.Puzzle()), "    |" + stop.row1 + "|    ");
        EXPECT_EQ(game.Puzzle().cursor, stop.cursor);
        EXPECT_EQ(game.Puzzle().direction, stop.direction);
    }
    EXPECT_FALSE(game.Undo());

    // The row reads DEFG on both ways but with different directions: Down when J has just been
    // undone, Across when G has just been redone. Each step brings back the direction it was made
    // with.
    const Stop forward[] = {
        {"D   ", {1, 1}, TDirection::Across}, {"DE  ", {2, 1}, TDirection::Across},
        {"DEF ", {3, 1}, TDirection::Across}, {"DEFG", {3, 1}, TDirection::Across},
        {"DEFJ", {3, 2}, TDirection::Down},
    };
    for (const Stop& stop : forward) {
        SCOPED_TRACE("redo to " + stop.row1);
        ASSERT_TRUE(game.Redo());
        EXPECT_EQ(Entries(game.Puzzle()), "    |" + stop.row1 + "|    ");
        EXPECT_EQ(game.Puzzle().cursor, stop.cursor);
        EXPECT_EQ(game.Puzzle().direction, stop.direction);
    }
    EXPECT_FALSE(game.Redo());
}

TEST(GameUndo, ANewChangeAfterUndosDropsWhatCouldHaveBeenRedone) {
    TGame game = GameWith(Small());
    game.Puzzle().cursor = {0, 1};
    game.SetDirection(TDirection::Across);
    TypeText(game, "xyz");
    ASSERT_TRUE(game.Undo());
    ASSERT_TRUE(game.Undo());
    ASSERT_EQ(Entries(game.Puzzle()), "    |X   |    ");
    // Two undos left Y and Z waiting to be redone. The clearing is a new change, so both are
    // dropped and cannot return on top of it.
    game.ClearAll();
    EXPECT_FALSE(game.Commands().canRedo);
    EXPECT_FALSE(game.Redo());
    EXPECT_EQ(Entries(game.Puzzle()), "    |    |    ");
    // What is left: the clearing, then the first letter.
    ASSERT_TRUE(game.Undo());
    EXPECT_EQ(Entries(game.Puzzle()), "    |X   |    ");
    ASSERT_TRUE(game.Undo());
    EXPECT_EQ(Entries(game.Puzzle()), "    |    |    ");
    EXPECT_FALSE(game.Undo());
}

TEST(GameUndo, ACommandThatChangesNoLetterIsNoStep) {
    struct Case {
        const char* name;
        std::string entries;
        std::function<void(TGame&)> act;
    } cases[] = {
        {"the letter already there typed", "    | E  |    ", [](TGame& g) { TypeText(g, "e"); }},
        {"a space typed into an empty cell", "    |    |    ", [](TGame& g) { TypeText(g, " "); }},
        {"a letter on a block cell", "    |    |    ",
         [](TGame& g) {
             g.MoveCursor(2, 0);
             TypeText(g, "q");
         }},
        {"cheat one on a right letter", "    | E  |    ", [](TGame& g) { g.RevealCursorCell(); }},
        {"cheat all with every letter right", "AB C|DEFG| HIJ", [](TGame& g) { g.RevealAll(); }},
        {"clear all of an empty grid", "  Q |    |    ", [](TGame& g) { g.ClearAll(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGame game = GameWith(Small());
        SetEntries(game.Puzzle(), c.entries);
        // The solution at (1, 1) is E, so the cases that type or reveal E there find it already in
        // place.
        game.Puzzle().cursor = {1, 1};
        c.act(game);
        EXPECT_EQ(Entries(game.Puzzle()), c.entries);
        // If such commands were recorded, the player would press undo and see nothing happen. In
        // the last case the Q stands in a block cell, which ClearAll leaves alone, so it too
        // changes nothing.
        EXPECT_FALSE(game.Commands().canUndo);
        EXPECT_FALSE(game.Undo());
    }
}

TEST(GameUndo, ASolvedPuzzleTakesNothingBackNorMakesItAgain) {
    TGame game = GameWith(Puzzle({"AB"}));
    game.SetDirection(TDirection::Across);
    TypeText(game, "abx");  // the last letter stays at the end of the row, over the B
    // Takes back the X and restores the B, which completes AB and leaves steps in both directions:
    // A and B to undo, X to redo.
    ASSERT_TRUE(game.Undo());
    ASSERT_TRUE(game.CompleteIfSolved());
    // The history itself still has steps; it is the game that refuses them once the puzzle is
    // solved. Without steps here the refusals below would prove nothing.
    ASSERT_TRUE(game.History().CanUndo() && game.History().CanRedo());
    const TCommandStates states = game.Commands();
    EXPECT_FALSE(states.canUndo);
    EXPECT_FALSE(states.canRedo);
    // Runs once more than there are blink ticks: the first pass comes before the blink starts and
    // the last one after its final tick. An undo in between would mix old letters into a grid that
    // is being emptied and filled.
    for (int tick = 0; tick <= TGame::kBlinkTicks; ++tick) {
        SCOPED_TRACE(tick);
        const std::string shown = Entries(game.Puzzle());
        EXPECT_FALSE(game.Undo());
        EXPECT_FALSE(game.Redo());
        EXPECT_EQ(Entries(game.Puzzle()), shown);
        game.AdvanceBlink();
    }
}

TEST(GameUndo, OpeningAPuzzleStartsItsHistoryEmpty) {
    TGame game;
    game.Open(Small());
    EXPECT_FALSE(game.Commands().canUndo);
    EXPECT_FALSE(game.Commands().canRedo);
    game.SetDirection(TDirection::Across);
    TypeText(game, "xy");
    ASSERT_TRUE(game.Undo());  // one to undo, one to redo

    // Letters that arrive with a puzzle are its starting point and not a change, so the Q cannot
    // be undone.
    TPuzzle next = Small();
    SetEntries(next, "Q   |    |    ");
    game.Open(next);
    EXPECT_FALSE(game.Commands().canUndo);
    EXPECT_FALSE(game.Commands().canRedo);
    EXPECT_FALSE(game.Undo());
    EXPECT_FALSE(game.Redo());
    EXPECT_EQ(Entries(game.Puzzle()), "Q   |    |    ");
}

TEST(GameUndo, TheLastThousandChangesAreKept) {
    ASSERT_GE(TEntryHistory::kKeptSteps, 1000u);
    TGame game = GameWith(Small());
    // Five more changes than are kept, each turning the first cell from X to Y or back.
    const size_t changes = TEntryHistory::kKeptSteps + 5;
    // The cursor is not moved, so all the letters go into (0, 0). Alternating them matters: the
    // same letter twice would be no change and so no step.
    for (size_t i = 0; i < changes; ++i) game.Type(i % 2 ? u'y' : u'x');
    ASSERT_EQ(game.Puzzle().entries[0][0], changes % 2 ? u'X' : u'Y');
    for (size_t i = 0; i < TEntryHistory::kKeptSteps; ++i) ASSERT_TRUE(game.Undo()) << i;
    // The five oldest changes were dropped to make room. Undoing stops at what the fifth of them
    // left, and as i was 4 there, that is an X and not an empty cell.
    EXPECT_FALSE(game.Undo());
    // As the fifth change left it.
    EXPECT_EQ(game.Puzzle().entries[0][0], u'X');
    for (size_t i = 0; i < TEntryHistory::kKeptSteps; ++i) ASSERT_TRUE(game.Redo()) << i;
    EXPECT_EQ(game.Puzzle().entries[0][0], changes % 2 ? u'X' : u'Y');
}

TEST(GameUndo, EveryLetterOfA255By255GridComesBackAfterClearingOrRevealingIt) {
    // Block cells, empty cells, right and wrong letters, letters of any code unit, and stray
    // letters in block cells, at places no pattern predicts.
    TPuzzle p;
    // 255 is the largest size that eight bits hold, which gives 65025 cells to record in a single
    // step.
    p.rows = p.columns = 255;
    p.solution.Resize(255, 255, kSpace);
    p.entries.Resize(255, 255, kSpace);
    // A fixed seed gives the same grid on each run, so a failure can be repeated. It must not be
    // 0: shifts and exclusive-ors of 0 give 0 again, and all the numbers would be 0.
    uint32_t state = 12345;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (size_t i = 0; i < p.solution.Cells().size(); ++i) {
        // About one cell in seven becomes a block cell.
        const bool block = next() % 7 == 0;
        p.solution.Cells()[i] = block ? kSpace : char16_t(u'A' + next() % 26);
        switch (next() % 5) {
            case 0:
                break;  // empty
            case 1:
            case 2:
                p.entries.Cells()[i] = block ? u'Q' : p.solution.Cells()[i];
                break;
            case 3:
                p.entries.Cells()[i] = char16_t(u'A' + next() % 26);
                break;
            default:
                // The remainder runs from 0 to 65534, so adding 1 gives any code unit from 1 to
                // 65535 and leaves out 0. A history that kept just the letters A to Z would fail
                // on these.
                p.entries.Cells()[i] = char16_t(1 + next() % 0xFFFF);
                break;
        }
    }
    TGame game = GameWith(p);
    // Copied, since Puzzle() refers to the live grid and would change with the commands that
    // follow.
    const TCellGrid before = game.Puzzle().entries;

    game.ClearAll();
    // Not an empty grid: the stray letters in block cells are still there and have to come through
    // undo and redo too.
    const TCellGrid cleared = game.Puzzle().entries;
    ASSERT_NE(cleared, before);
    ASSERT_TRUE(game.Undo());
    // Passing the comparison as a bool keeps a failure short; EXPECT_EQ would print both grids.
    EXPECT_TRUE(game.Puzzle().entries == before);
    ASSERT_TRUE(game.Redo());
    EXPECT_TRUE(game.Puzzle().entries == cleared);

    game.RevealAll();
    // Equal in the block cells as well, since revealing replaces the stray letters with spaces.
    ASSERT_TRUE(game.Puzzle().entries == game.Puzzle().solution);
    ASSERT_TRUE(game.Undo());
    EXPECT_TRUE(game.Puzzle().entries == cleared);
    // The history now holds the clearing and the revealing, so a second undo leads past the
    // cleared grid to the first one.
    ASSERT_TRUE(game.Undo());
    EXPECT_TRUE(game.Puzzle().entries == before);
    ASSERT_TRUE(game.Redo());
    ASSERT_TRUE(game.Redo());
    EXPECT_TRUE(game.Puzzle().entries == game.Puzzle().solution);
}

TEST(GameLockedAnswers, AFillThatMatchesTheChecksumSolvesAndBlinksThePlayersLetters) {
    const TPuzzle answers = Small();
    // The block cells are where Small() has them, but the letters are not the answers, so
    // comparing entries with this solution could not tell a right fill from a wrong one.
    TPuzzle locked = Puzzle({"QQ.Q", "QQQQ", ".QQQ"});  // scrambled
    locked.answersLocked = true;
    // Collects the true answers down each column, from left to right, leaving out block cells: A
    // D, B E H, F I, C G J. The checksum has to be built in the order in which the game takes the
    // player's letters.
    std::vector<uint8_t> columnByColumn;
    for (int column = 0; column < answers.columns; ++column)
        for (int row = 0; row < answers.rows; ++row)
            if (answers.IsLetterCell(column, row))
                columnByColumn.push_back(uint8_t(answers.solution[row][column]));
    locked.lockedAnswersChecksum = AnswerChecksum(columnByColumn, 0);
    TGame game;
    game.Open(locked);
    // Written straight into the grid without Type, so the direction and the cursor play no part.
    game.Puzzle().entries = answers.solution;
    // Row 1, column 0, where D belongs: one wrong letter is enough for the checksum to differ.
    game.Puzzle().entries[1][0] = u'X';
    EXPECT_FALSE(game.CompleteIfSolved());
    game.Puzzle().entries[1][0] = u'D';
    ASSERT_TRUE(game.CompleteIfSolved());
    game.AdvanceBlink();  // empties the letter cells
    game.AdvanceBlink();  // shows the answers: the player's, not the scrambled ones
    EXPECT_EQ(game.Puzzle().entries, answers.solution);
}
