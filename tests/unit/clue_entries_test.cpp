// The clue lists' entries: each direction by number, with the grid's numbers for a puzzle whose
// file gives none, and where a click on a clue puts the cursor.

#include <gtest/gtest.h>

#include "core/clueentries.h"
#include "core/solvingaids.h"

namespace plenwick {
namespace {

// 3 rows x 4 columns:  A B C #
//                      D E F G
//                      H I J K
// The words are listed out of number order, as a QXV file may list them.
TPuzzle SmallPuzzle() {
    TPuzzleContent c;
    c.rows = 3;
    c.columns = 4;
    c.solution.Resize(3, 4, kSpace);
    const char16_t* rows[] = {u"ABC ", u"DEFG", u"HIJK"};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 4; ++col) c.solution[r][col] = rows[r][col];
    c.words = {{true, 2, 0, 4},  {false, 0, 1, 3}, {true, 0, 0, 3},
               {false, 0, 0, 3}, {true, 1, 0, 4},  {false, 1, 3, 2}};
    c.clues = {"third across", "down at 2",     "first across",
               "down at 1",    "second across", "down at 5"};
    c.Reindex();
    return TPuzzle(std::move(c));
}

struct TListed {
    int number;
    const char* text;
    int word;
};

void ExpectList(const TClueList& list, const std::vector<TListed>& expected) {
    ASSERT_EQ(size_t(list.Count()), expected.size());
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].number, expected[size_t(i)].number);
        EXPECT_EQ(list.Text(i), QString::fromUtf8(expected[size_t(i)].text));
        EXPECT_EQ(list[i].word, expected[size_t(i)].word);
    }
}

TEST(ClueEntries, QxvWordsAreNumberedInReadingOrderAndListedByNumber) {
    const TPuzzle p = SmallPuzzle();
    const TClueEntries entries = ListClues(p);
    // The cells that start words, in reading order: (0,0) 1, (1,0) 2, (0,1) 3, (3,1) 4, (0,2) 5.
    ExpectList(entries.across,
               {{1, "first across", 2}, {3, "second across", 4}, {5, "third across", 0}});
    ExpectList(entries.down, {{1, "down at 1", 3}, {2, "down at 2", 1}, {4, "down at 5", 5}});
    EXPECT_EQ(entries.rowOfWord, (std::vector<int32_t>{2, 1, 0, 0, 1, 2}));
}

TEST(ClueEntries, FileNumbersAreKeptAndEqualNumbersKeepTheFileOrder) {
    TPuzzle p = SmallPuzzle();
    p.clueNumbers = {7, 7, 2, 1, 7, 3};
    p.cellNumbers.assign(12, 0);
    p.clues.removeLast();  // a word without a clue still gets its row
    const TClueEntries entries = ListClues(p);
    ExpectList(entries.across,
               {{2, "first across", 2}, {7, "third across", 0}, {7, "second across", 4}});
    ExpectList(entries.down, {{1, "down at 1", 3}, {3, "", 5}, {7, "down at 2", 1}});
}

TEST(ClueEntries, TheCursorGoesToTheFirstEmptyCellOrTheFirstCellOfAFullWord) {
    struct TCase {
        const char* name;
        int word;
        std::vector<TCell> filled;
        TCell expected;
    };
    const TCase cases[] = {
        {"empty word", 4, {}, {0, 1}},
        {"first cells filled", 4, {{0, 1}, {1, 1}}, {2, 1}},
        {"a gap after a letter", 1, {{1, 0}, {1, 2}}, {1, 1}},
        {"full word", 2, {{0, 0}, {1, 0}, {2, 0}}, {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPuzzle p = SmallPuzzle();
        for (const TCell cell : c.filled) p.entries[cell.row][cell.column] = u'X';
        const std::optional<TCursorPlace> place = WordStart(p, c.word);
        ASSERT_TRUE(place.has_value());
        EXPECT_EQ(place->cell, c.expected);
    }
}

}  // namespace
}  // namespace plenwick
