/*
 * Checks what typing one character does to a puzzle: the outcome, the key after translation, the
 * letter stored and the place the cursor should go next. Grid builds a small puzzle, each test
 * sets the cursor, direction, format or solved flag it needs, and TypeChar then works on the
 * entries and returns the rest as a result. Applying the new cursor place is left to the caller.
 * The tables cover movement, alphabets, file formats, solved puzzles and cursors outside the grid.
 */
#include "core/typing.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace plenwick;

namespace {

// 3 rows x 4 columns; '.' is a block cell.
TPuzzle Grid(std::u16string_view picture =
                 u"AB.C"
                 u"DEFG"
                 u".HIJ",
             TAlphabet alphabet = TAlphabet::Latin) {
    TPuzzle p;
    p.rows = 3;
    p.columns = 4;
    p.alphabet = alphabet;
    p.solution.Resize(3, 4, kSpace);
    p.entries.Resize(3, 4, kSpace);
    // The picture is read row by row, so it needs at least 12 characters: index 2 is column 2 of
    // row 0, and index 8 is column 0 of row 2. A block is a space in the solution, not in the
    // entries, which are spaces throughout here.
    for (int i = 0; i < 12; ++i) p.solution.Cells()[i] = picture[i] == u'.' ? kSpace : picture[i];
    p.Reindex();
    return p;
}

// Gives the outcomes as text, so that a failed comparison shows their names.
const char* Name(TTypeOutcome outcome) {
    switch (outcome) {
        case TTypeOutcome::Ignored:
            return "Ignored";
        case TTypeOutcome::Rejected:
            return "Rejected";
        case TTypeOutcome::Advanced:
            return "Advanced";
        case TTypeOutcome::EndOfLine:
            return "EndOfLine";
    }
    // Reached only by a value outside the four cases; without it the function would end without
    // returning anything.
    return "?";
}

}  // namespace

TEST(Typing, EntersAndReportsWhereTheCursorGoes) {
    struct Case {
        const char* what;
        int col, row;
        bool across;
        char16_t typed;
        TTypeOutcome outcome;
        int toCol, toRow;
        char16_t stored;  // res at (col, row) afterwards
    } cases[] = {
        {"right, middle of row", 0, 1, true, u'x', TTypeOutcome::Advanced, 1, 1, u'X'},
        {"down, middle of column", 1, 0, false, u'Q', TTypeOutcome::Advanced, 1, 1, u'Q'},
        {"right, last column", 3, 1, true, u'k', TTypeOutcome::EndOfLine, 3, 1, u'K'},
        {"down, last row", 2, 2, false, u'k', TTypeOutcome::EndOfLine, 2, 2, u'K'},
        // The last column matters only when typing rightwards, the last row only downwards.
        {"down, last column", 3, 0, false, u'a', TTypeOutcome::Advanced, 3, 1, u'A'},
        {"right, last row", 1, 2, true, u'a', TTypeOutcome::Advanced, 2, 2, u'A'},
        // The cursor moves on whatever the next cell is.
        {"right, onto a block", 1, 0, true, u'z', TTypeOutcome::Advanced, 2, 0, u'Z'},
        {"space empties", 0, 0, true, u' ', TTypeOutcome::Advanced, 1, 0, u' '},
        {"digit ignored", 0, 0, true, u'7', TTypeOutcome::Rejected, 0, 0, u'*'},
        {"backspace ignored", 0, 0, true, u'\b', TTypeOutcome::Rejected, 0, 0, u'*'},
        {"Cyrillic in Latin", 0, 0, true, u'Ж', TTypeOutcome::Rejected, 0, 0, u'*'},
        {"on a block", 2, 0, true, u'a', TTypeOutcome::Rejected, 2, 0, u'*'},
    };
    for (const Case& c : cases) {
        TPuzzle p = Grid();
        // A filler that no row types makes each write visible, even that of a space. In the table
        // a stored '*' therefore means that the cell was left alone.
        p.entries.Fill(u'*');
        p.cursor.column = uint8_t(c.col);
        p.cursor.row = uint8_t(c.row);
        p.direction = c.across ? TDirection::Across : TDirection::Down;
        const TTypeResult r = TypeChar(p, c.typed);
        EXPECT_STREQ(Name(r.outcome), Name(c.outcome)) << c.what;
        // The result names a cell even when the cursor has nowhere to go: at the last column,
        // typing rightwards at (3, 1) gives (3, 1) back with EndOfLine.
        EXPECT_EQ(r.column, c.toCol) << c.what;
        EXPECT_EQ(r.row, c.toRow) << c.what;
        EXPECT_EQ(p.entries[c.row][c.col], c.stored) << c.what;
        // The caller moves the cursor.
        EXPECT_EQ(p.cursor.column, c.col) << c.what;
        EXPECT_EQ(p.cursor.row, c.row) << c.what;
        // No other cell changes.
        int changed = 0;
        // Each cell that differs from the filler adds one, so the total must be 1 for an accepted
        // key and 0 for a rejected one.
        for (char16_t cell : p.entries.Cells()) changed += cell != u'*';
        EXPECT_EQ(changed, c.stored != u'*' ? 1 : 0) << c.what;
    }
}

// Latin keys are translated by their place on the keyboard, while a capital Serbian letter passes
// as it is. The small ж is not raised to a capital but rejected, and so is Й, which the Serbian
// alphabet lacks. A rejected key comes back in the result as typed.
TEST(Typing, CyrillicPuzzleTranslatesTheKeys) {
    struct Case {
        char16_t typed;
        TTypeOutcome outcome;
        char16_t key;
    } cases[] = {
        {u'w', TTypeOutcome::Advanced, u'Њ'},   {u'y', TTypeOutcome::Advanced, u'З'},
        {u'X', TTypeOutcome::Advanced, u'Џ'},   {u'[', TTypeOutcome::Advanced, u'Ш'},
        {u'\'', TTypeOutcome::Advanced, u'Ћ'},  {u'\\', TTypeOutcome::Advanced, u'Ж'},
        {u'4', TTypeOutcome::Advanced, u' '},   {u'Ж', TTypeOutcome::Advanced, u'Ж'},
        {u'ж', TTypeOutcome::Rejected, u'ж'},   {u'Й', TTypeOutcome::Rejected, u'Й'},
        {u'\b', TTypeOutcome::Rejected, u'\b'},
    };
    for (const Case& c : cases) {
        TPuzzle p = Grid(
            u"ЉЊ.Е"
            u"РТЗУ"
            u".ИОП",
            TAlphabet::SerbianCyrillic);
        p.direction = TDirection::Across;
        const TTypeResult r = TypeChar(p, c.typed);
        EXPECT_STREQ(Name(r.outcome), Name(c.outcome)) << int(c.typed);
        EXPECT_EQ(r.key, c.key) << int(c.typed);
        // A rejected key leaves the space that Grid put there. The key '4' also stores a space, so
        // for that row only the outcome and the key show that it was accepted.
        const char16_t stored = c.outcome == TTypeOutcome::Advanced ? c.key : kSpace;
        EXPECT_EQ(p.entries[0][0], stored) << int(c.typed);
    }
}

TEST(Typing, PuzzlesOfOtherFormatsTakePrintableAsciiAsTypedAndQxvOnesDoNot) {
    struct Case {
        char16_t typed;
        char16_t otherFormat;  // what a puzzle of another format stores; 0 for nothing
        char16_t qxv;          // what a QXV puzzle stores, as it always has
    } cases[] = {
        {u'7', u'7', 0}, {u'0', u'0', 0}, {u'a', u'A', u'A'},     {u'Z', u'Z', u'Z'},
        {u'[', u'[', 0}, {u';', u';', 0}, {u'\\', u'\\', 0},      {u'&', u'&', 0},
        {u'~', u'~', 0}, {u'!', u'!', 0}, {u' ', kSpace, kSpace}, {u'\t', 0, 0},
        {u'\x7f', 0, 0}, {u'é', 0, 0},    {u'Ж', 0, 0},
    };
    for (TPuzzleFormat format :
         {TPuzzleFormat::AcrossLite, TPuzzleFormat::Ipuz, TPuzzleFormat::Jpz, TPuzzleFormat::Qxv}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "format " << int(format) << ", key " << int(c.typed));
            // Digits in the solution do not open a QXV puzzle to them: '7' is still rejected
            // there, while the other formats take it although this solution has no 7.
            TPuzzle p = Grid(
                u"12.C"
                u"DEFG"
                u".HIJ");
            p.format = format;
            p.direction = TDirection::Across;
            p.entries.Fill(u'*');
            // Zero stands for a rejected key and picks both the expected outcome and the untouched
            // filler below. For '[' the other formats expect '[' and QXV expects 0; for 'a' both
            // expect 'A'.
            const char16_t expected = format == TPuzzleFormat::Qxv ? c.qxv : c.otherFormat;
            const TTypeResult r = TypeChar(p, c.typed);
            EXPECT_STREQ(Name(r.outcome),
                         Name(expected ? TTypeOutcome::Advanced : TTypeOutcome::Rejected));
            EXPECT_EQ(p.entries[0][0], expected ? expected : u'*');
        }
    }
}

TEST(Typing, SolvedPuzzleIgnoresEverything) {
    TPuzzle p = Grid();
    p.solved = true;
    p.direction = TDirection::Across;
    const TCellGrid before = p.entries;
    for (char16_t typed : {u'a', u'A', u' ', u'1'}) {
        const TTypeResult r = TypeChar(p, typed);
        EXPECT_EQ(r.outcome, TTypeOutcome::Ignored);
        // The key is handed back unchanged, so a small 'a' is not even made a capital.
        EXPECT_EQ(r.key, typed);
        EXPECT_EQ(r.column, 0);
        EXPECT_EQ(r.row, 0);
    }
    EXPECT_EQ(p.entries, before);
}

TEST(Typing, CursorOutsideTheGridIsRejectedWithoutTouchingCells) {
    struct Case {
        int col, row;
    } cases[] = {{4, 0}, {0, 3}, {255, 255}};
    // The first two cursors are one past the last column and one past the last row; 255 is the
    // largest value a uint8_t holds.
    for (const Case& c : cases) {
        TPuzzle p = Grid();
        p.cursor.column = uint8_t(c.col);
        p.cursor.row = uint8_t(c.row);
        p.direction = TDirection::Across;
        const TCellGrid before = p.entries;
        EXPECT_EQ(TypeChar(p, u'a').outcome, TTypeOutcome::Rejected) << c.col << "," << c.row;
        // The whole grid is compared because a stray write could land in a real cell: counted row
        // by row, (4, 0) is index 4, the first cell of row 1.
        EXPECT_EQ(p.entries, before);
    }
    // An empty puzzle has no cell to type into.
    TPuzzle empty;
    EXPECT_EQ(TypeChar(empty, u'a').outcome, TTypeOutcome::Rejected);
}
