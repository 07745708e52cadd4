#include "core/puzzle.h"

#include <gtest/gtest.h>

using namespace plenwick;

namespace {

// 3 rows x 4 columns; '.' in the picture is a block cell.
TPuzzle SmallPuzzle(std::u16string_view picture =
                        u"AB.C"
                        u"DEFG"
                        u".HIJ") {
    TPuzzle p;
    p.rows = 3;
    p.columns = 4;
    p.solution.Resize(3, 4, kSpace);
    p.entries.Resize(3, 4, kSpace);
    for (int i = 0; i < 12; ++i) p.solution.Cells()[i] = picture[i] == u'.' ? kSpace : picture[i];
    p.Reindex();
    return p;
}

}  // namespace

TEST(PuzzleModel, CluesOfTheWordsThroughTheCursor) {
    TPuzzle p = SmallPuzzle();
    // Grid order in words: x is the row, y the column.
    p.words = {{true, 1, 0, 4}, {false, 0, 1, 3}, {true, 1, 2, 2}};
    p.clues = {"row one", "column one", "later row word"};
    p.Reindex();

    struct Case {
        uint8_t col, row;
        const char* h;
        const char* v;
    } cases[] = {
        {0, 1, "row one", ""},            // only a horizontal word
        {1, 0, "", "column one"},         // only a vertical word
        {1, 1, "row one", "column one"},  // both
        {2, 1, "later row word", ""},     // two horizontal words: the later one
        {2, 0, "", ""},                   // block cell
        {3, 2, "", ""},                   // letter cell no word covers
    };
    for (const Case& c : cases) {
        p.cursor.column = c.col;
        p.cursor.row = c.row;
        EXPECT_EQ(p.AcrossClue(), c.h) << int(c.col) << "," << int(c.row);
        EXPECT_EQ(p.DownClue(), c.v) << int(c.col) << "," << int(c.row);
    }
}

TEST(PuzzleModel, WordRunningPastColumn255DoesNotWrap) {
    TPuzzle p = SmallPuzzle();
    p.words = {{true, 0, 250, 10}};
    p.clues = {"far"};
    p.Reindex();
    p.cursor.column = 1;
    p.cursor.row = 0;
    EXPECT_EQ(p.AcrossClue(), "");
}

TEST(PuzzleModel, SolvedComparesLetterCellsExactly) {
    TPuzzle p = SmallPuzzle();
    EXPECT_FALSE(p.IsSolved());
    p.entries = p.solution;
    EXPECT_TRUE(p.IsSolved());
    p.entries[0][2] = u'Z';  // a letter in a block cell does not matter
    EXPECT_TRUE(p.IsSolved());
    p.entries[0][0] = u'a';  // case differs: wrong
    EXPECT_FALSE(p.IsSolved());

    TPuzzle empty = SmallPuzzle(
        u"...."
        u"...."
        u"....");
    EXPECT_TRUE(empty.IsSolved());
}

TEST(PuzzleModel, SeparatorsUseScreenOrderAndIgnoreCellsOutsideTheGrid) {
    TPuzzle p = SmallPuzzle();
    p.dottedTopEdges = {{2, 1}, {2, 1}, {200, 200}};  // column 2, row 1; a duplicate; far outside
    p.dottedLeftEdges = {{3, 0}};
    p.Reindex();
    EXPECT_TRUE(p.HasDottedTopEdge(2, 1));
    EXPECT_FALSE(p.HasDottedTopEdge(1, 2));
    EXPECT_FALSE(p.HasDottedLeftEdge(2, 1));
    EXPECT_TRUE(p.HasDottedLeftEdge(3, 0));
    EXPECT_TRUE(p.HasDottedTopEdge(200, 200));  // still in the list, though no drawn cell is there
}

TEST(PuzzleModel, IndexedClueLookupAgreesWithScanningTheWords) {
    // Overlapping, out-of-grid and over-long words; the scan is the rule, the index a shortcut.
    // Words added after an index was built are scanned too.
    TPuzzle scanned = SmallPuzzle();
    scanned.words = {{true, 1, 0, 4}, {true, 1, 2, 9},  {false, 0, 1, 3},    {false, 1, 1, 1},
                     {true, 7, 0, 4}, {false, 0, 9, 2}, {true, 2, 255, 255}, {false, 2, 3, 0}};
    for (int i = 0; i < int(scanned.words.size()); ++i) scanned.clues << QString::number(i);
    TPuzzle indexed = scanned;
    indexed.Reindex();
    for (uint8_t row = 0; row < 3; ++row)
        for (uint8_t col = 0; col < 4; ++col) {
            scanned.cursor.column = indexed.cursor.column = col;
            scanned.cursor.row = indexed.cursor.row = row;
            EXPECT_EQ(indexed.AcrossClue(), scanned.AcrossClue()) << col << "," << row;
            EXPECT_EQ(indexed.DownClue(), scanned.DownClue()) << col << "," << row;
        }
}
