#include "model/puzzle.h"

#include <gtest/gtest.h>

using namespace plenwick;

namespace {

// 3 rows x 4 columns; '.' in the picture is a block cell.
TPuzzle SmallPuzzle(std::u16string_view picture =
                        u"AB.C"
                        u"DEFG"
                        u".HIJ") {
    TPuzzle p;
    p.mx = 3;
    p.my = 4;
    p.mat.Resize(3, 4, kSpace);
    p.res.Resize(3, 4, kSpace);
    for (int i = 0; i < 12; ++i) p.mat.Cells()[i] = picture[i] == u'.' ? kSpace : picture[i];
    p.Reindex();
    return p;
}

}  // namespace

TEST(PuzzleModel, CluesOfTheWordsThroughTheCursor) {
    TPuzzle p = SmallPuzzle();
    // Grid order in words: x is the row, y the column.
    p.words = {{true, 1, 0, 4, 0}, {false, 0, 1, 3, 0}, {true, 1, 2, 2, 0}};
    p.Desc = {"row one", "column one", "later row word"};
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
        p.posX = c.col;
        p.posY = c.row;
        EXPECT_EQ(p.GetDescriptionH(), c.h) << int(c.col) << "," << int(c.row);
        EXPECT_EQ(p.GetDescriptionV(), c.v) << int(c.col) << "," << int(c.row);
    }
}

TEST(PuzzleModel, WordRunningPastColumn255DoesNotWrap) {
    TPuzzle p = SmallPuzzle();
    p.words = {{true, 0, 250, 10, 0}};
    p.Desc = {"far"};
    p.Reindex();
    p.posX = 1;
    p.posY = 0;
    EXPECT_EQ(p.GetDescriptionH(), "");
}

TEST(PuzzleModel, SolvedComparesLetterCellsExactly) {
    TPuzzle p = SmallPuzzle();
    EXPECT_FALSE(p.IsSolved());
    p.res = p.mat;
    EXPECT_TRUE(p.IsSolved());
    p.res[0][2] = u'Z';  // a letter in a block cell does not matter
    EXPECT_TRUE(p.IsSolved());
    p.res[0][0] = u'a';  // case differs: wrong
    EXPECT_FALSE(p.IsSolved());

    TPuzzle empty = SmallPuzzle(
        u"...."
        u"...."
        u"....");
    EXPECT_TRUE(empty.IsSolved());
}

TEST(PuzzleModel, SeparatorsUseScreenOrderAndIgnoreCellsOutsideTheGrid) {
    TPuzzle p = SmallPuzzle();
    p.dotV = {{2, 1}, {2, 1}, {200, 200}};  // column 2, row 1; a duplicate; far outside
    p.dotH = {{3, 0}};
    p.Reindex();
    EXPECT_TRUE(p.IsDotV(2, 1));
    EXPECT_FALSE(p.IsDotV(1, 2));
    EXPECT_FALSE(p.IsDotH(2, 1));
    EXPECT_TRUE(p.IsDotH(3, 0));
    EXPECT_TRUE(p.IsDotV(200, 200));  // still in the list, though no drawn cell is there
}

TEST(PuzzleModel, IndexedClueLookupAgreesWithScanningTheWords) {
    // Overlapping, out-of-grid and over-long words; the scan is the rule, the index a shortcut.
    // Words added after an index was built are scanned too.
    TPuzzle scanned = SmallPuzzle();
    scanned.words = {{true, 1, 0, 4, 0},     {true, 1, 2, 9, 0}, {false, 0, 1, 3, 0},
                     {false, 1, 1, 1, 0},    {true, 7, 0, 4, 0}, {false, 0, 9, 2, 0},
                     {true, 2, 255, 255, 0}, {false, 2, 3, 0, 0}};
    for (int i = 0; i < int(scanned.words.size()); ++i) scanned.Desc << QString::number(i);
    TPuzzle indexed = scanned;
    indexed.Reindex();
    for (uint8_t row = 0; row < 3; ++row)
        for (uint8_t col = 0; col < 4; ++col) {
            scanned.posX = indexed.posX = col;
            scanned.posY = indexed.posY = row;
            EXPECT_EQ(indexed.GetDescriptionH(), scanned.GetDescriptionH()) << col << "," << row;
            EXPECT_EQ(indexed.GetDescriptionV(), scanned.GetDescriptionV()) << col << "," << row;
        }
}
