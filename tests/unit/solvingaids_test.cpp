#include "core/solvingaids.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/game.h"
#include "core/wordnumbers.h"
#include "puzzle_text.h"

namespace plenwick {

void PrintTo(const TCell& cell, std::ostream* os);  // beside the game's tests
void PrintTo(const TCursorPlace& place, std::ostream* os) {
    PrintTo(place.cell, os);
    *os << (place.direction == TDirection::Across ? " across" : " down");
}

}  // namespace plenwick

using namespace plenwick;
using plenwick::testing::Entries;
using plenwick::testing::SetEntries;

namespace {

constexpr TDirection kAcross = TDirection::Across;
constexpr TDirection kDown = TDirection::Down;

// A puzzle from the rows of its solution, '.' for a block cell, every entry empty, with a word
// for each run of two letter cells or more. The file lists the down words first, last to first,
// so that clue order must come from the numbers and not from the file.
TPuzzle Crossword(const std::vector<std::string>& rows) {
    TPuzzleContent c;
    c.rows = uint8_t(rows.size());
    c.columns = uint8_t(rows.front().size());
    c.solution.Resize(c.rows, c.columns, kSpace);
    for (int row = 0; row < c.rows; ++row)
        for (int column = 0; column < c.columns; ++column)
            if (rows[row][column] != '.') c.solution[row][column] = char16_t(rows[row][column]);
    std::vector<TWord> across, down;
    const auto letter = [&](int column, int row) {
        return c.IsInside(column, row) && c.IsLetterCell(column, row);
    };
    for (int row = 0; row < c.rows; ++row)
        for (int column = 0; column < c.columns; ++column) {
            if (!letter(column, row)) continue;
            int n = 0;
            if (!letter(column - 1, row)) {
                while (letter(column + n, row)) ++n;
                if (n > 1) across.push_back({true, uint8_t(row), uint8_t(column), uint8_t(n)});
            }
            n = 0;
            if (!letter(column, row - 1)) {
                while (letter(column, row + n)) ++n;
                if (n > 1) down.push_back({false, uint8_t(row), uint8_t(column), uint8_t(n)});
            }
        }
    c.words.assign(down.rbegin(), down.rend());
    c.words.insert(c.words.end(), across.begin(), across.end());
    for (size_t i = 0; i < c.words.size(); ++i) c.clues.append(QString());
    return TPuzzle(std::move(c));
}

// 3 rows x 4 columns. Numbered in reading order: 1 (0,0), 2 (1,0), 3 (3,0), 4 (0,1), 5 (2,1),
// 6 (1,2). Across: 1 AB, 4 DEFG, 6 HIJ. Down: 1 AD, 2 BEH, 3 CGJ, 5 FI. The C of (3,0) starts
// no across word.
TPuzzle Small() {
    return Crossword({"AB.C", "DEFG", ".HIJ"});
}

// A word as a player names it: its number and direction, as "4A"; "-" for none.
std::string Label(const TPuzzle& p, int word) {
    if (word < 0) return "-";
    return std::to_string(NumberWords(p).ofWord[size_t(word)]) +
           (p.words[size_t(word)].across ? "A" : "D");
}

TGame GameWith(TPuzzle p, TCell cursor, TDirection direction) {
    TGame game;
    game.Puzzle() = std::move(p);
    game.Puzzle().cursor = cursor;
    game.SetDirection(direction);
    return game;
}

}  // namespace

TEST(ClueOrder, AcrossWordsByNumberThenDownWordsRoundAgain) {
    struct Case {
        const char* name;
        std::vector<uint16_t> cellNumbers;  // empty: the puzzle numbers its own words
        std::vector<std::string> order;
    } cases[] = {
        {"numbered in reading order", {}, {"1A", "4A", "6A", "1D", "2D", "3D", "5D"}},
        // The file's numbers hold, even where they are not in reading order.
        {"the file's numbers",
         {7, 2, 0, 3, 9, 0, 4, 0, 0, 1, 0, 0},
         {"1A", "7A", "9A", "2D", "3D", "4D", "7D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPuzzle p = Small();
        if (!c.cellNumbers.empty()) {
            p.cellNumbers = c.cellNumbers;
            for (const TWord& w : p.words)
                p.clueNumbers.push_back(p.cellNumbers[size_t(w.row) * p.columns + w.column]);
        }
        const TClueOrder order(p);
        std::vector<std::string> labels;
        for (int word : order.Words()) labels.push_back(Label(p, word));
        EXPECT_EQ(labels, c.order);

        const std::vector<int>& words = order.Words();
        EXPECT_EQ(order.Step(words.back(), 1), words.front());
        EXPECT_EQ(order.Step(words.front(), -1), words.back());
        EXPECT_EQ(order.Step(words[2], 3), words[5]);
        EXPECT_EQ(order.Step(-1, 1), -1);
    }
}

TEST(ClueOrder, LeavesOutWordsWithoutALetterCell) {
    TPuzzle p = Small();
    // A word of block cells only and one past the grid's edge, from a careless file.
    p.words.push_back({true, 0, 2, 1});
    p.words.push_back({false, 3, 1, 4});
    p.Reindex();
    EXPECT_EQ(TClueOrder(p).Words().size(), 7u);
    EXPECT_EQ(TClueOrder(p).Step(7, 1), -1);
    EXPECT_TRUE(TClueOrder(TPuzzle()).Empty());
}

TEST(WordOfCell, IsThePuzzlesWordCoveringTheCellThatWay) {
    const TPuzzle p = Small();
    struct Case {
        TCell cell;
        std::string across, down;
    } cases[] = {
        {{0, 0}, "1A", "1D"},  // both start there
        {{2, 1}, "4A", "5D"},  // inside one, starting the other
        {{3, 2}, "6A", "3D"},  // both end there
        {{3, 0}, "-", "3D"},   // a lone letter across
        {{2, 0}, "-", "-"},    // a block cell
        {{9, 9}, "-", "-"},    // outside the grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.cell));
        EXPECT_EQ(Label(p, WordOfCell(p, c.cell, kAcross)), c.across);
        EXPECT_EQ(Label(p, WordOfCell(p, c.cell, kDown)), c.down);
    }
}

TEST(PlaceAfterTyping, NextEmptyCellOfTheWordThenItsNextCellThenTheNextWord) {
    struct Case {
        const char* name;
        std::string entries;  // after the letter was entered at `typed`
        TCell typed;
        TDirection direction;
        TCursorPlace expected;
    } cases[] = {
        {"the next cell is empty", "    |D   |    ", {0, 1}, kAcross, {{1, 1}, kAcross}},
        {"filled cells are passed over", "    |DE G|    ", {0, 1}, kAcross, {{2, 1}, kAcross}},
        {"only cells after the cursor count", "    |  F |    ", {2, 1}, kAcross, {{3, 1}, kAcross}},
        {"none empty after: the next cell", "    | EFG|    ", {1, 1}, kAcross, {{2, 1}, kAcross}},
        {"the last cell: the next word", "    |DEFG|    ", {3, 1}, kAcross, {{1, 2}, kAcross}},
        {"onto its first empty cell", "    |DEFG| H  ", {3, 1}, kAcross, {{2, 2}, kAcross}},
        {"a full next word: its first cell", "    |DEFG| HIJ", {3, 1}, kAcross, {{1, 2}, kAcross}},
        {"from the last across word to the first down word",
         "    |    | HIJ",
         {3, 2},
         kAcross,
         {{0, 0}, kDown}},
        {"from the last down word round to the first across",
         "    |  F |  I ",
         {2, 2},
         kDown,
         {{0, 0}, kAcross}},
        {"down the word", "    |D   |    ", {0, 0}, kDown, {{0, 1}, kDown}},
        {"no word that way: stays", "   C|    |    ", {3, 0}, kAcross, {{3, 0}, kAcross}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPuzzle p = Small();
        SetEntries(p, c.entries);
        EXPECT_EQ(PlaceAfterTyping(p, TClueOrder(p), c.typed, c.direction), c.expected);
    }
}

TEST(NeighbourWord, TabAndShiftTabGoRoundTheClueOrderToEachWordsStart) {
    struct Case {
        const char* name;
        TCell at;
        TDirection direction;
        bool forward;
        std::string entries;
        std::optional<TCursorPlace> expected;
    } cases[] = {
        {"next across word", {1, 0}, kAcross, true, "    |    |    ", {{{0, 1}, kAcross}}},
        {"onto its first empty cell", {1, 0}, kAcross, true, "    |DE G|    ", {{{2, 1}, kAcross}}},
        {"a full word: its first cell",
         {1, 0},
         kAcross,
         true,
         "    |DEFG|    ",
         {{{0, 1}, kAcross}}},
        {"last across to first down", {2, 2}, kAcross, true, "    |    |    ", {{{0, 0}, kDown}}},
        {"last down round to first across",
         {2, 1},
         kDown,
         true,
         "    |    |    ",
         {{{0, 0}, kAcross}}},
        {"back from the first across to the last down",
         {0, 0},
         kAcross,
         false,
         "    |    |    ",
         {{{2, 1}, kDown}}},
        {"back from the first down to the last across",
         {0, 1},
         kDown,
         false,
         "    |    |    ",
         {{{1, 2}, kAcross}}},
        // No across word through (3, 0): its down word, 3D, counts.
        {"no word that way: the other way's",
         {3, 0},
         kAcross,
         true,
         "    |    |    ",
         {{{2, 1}, kDown}}},
        {"a block cell: the first word",
         {2, 0},
         kAcross,
         true,
         "    |    |    ",
         {{{0, 0}, kAcross}}},
        {"a block cell, backwards: the last word",
         {2, 0},
         kAcross,
         false,
         "    |    |    ",
         {{{2, 1}, kDown}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPuzzle p = Small();
        SetEntries(p, c.entries);
        EXPECT_EQ(NeighbourWord(p, TClueOrder(p), c.at, c.direction, c.forward), c.expected);
    }
    const TPuzzle blocks = Crossword({"A.", ".B"});
    EXPECT_EQ(NeighbourWord(blocks, TClueOrder(blocks), {0, 0}, kAcross, true), std::nullopt);
}

TEST(StepOverBlocks, FindsTheNextLetterCellThatWay) {
    const TPuzzle p = Small();
    struct Case {
        TCell at;
        int columns, rows;
        std::optional<TCell> expected;
    } cases[] = {
        {{1, 0}, 1, 0, {{3, 0}}},      // over the block at (2, 0)
        {{3, 0}, -1, 0, {{1, 0}}},     // and back
        {{1, 1}, 0, 1, {{1, 2}}},      // a letter cell next to it
        {{0, 1}, 0, 1, std::nullopt},  // only a block below: stays
        {{3, 0}, 1, 0, std::nullopt},  // the grid's edge
        {{2, 0}, 0, 1, {{2, 1}}},      // from a block cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.at) + " by " + std::to_string(c.columns) + ", " +
                     std::to_string(c.rows));
        EXPECT_EQ(StepOverBlocks(p, c.at, c.columns, c.rows), c.expected);
    }
}

TEST(GameWithAids, BackspaceErasesHereOrStepsBackAndUndoTakesItBack) {
    struct Case {
        const char* name;
        TCell at;
        TDirection direction;
        std::string entries, after;
        std::optional<TCell> cursor;  // where the cursor goes; nothing when nothing happens
    } cases[] = {
        {"a letter here: erased, the cursor stays",
         {2, 1},
         kAcross,
         "    |DEFG|    ",
         "    |DE G|    ",
         {{2, 1}}},
        {"an empty cell: the one before is erased",
         {2, 1},
         kAcross,
         "    |DE  |    ",
         "    |D   |    ",
         {{1, 1}}},
        {"the same, down the word", {1, 2}, kDown, " B  | E  |    ", " B  |    |    ", {{1, 1}}},
        {"an empty first cell: stays",
         {0, 1},
         kAcross,
         "    | E  |    ",
         "    | E  |    ",
         {{0, 1}}},
        {"no word that way: this cell only",
         {3, 0},
         kAcross,
         "  XC|   G|    ",
         "  X |   G|    ",
         {{3, 0}}},
        {"a block cell: nothing",
         {2, 0},
         kAcross,
         "AB  |    |    ",
         "AB  |    |    ",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGame game = GameWith(Small(), c.at, c.direction);
        SetEntries(game.Puzzle(), c.entries);
        const std::optional<TGame::TErasure> erased = game.EraseBackwards();
        EXPECT_EQ(erased.has_value(), c.cursor.has_value());
        const bool changed = c.after != c.entries;
        if (erased) {
            EXPECT_EQ(erased->cursor, *c.cursor);
            EXPECT_EQ(erased->changed, changed);
        }
        EXPECT_EQ(Entries(game.Puzzle()), c.after);
        EXPECT_EQ(game.History().UndoableSteps(), changed ? 1u : 0u);
        if (!changed) continue;
        game.Puzzle().cursor = *c.cursor;
        ASSERT_TRUE(game.Undo());
        EXPECT_EQ(Entries(game.Puzzle()), c.entries);
        EXPECT_EQ(game.Puzzle().cursor, c.at);
    }
}

TEST(GameWithAids, DeleteErasesInPlace) {
    TGame game = GameWith(Small(), {1, 1}, kAcross);
    SetEntries(game.Puzzle(), "    |DEFG|    ");
    EXPECT_TRUE(game.EraseAtCursor());
    EXPECT_EQ(Entries(game.Puzzle()), "    |D FG|    ");
    EXPECT_FALSE(game.EraseAtCursor());  // nothing left to erase: no step
    EXPECT_EQ(game.History().UndoableSteps(), 1u);
    game.Puzzle().cursor = {2, 0};
    EXPECT_FALSE(game.EraseAtCursor());
}

TEST(GameWithAids, TypingMovesAsTheAidsSayAndRedoFollows) {
    TGame game = GameWith(Small(), {2, 1}, kAcross);
    SetEntries(game.Puzzle(), "    |D  G|    ");
    TTypeResult typed = game.TypeWithAids(u'f');
    EXPECT_EQ(typed.outcome, TTypeOutcome::Advanced);
    EXPECT_EQ(TCell({uint8_t(typed.column), uint8_t(typed.row)}), TCell({3, 1}));
    EXPECT_EQ(Entries(game.Puzzle()), "    |D FG|    ");

    // From the last across word on to the first down word: Redo turns downwards again.
    game.Puzzle().cursor = {3, 2};
    typed = game.TypeWithAids(u'j');
    EXPECT_EQ(typed.direction, kDown);
    game.Puzzle().cursor = {0, 0};
    game.SetDirection(kDown);
    ASSERT_TRUE(game.Undo());
    EXPECT_EQ(game.Puzzle().direction, kAcross);
    ASSERT_TRUE(game.Redo());
    EXPECT_EQ(game.Puzzle().cursor, TCell({0, 0}));
    EXPECT_EQ(game.Puzzle().direction, kDown);
    ASSERT_TRUE(game.Undo());

    // Typed at the last cell: on to the next word; Undo comes back, Redo goes there again.
    game.Puzzle().cursor = {3, 1};
    typed = game.TypeWithAids(u'x');
    EXPECT_EQ(typed.outcome, TTypeOutcome::Advanced);
    EXPECT_EQ(TCell({uint8_t(typed.column), uint8_t(typed.row)}), TCell({1, 2}));
    EXPECT_EQ(typed.direction, kAcross);
    game.Puzzle().cursor = {1, 2};
    ASSERT_TRUE(game.Undo());
    EXPECT_EQ(game.Puzzle().cursor, TCell({3, 1}));
    ASSERT_TRUE(game.Redo());
    EXPECT_EQ(game.Puzzle().cursor, TCell({1, 2}));

    // A letter with no word that way stays, as at the end of a line.
    game.Puzzle().cursor = {3, 0};
    EXPECT_EQ(game.TypeWithAids(u'c').outcome, TTypeOutcome::EndOfLine);
    // A block cell takes nothing.
    game.Puzzle().cursor = {2, 0};
    EXPECT_EQ(game.TypeWithAids(u'c').outcome, TTypeOutcome::Rejected);
}

TEST(GameWithAids, CheatTheWordFillsTheCursorsWordAsOneStep) {
    TGame game = GameWith(Small(), {1, 1}, kDown);
    SetEntries(game.Puzzle(), " X  |D   |    ");
    EXPECT_TRUE(game.Commands().canRevealWord);
    EXPECT_TRUE(game.RevealWord());
    EXPECT_EQ(Entries(game.Puzzle()), " B  |DE  | H  ");
    EXPECT_EQ(game.History().UndoableSteps(), 1u);
    ASSERT_TRUE(game.Undo());
    EXPECT_EQ(Entries(game.Puzzle()), " X  |D   |    ");

    // No word that way, or locked answers: nothing, and the command is off.
    game.Puzzle().cursor = {3, 0};
    game.SetDirection(kAcross);
    EXPECT_FALSE(game.Commands().canRevealWord);
    EXPECT_FALSE(game.RevealWord());
    game.Puzzle().cursor = {1, 1};
    game.Puzzle().answersLocked = true;
    EXPECT_FALSE(game.Commands().canRevealWord);
    EXPECT_FALSE(game.RevealWord());
    EXPECT_EQ(Entries(game.Puzzle()), " X  |D   |    ");
}
