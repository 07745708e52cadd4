// The grid bitmap is painted cell by cell and with direct pixel writes, yet after every action it
// must hold exactly what the plain QPainter pass (DrawGridReference) would give from the same
// canvas state, and every pixel that changed must be repainted on screen.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <functional>
#include <random>
#include <vector>

#include "app/mainform.h"
#include "core/solvingaids.h"
#include "display/cluepanel.h"
#include "display/gridreference.h"
#include "display/gridrenderer.h"
#include "paint_log.h"

namespace plenwick {
namespace {

// Bitmaps start out filled with this, so a pixel that one pass paints and the other leaves alone
// shows up as a difference.
constexpr QRgb kSentinel = 0xFFFF00FF;  // never a colour the grid uses

// Characters whose glyphs stay in their cells, and some that do not: wide ones that spill over
// the neighbours' edges, a combining mark, a symbol that may come from a colour font, a lone
// surrogate.
const char16_t kOrdinary[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\u0402\u0416\u0428\u0409\u040A\u0424wmjg";
// The closing zero is never picked: Pick leaves out the last element, which in the string arrays
// is the terminator.
const char16_t kOdd[] = {0x2E3B, 0x2E3A, 0x01FA, 0xFDFD, 0x2014, 0x0301,
                         0x263A, 0xD800, 0x3000, 0x4E2D, 0x0000};

// The numbers of std::mt19937 are fixed by the standard, while those of the library's
// distributions are not. Taking a plain remainder therefore gives the same sequence everywhere,
// and the seed and step in a failure message are enough to repeat it.
class TRandom {
  public:
    explicit TRandom(uint32_t seed) : engine_(seed) {}
    // Gives 0 to n - 1. For n of zero or less it gives 0 without drawing a number, so the sequence
    // does not advance.
    int Below(int n) { return n <= 0 ? 0 : int(engine_() % uint32_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <size_t N>
    char16_t Pick(const char16_t (&from)[N]) {
        // N counts the last element, and Below(N - 1) stops one index short of it. An array passed
        // here must end in an element that is not meant to be picked.
        return from[Below(int(N) - 1)];
    }

  private:
    std::mt19937 engine_;
};

// A random grid: letters and blocks, separators also on the outer edges and outside the grid,
// entries right, wrong, empty or odd.
TPuzzle RandomPuzzle(TRandom& rnd, int rows, int cols, bool oddLetters) {
    TPuzzle p;
    p.rows = uint8_t(rows);
    p.columns = uint8_t(cols);
    p.solution.Resize(rows, cols, kSpace);
    p.entries.Resize(rows, cols, kSpace);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // About a fifth of the cells stay blocks, and about a fifth of those hold an entry all
            // the same, which both passes must treat alike.
            if (rnd.Chance(20)) {
                if (rnd.Chance(20))
                    p.entries[r][c] = rnd.Pick(kOrdinary);  // a block holding a letter
                continue;
            }
            p.solution[r][c] = rnd.Pick(kOrdinary);
            // A quarter of the letter cells get the right entry and a quarter any ordinary letter,
            // which may happen to be right. The third quarter gets an odd character three times in
            // ten if these are asked for, and all the rest stay empty.
            const int kind = rnd.Below(4);
            p.entries[r][c] = kind == 0                                   ? p.solution[r][c]
                              : kind == 1                                 ? rnd.Pick(kOrdinary)
                              : kind == 2 && oddLetters && rnd.Chance(30) ? rnd.Pick(kOdd)
                                                                          : kSpace;
        }
    // From none to rows * cols / 4 + 1 separators: a grid of 6 x 8 gets 0 to 13. Column and row
    // may equal the grid's size, which puts a separator one cell past the last.
    for (int i = rnd.Below(rows * cols / 4 + 2); i > 0; --i) {
        const TCell at{uint8_t(rnd.Below(cols + 1)), uint8_t(rnd.Below(rows + 1))};
        (rnd.Chance(50) ? p.dottedLeftEdges : p.dottedTopEdges).push_back(at);
    }
    // One separator in the first column and one in the first row are certain, so the outer edges
    // are covered in every grid whatever the numbers drawn above.
    p.dottedLeftEdges.push_back({0, uint8_t(rnd.Below(rows))});
    p.dottedTopEdges.push_back({uint8_t(rnd.Below(cols)), 0});
    p.Reindex();
    p.markEntries = rnd.Chance(50);
    // The cursor is placed without regard to the solution, so it can also stand on a block.
    p.cursor.column = uint8_t(rnd.Below(cols));
    p.cursor.row = uint8_t(rnd.Below(rows));
    return p;
}

// The first differing pixel, for a readable failure.
std::string FirstDifference(const QImage& a, const QImage& b) {
    // Sizes come first, since the loop reads both images at the coordinates of the first.
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16)
                    .toStdString();
    return "same";
}

// A pixel that differs between the bitmaps but lies outside `covered`, or an empty string.
std::string UncoveredChange(const QImage& before, const QImage& after, const QRegion& covered) {
    // Both images must have the same size and 32 bits per pixel, because the rows are read as
    // QRgb. Nothing here checks that; the callers skip steps in which the size changed.
    for (int y = 0; y < after.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        // Most of the time is saved here: rows that are equal need no test of single pixels
        // against the region.
        if (std::equal(a, a + after.width(), b)) continue;
        for (int x = 0; x < after.width(); ++x)
            if (a[x] != b[x] && !covered.contains(QPoint(x, y)))
                return QStringLiteral("pixel %1,%2").arg(x).arg(y).toStdString();
    }
    return {};
}

bool SamePixels(const QImage& a, const QImage& b) {
    // Converting both to one format leaves alpha and the way of storing a pixel out of the
    // comparison.
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// --- the full pass -----------------------------------------------------------------------------

struct TGeometry {
    // The extras are added to the natural size, which for 7 columns is 7 * 20 + 2 = 142. An
    // extraWidth of -7 then makes a window 135 wide, while the bitmap keeps its own size.
    const char* what;
    int extraWidth;   // window width - (columns * 20 + 2)
    int extraHeight;  // window height - (rows * 20 + 2)
    QSize extraBitmap;
};

// 7 grids, 8 geometries and 4 variants make 224 combinations, each drawn up to three times. One
// generator runs through all of them, so adding or removing a combination changes the puzzles of
// those after it.
TEST(FastFullPass, EqualsTheReferenceOnVariedGrids) {
    const TGeometry geometries[] = {
        {"window as loaded", 0, 0, {0, 0}},
        {"window grown by the clue panel", 0, 57, {0, 0}},
        {"window wider than the bitmap", 9, 30, {0, 0}},
        {"window narrower than the bitmap", -7, 30, {0, 0}},
        {"window no taller than the bitmap", 0, -1, {0, 0}},
        {"window shorter than the grid", 0, -15, {0, 0}},
        {"bitmap larger than the grid", 0, 40, {13, 21}},
        {"bitmap smaller than the grid", 0, 40, {-9, -9}},
    };
    const struct {
        const char* what;
        int rows, cols;
        bool odd;
    } grids[] = {
        {"one cell", 1, 1, false},     {"one row", 1, 9, false}, {"one column", 8, 1, false},
        {"small", 5, 7, false},        {"tall", 17, 6, false},   {"with odd letters", 9, 11, true},
        {"larger, odd", 23, 19, true},
    };
    TRandom rnd(20240611);
    for (const auto& grid : grids)
        for (const auto& geometry : geometries)
            for (int variant = 0; variant < 4; ++variant) {
                TPuzzle p = RandomPuzzle(rnd, grid.rows, grid.cols, grid.odd);
                // The column lies 0 to 2 cells past the last one. Neither pass may then take for
                // granted that the cursor has a cell.
                if (variant == 1)
                    p.cursor.column = uint8_t(grid.cols + rnd.Below(3));  // cursor off the grid
                const QSize size = GridBitmapSize(p) + geometry.extraBitmap;
                // The smaller bitmap can lose a whole side on a small grid, and a QImage of such a
                // size would be null.
                if (size.isEmpty()) continue;
                QImage fast(size, QImage::Format_RGB32);
                fast.fill(kSentinel);
                // Both images start from the same fill, so a part that the passes do not reach has
                // to be untouched in both.
                QImage reference = fast;
                TGridRenderer renderer;
                // The renderer keeps its own state from pass to pass. The reference is handed this
                // one each time, and the two are compared after every pass.
                TCanvasState state;
                const int width = p.columns * 20 + 2 + geometry.extraWidth;
                const int height = p.rows * 20 + 2 + geometry.extraHeight;
                // The first pass draws with the black pen, later ones with what the previous left.
                for (int pass = 0; pass < 3; ++pass) {
                    renderer.DrawGrid(fast, p, width, height);
                    DrawGridReference(reference, p, width, height, state);
                    ASSERT_TRUE(fast == reference)
                        << grid.what << ", " << geometry.what << ", variant " << variant
                        << ", pass " << pass << ": " << FirstDifference(fast, reference);
                    ASSERT_EQ(renderer.State(), state)
                        << grid.what << ", " << geometry.what << ", pass " << pass;
                    // Between passes the player moves and types.
                    p.cursor.column = uint8_t(rnd.Below(grid.cols + (variant == 1 ? 2 : 0)));
                    p.cursor.row = uint8_t(rnd.Below(grid.rows));
                    // In variant 1 the column drawn above can be one or two past the last, where
                    // there is no entry to write.
                    if (p.IsInside(p.cursor.column, p.cursor.row))
                        p.entries[p.cursor.row][p.cursor.column] = rnd.Pick(kOrdinary);
                }
            }
}

TEST(FastFullPass, ArraysSmallerThanTheSizeAreDrawnAsFarAsTheyReach) {
    TRandom rnd(7);
    TPuzzle p = RandomPuzzle(rnd, 6, 8, false);
    // The puzzle still says 6 rows of 8, but the entries end after row 3 and the solution after
    // column 4. Reading either by the puzzle's size would go past its end.
    p.entries.Resize(4, 8, u'Q');
    p.solution.Resize(6, 5, u'Q');
    // Column 2 of row 3 lies inside both arrays, though in the last row that the entries have.
    p.cursor.column = 2;
    p.cursor.row = 3;
    QImage fast(GridBitmapSize(p), QImage::Format_RGB32);
    fast.fill(kSentinel);
    QImage reference = fast;
    TGridRenderer renderer;
    TCanvasState state;
    // The second pass starts with the state left by the first, which the first could not show.
    for (int pass = 0; pass < 2; ++pass) {
        renderer.DrawGrid(fast, p, fast.width(), fast.height() + 1);
        DrawGridReference(reference, p, reference.width(), reference.height() + 1, state);
        ASSERT_TRUE(fast == reference) << FirstDifference(fast, reference);
        EXPECT_EQ(renderer.State(), state);
    }
}

TEST(FastFullPass, OtherBitmapFormatsGiveTheSamePixels) {
    TRandom rnd(11);
    const TPuzzle p = RandomPuzzle(rnd, 6, 9, false);
    // A premultiplied 32-bit format, one with three bytes per pixel and one with 16 bits. Writing
    // whole QRgb values into the last two would spoil neighbouring pixels, so the renderer has to
    // mind the format it is given.
    for (QImage::Format format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888, QImage::Format_RGB16}) {
        QImage fast(GridBitmapSize(p), format);
        fast.fill(Qt::white);
        QImage reference = fast;
        TGridRenderer renderer;
        TCanvasState state;
        renderer.DrawGrid(fast, p, fast.width(), fast.height() + 1);
        DrawGridReference(reference, p, reference.width(), reference.height() + 1, state);
        // With 16 bits the colours are rounded when stored; both passes must have come to the same
        // rounded values.
        EXPECT_TRUE(SamePixels(fast, reference)) << "format " << int(format);
        EXPECT_EQ(renderer.State(), state);
    }
}

// --- cell by cell ------------------------------------------------------------------------------

// Random changes to a puzzle between redraws, then Redraw must give the reference's pixels and
// report every changed pixel.
TEST(CellRedraw, AnySequenceOfChangesGivesTheFullPassPixels) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        TRandom rnd(seed);
        // The seeds give 10, 11 and 12 rows, and only the third puts odd letters into the grid.
        TPuzzle p = RandomPuzzle(rnd, 9 + int(seed), 12, seed == 3);
        QImage bmp(GridBitmapSize(p), QImage::Format_RGB32);
        bmp.fill(kSentinel);
        QImage reference = bmp;
        TGridRenderer renderer;
        TCanvasState state;
        const int width = bmp.width();
        for (int step = 0; step < 1500; ++step) {
            // Half of the steps type, a quarter move the cursor, and 17 in a hundred make one of
            // the rarer changes. The remaining 8 change nothing in the puzzle, so that a redraw
            // without a reason is tried as well.
            const int what = rnd.Below(100);
            if (what < 50) {
                if (p.IsInside(p.cursor.column, p.cursor.row))
                    p.entries[p.cursor.row][p.cursor.column] =
                        rnd.Chance(90) ? rnd.Pick(kOrdinary) : kSpace;
                // The cursor stops at the last column: with 12 columns, 11 stays 11, and the next
                // letters typed there replace one another.
                p.cursor.column = uint8_t(std::min(p.cursor.column + 1, p.columns - 1));
            } else if (what < 75) {
                p.cursor.column = uint8_t(rnd.Below(p.columns));
                p.cursor.row = uint8_t(rnd.Below(p.rows));
            } else if (what < 80) {
                p.markEntries = !p.markEntries;
            } else if (what < 84) {
                // These cells are mostly away from the cursor, so Redraw has to find them itself;
                // looking only at the cursor's old and new cell would miss them.
                for (int i = 0; i < 3; ++i)
                    p.entries[rnd.Below(p.rows)][rnd.Below(p.columns)] =
                        seed == 3 && rnd.Chance(20) ? rnd.Pick(kOdd) : rnd.Pick(kOrdinary);
            } else if (what < 86) {
                // Many cells change at once here, unlike the few of the other steps.
                p.entries = p.solution;
            } else if (what < 88) {
                p.dottedLeftEdges.push_back(
                    {uint8_t(rnd.Below(p.columns)), uint8_t(rnd.Below(p.rows))});
                // Reindex follows a change of the separators, as in RandomPuzzle. The steps that
                // change entries or the solution go without it.
                p.Reindex();
            } else if (what < 90) {
                // A letter cell can become a block and a block a letter cell, while the entry
                // stays as it was.
                p.solution[rnd.Below(p.rows)][rnd.Below(p.columns)] =
                    rnd.Chance(50) ? kSpace : u'K';
            } else if (what < 92) {
                bmp.setPixel(1 + rnd.Below(bmp.width() - 1), 1 + rnd.Below(bmp.height() - 1),
                             kSentinel);  // someone else drew into the bitmap
                // The reference takes over the foreign pixel. Both sides then start from the same
                // bitmap, and the pixel must end up the same in both, painted over or not.
                reference = bmp.copy();
            }
            // Copied after the foreign pixel was set, so that only what Redraw itself changes has
            // to be in its region.
            const QImage before = bmp.copy();
            // The window is 1 to 80 pixels taller than the bitmap and changes at nearly every
            // step, as it does when clues of other lengths are shown below the grid.
            const int height = bmp.height() + 1 + rnd.Below(80);
            const QRegion changed = renderer.Redraw(bmp, p, width, height);
            DrawGridReference(reference, p, width, height, state);
            ASSERT_TRUE(bmp == reference)
                << "seed " << seed << ", step " << step << ": " << FirstDifference(bmp, reference);
            ASSERT_EQ(renderer.State(), state) << "seed " << seed << ", step " << step;
            // The region may be larger than the change, but a changed pixel outside it would stay
            // stale on screen.
            ASSERT_EQ(UncoveredChange(before, bmp, changed), "")
                << "seed " << seed << ", step " << step << " changed it but did not report it";
        }
    }
}

// A grid of 6 x 6 without blocks in which every entry is right. The cells differ only in their
// separators and the cursor, so a refusal of DrawCells comes from what the test did and not from
// the puzzle drawn.
class DrawCellsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TRandom rnd(5);
        p = RandomPuzzle(rnd, 6, 6, false);
        for (int r = 0; r < p.rows; ++r)
            for (int c = 0; c < p.columns; ++c) p.solution[r][c] = u'A';
        p.entries = p.solution;
        p.cursor.column = 0;
        p.cursor.row = 0;
        bmp = QImage(GridBitmapSize(p), QImage::Format_RGB32);
        bmp.fill(Qt::white);
    }
    bool Move(int column, int row) {
        // The old cell is noted before the cursor moves, since both it and the new one look
        // different afterwards. The cursor has moved even when the result is false, so a test that
        // goes on after a refusal needs a full pass first.
        const std::vector<QPoint> cells = {{p.cursor.column, p.cursor.row}, {column, row}};
        p.cursor.column = uint8_t(column);
        p.cursor.row = uint8_t(row);
        return renderer.DrawCells(bmp, p, bmp.width(), bmp.height() + 1, cells);
    }

    TPuzzle p;
    QImage bmp;
    TGridRenderer renderer;
};

TEST_F(DrawCellsTest, RefusesWhenTheEdgesWouldChangeColour) {
    renderer.DrawGrid(bmp, p, bmp.width(), bmp.height() + 1);  // black edges, navy pen left
    EXPECT_FALSE(Move(1, 0)) << "the next full pass draws every edge navy";
    // The edges are navy now and stay so in later passes, which leaves nothing in the way of
    // drawing single cells.
    renderer.DrawGrid(bmp, p, bmp.width(), bmp.height() + 1);
    EXPECT_TRUE(Move(2, 0));
}

TEST_F(DrawCellsTest, RefusesABitmapItDidNotDrawLast) {
    renderer.DrawGrid(bmp, p, bmp.width(), bmp.height() + 1);
    // After two full passes a move would be accepted, as the test above shows, so the refusal
    // below is due to the changed pixel alone.
    renderer.DrawGrid(bmp, p, bmp.width(), bmp.height() + 1);
    bmp.setPixel(5, 5, kSentinel);
    EXPECT_FALSE(Move(1, 0));
    // A copy has the same pixels but is another image than the one the renderer drew.
    QImage other = bmp.copy();
    EXPECT_FALSE(renderer.DrawCells(other, p, bmp.width(), bmp.height() + 1, {{1, 0}}));
}

// Which character spills over depends on the fonts a machine has: the three-em dash and the
// Bismillah ligature are wide where a font has them, and DejaVu Sans, which the package list
// installs, draws the per-ten-thousand sign 19 pixels wide. The widest of them is taken.
char16_t LetterWiderThanACell() {
    const QFontMetrics metrics(LetterFont());
    // Zero stands for no character: it is returned if no advance is over 18, so 19 is enough and
    // 18 is not.
    char16_t widest = 0;
    int widestAdvance = 0;
    for (const char16_t ch : {u'\u2E3B', u'\uFDFD', u'\u2E3A', u'\u2031'}) {
        const int advance = metrics.horizontalAdvance(QString(QChar(ch)));
        // Only a larger advance replaces the one found, so of equally wide characters the first in
        // the list stays.
        if (advance > widestAdvance) {
            widest = ch;
            widestAdvance = advance;
        }
    }
    return widestAdvance > 18 ? widest : 0;
}

TEST_F(DrawCellsTest, RefusesALetterWiderThanItsCell) {
    const char16_t wide = LetterWiderThanACell();
    // A machine without a suitable font fails the test here, as the refusal could not be tried at
    // all.
    ASSERT_NE(wide, 0) << "no installed font draws any of the wide characters over 18 pixels";
    renderer.DrawGrid(bmp, p, bmp.width(), bmp.height() + 1);
    renderer.DrawGrid(bmp, p, bmp.width(), bmp.height() + 1);
    p.entries[0][0] = wide;  // its box reaches over the next cell's edge
    EXPECT_FALSE(renderer.DrawCells(bmp, p, bmp.width(), bmp.height() + 1, {{0, 0}}));
    // An ordinary letter in the same cell is accepted without a full pass in between. That shows
    // the refusal was about the letter, and that it did not spoil the state the renderer relies
    // on.
    p.entries[0][0] = u'B';
    EXPECT_TRUE(renderer.DrawCells(bmp, p, bmp.width(), bmp.height() + 1, {{0, 0}}));
}

// --- the clue panel ----------------------------------------------------------------------------

QImage Icon(const char* resource) {
    QImage icon(QString::fromLatin1(resource));
    // The test needs no particular picture, since the panel under test and the fresh one are given
    // the same images.
    return icon.isNull() ? QImage(16, 16, QImage::Format_ARGB32) : icon;
}

// The panel redraws only its texts while its layout stays; the pixels must be those of a
// panel drawn afresh.
TEST(CluePanelRedraw, AnySequenceOfCursorMovesGivesTheFullPixels) {
    const QImage right = Icon(":/icons/chevron-right.png");
    const QImage down = Icon(":/icons/chevron-down.png");
    TRandom rnd(31);
    TPuzzle p = RandomPuzzle(rnd, 7, 9, false);
    for (int i = 0; i < 30; ++i) {
        const bool h = rnd.Chance(50);
        const int length = 2 + rnd.Below(5);
        // The words take no notice of blocks or of each other and can run past the grid's edge:
        // length 6 from column 8 of 9 does. A cell may lie in several words or in none.
        p.words.push_back({h, uint8_t(rnd.Below(7)), uint8_t(rnd.Below(9)), uint8_t(length)});
        QString clue = QStringLiteral("Clue %1").arg(i);
        // Up to 11 more words, so that clues take different numbers of lines and the panel's
        // layout changes as the cursor moves. The ring above and the tail of the j below reach far
        // up and down in a line.
        for (int k = rnd.Below(12); k > 0; --k) clue += QStringLiteral(" word\u00C5j");
        if (rnd.Chance(10)) clue += QStringLiteral("\nsecond line");
        p.clues << clue;
    }
    p.title = QStringLiteral("A title");
    TCluePanel panel(right, down);
    bool greyPen = false;  // the separator's pen turns grey with the first clue drawn
    int width = p.columns * 20 + 2;
    for (int step = 0; step < 1500; ++step) {
        const int what = rnd.Below(100);
        if (what < 70) {
            p.cursor.column = uint8_t(rnd.Below(p.columns));
            p.cursor.row = uint8_t(rnd.Below(p.rows));
        } else if (what < 85) {
            p.direction = p.TypingAcross() ? TDirection::Down : TDirection::Across;
        } else if (what < 92) {
            // The clue becomes very short or empty, which may or may not be one of those on show.
            p.clues[rnd.Below(int(p.clues.size()))] =
                rnd.Chance(50) ? QStringLiteral("W") : QString();
        } else if (what < 95) {
            p.title =
                rnd.Chance(50) ? QStringLiteral("Another, longer title") : QStringLiteral("T");
        } else {
            // One of three widths, which may be the current one. A real change makes the lines
            // wrap differently.
            width = p.columns * 20 + 2 + rnd.Below(3);
        }
        const QImage before = panel.Image().copy();
        const int height = panel.Update(p, width);

        // The fresh panel has no earlier drawing to build on, so its picture is what the panel
        // under test has to match.
        TCluePanel fresh(right, down);
        if (greyPen) {
            // A fresh panel has not drawn a clue yet, so its separator would still have the first
            // pen. This copy has a text in every clue and its cursor at the start of a word, on a
            // cell made a letter, so that a clue is drawn and the pen turns grey.
            TPuzzle clue = p;
            for (QString& text : clue.clues) text = QStringLiteral("x");
            const TWord& w = clue.words[0];
            clue.cursor.column = w.column;
            clue.cursor.row = w.row;
            clue.solution[w.row][w.column] = u'A';
            fresh.Update(clue, width + 1);  // another layout: the next pass is whole
        }
        EXPECT_EQ(fresh.Update(p, width), height);
        ASSERT_TRUE(panel.Image() == fresh.Image())
            << "step " << step << ": " << FirstDifference(panel.Image(), fresh.Image());
        const int lineWidth = TCluePanel::ClueLineWidth(width);
        // Worked out after the comparison, because a clue drawn in this step matters for the
        // separator of the next one. Once true it stays true, as the panel lives through all the
        // steps.
        greyPen = greyPen || !WrapClue(p.AcrossClue(), lineWidth).isEmpty() ||
                  !WrapClue(p.DownClue(), lineWidth).isEmpty();
        // A panel of another size has no pixels to set against the old ones, and UncoveredChange
        // needs equal sizes.
        if (before.size() != panel.Image().size()) continue;
        // Changed counts from the top of the window and the image from its own. With 7 rows the
        // panel begins at 7 * 20 + 1 = 141, so the rectangle moves up by that much.
        const QRect changed = panel.Changed().translated(0, -(p.rows * 20 + 1));
        ASSERT_EQ(UncoveredChange(before, panel.Image(), QRegion(changed)), "") << "step " << step;
    }
}

// --- the window --------------------------------------------------------------------------------

// What the solving aids give the plain pass: the cells of the cursor's word in the typing
// direction on the word's background.
TCellBackground WordBackground(const TPuzzle& p) {
    // One flag per cell, row after row: in a grid 12 wide, column 3 of row 2 is number 2 * 12 + 3
    // = 27.
    std::vector<uint8_t> inWord(size_t(p.rows) * p.columns, 0);
    for (const TCell cell : WordCells(p, WordOfCell(p, p.cursor, p.direction)))
        inWord[size_t(cell.row) * p.columns + cell.column] = 1;
    const int columns = p.columns;
    // The function holds its own copy of the flags and not the puzzle, so it stays valid when the
    // puzzle changes. It checks no bounds; column and row must be inside the grid.
    return [inWord, columns](int column, int row) {
        return inWord[size_t(row) * columns + column] ? gridcolour::kWordBackground.rgb()
                                                      : gridcolour::kWhite.rgb();
    };
}

// Answers the file dialog with the next puzzle of a list.
class TPickingDialogs : public IDialogs {
  public:
    explicit TPickingDialogs(std::function<QString()> pick) : pick_(std::move(pick)) {}
    QString OpenPuzzle(QWidget*, const QString&, const QString&) override { return pick_(); }
    // Both questions are answered with no and messages are dropped, so random play never waits for
    // somebody to press a button.
    bool ConfirmTryAnother(QWidget*) override { return false; }
    void Message(QWidget*, const QString&) override {}
    void Error(QWidget*, const QString&) override {}
    bool RetrySave(QWidget*, const QString&) override { return false; }

  private:
    std::function<QString()> pick_;
};

const QByteArray kOneWord = "{h:true,x:0,y:0,length:2,txt:\"a clue\"}";

// A word for each run of two letters or more, across and down, as a file gives them.
QByteArray RunWords(int rows, int cols, const QString& pattern) {
    // False outside the grid, which ends a run at the border without a separate check.
    const auto letter = [&](int r, int c) {
        return r >= 0 && c >= 0 && r < rows && c < cols && pattern[r * cols + c] != u' ';
    };
    QByteArray words;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (!letter(r, c)) continue;
            for (const bool across : {true, false}) {
                const int dr = across ? 0 : 1, dc = across ? 1 : 0;
                // A letter before this one means that the run began earlier and has its word
                // already.
                if (letter(r - dr, c - dc)) continue;
                int n = 0;
                while (letter(r + n * dr, c + n * dc)) ++n;
                // In a single row "AB C" the run AB gives one word across of length 2. The C is a
                // run of one in both directions and gives none.
                if (n < 2) continue;
                if (!words.isEmpty()) words += ',';
                // In the file x is the row and y the column, the other way round than one would
                // expect.
                words += QByteArray("{h:") + (across ? "true" : "false") +
                         ",x:" + QByteArray::number(r) + ",y:" + QByteArray::number(c) +
                         ",length:" + QByteArray::number(n) + ",txt:\"a clue\"}";
            }
        }
    return words;
}

QByteArray PuzzleJson(int rows, int cols, const QString& pattern, int cs, const QByteArray& dots,
                      const QByteArray& words = kOneWord) {
    QByteArray escaped;
    for (QChar ch : pattern)
        escaped += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QChar(u'0')).toLatin1();
    return "{mx:" + QByteArray::number(rows) + ",my:" + QByteArray::number(cols) + ",pattern:\"" +
           escaped + "\",cs:" + QByteArray::number(cs) + ",title:\"t\"," + dots + ",words:[" +
           words + "]}";
}

// SetUp writes four puzzles, Make opens a window on the first, and Run takes random steps in it.
// After each step the window's bitmap is compared with a reference built from the bitmap and state
// before the step, and the changed pixels with what the two paint logs saw.
class RedrawIdentity : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    std::vector<QString> puzzles;
    std::unique_ptr<TMainForm> form;
    TPaintLog paints;       // the grid area's
    TPaintLog panelPaints;  // the clue panel's
    TRandom rnd{0};
    bool aids = false;  // the solving aids are on, and the player uses their keys too

    void SetUp() override {
        auto write = [&](const QString& name, const QByteArray& json) {
            const QString path = dir.filePath(name);
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(json);
            puzzles.push_back(path);
        };
        // A generator of its own with a fixed seed, so the files are the same in every test,
        // whatever seed the play uses and whether the aids are on.
        TRandom gen(99);
        auto pattern = [&](int rows, int cols, const char16_t* alphabet, int n, int blocks) {
            QString s;
            for (int i = 0; i < rows * cols; ++i)
                s += gen.Chance(blocks) ? QChar(u' ') : QChar(alphabet[gen.Below(n)]);
            // The first cell is always a letter, because kOneWord starts there.
            s[0] = QChar(alphabet[0]);
            return s;
        };
        const char16_t latin[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        const char16_t cyrillic[] = u"\u0410\u0411\u0416\u0428\u0409\u040A\u0402\u040B\u0427";
        const char16_t wide[] = u"AW\u2E3A\u2E3BM";
        // With the aids, every run of letters is a word.
        const auto PuzzleJson = [this](int rows, int cols, const QString& pattern, int cs,
                                       const QByteArray& dots) {
            // The lambda has the name of the function and hides it; the qualified name reaches the
            // function.
            return plenwick::PuzzleJson(rows, cols, pattern, cs, dots,
                                        aids ? RunWords(rows, cols, pattern) : kOneWord);
        };
        // The separator at 40, 40 is far outside this grid of 9 x 12 and must do no harm.
        write("latin.qxv", PuzzleJson(9, 12, pattern(9, 12, latin, 26, 15), 0,
                                      "DotH:[{x:0,y:2},{x:3,y:1},{x:11,y:4}],"
                                      "DotV:[{x:0,y:0},{x:4,y:0},{x:2,y:5},{x:40,y:40}]"));
        write("cyrillic.qxv", PuzzleJson(7, 6, pattern(7, 6, cyrillic, 9, 10), 1,
                                         "DotH:[{x:2,y:2}],DotV:[{x:1,y:3},{x:5,y:6}]"));
        write("tiny.qxv", PuzzleJson(2, 3, pattern(2, 3, latin, 26, 30), 0, "DotH:[],DotV:[]"));
        write("wide.qxv",
              PuzzleJson(5, 8, pattern(5, 8, wide, 5, 10), 0, "DotH:[{x:1,y:1}],DotV:[{x:1,y:1}]"));
    }

    void Make(uint32_t seed) {
        rnd = TRandom(seed);
        TMainFormOptions options;
        // The file is chosen with the same generator as the steps, so one seed fixes the whole
        // play, loads included.
        options.dialogs = std::make_unique<TPickingDialogs>(
            [this] { return puzzles[size_t(rnd.Below(int(puzzles.size())))]; });
        form = std::make_unique<TMainForm>(std::move(options));
        form->Initialize({puzzles[0]});
        // Switched on through the menu's action before the window is shown, so the first steps
        // already have the word's background.
        if (aids) Action(TCommand::SolvingAids)->trigger();
        form->show();
        form->GridView()->installEventFilter(&paints);
        form->CluePanel()->installEventFilter(&panelPaints);
        // Lets the first painting of the window happen now, before a test looks at what a single
        // step repaints.
        QCoreApplication::processEvents();
    }

    QAction* Action(TCommand command) { return form->Action(command); }

    void Key(char16_t ch) {
        // The event carries only text and no key code, and goes straight to the window, so the
        // focus does not matter.
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, QString(QChar(ch)));
        QCoreApplication::sendEvent(form.get(), &event);
    }

    enum class TLoad { None, ThroughTheMenu, Direct };

    // One random action of the player, and whether it loaded a puzzle.
    TLoad Step() {
        TPuzzle& p = form->Puzzle();
        // With the aids off no number is drawn here, as the check of aids comes first.
        if (aids && rnd.Chance(20)) {
            static const int keys[] = {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Tab,
                                       Qt::Key_Backtab};
            const int what = rnd.Below(6);
            if (what < 4) {
                QKeyEvent event(QEvent::KeyPress, keys[what], Qt::NoModifier, 0, 0, 0, QString());
                QCoreApplication::sendEvent(form.get(), &event);
            } else if (what == 4) {
                Action(TCommand::CheatWord)->trigger();
            } else {
                // A press on the cell that has the cursor already: column 3 gives x = 65, a few
                // pixels inside that cell.
                form->OnGridPressed(p.cursor.column * 20 + 5, p.cursor.row * 20 + 5);
            }
            return TLoad::None;
        }
        const int what = rnd.Below(100);
        if (what < 40) {
            static const char16_t keys[] = u"abcwmqyxz[];'\\ 0123ABCZ\b\t.,-";
            // The terminator is left out. The list mixes letters of both cases, digits,
            // punctuation, a space, backspace and tab, so keys that type nothing are tried too.
            Key(keys[rnd.Below(int(std::size(keys)) - 1)]);
        } else if (what < 60) {
            static const TCommand arrows[] = {TCommand::MoveLeft, TCommand::MoveRight,
                                              TCommand::MoveUp, TCommand::MoveDown};
            Action(arrows[rnd.Below(4)])->trigger();
        } else if (what < 72) {
            // Goes from 5 pixels before the grid to beyond its far side. With 12 columns x runs
            // from -5 to 264, past the 242 of the grid.
            form->OnGridPressed(rnd.Below(p.columns * 20 + 30) - 5,
                                rnd.Below(p.rows * 20 + 30) - 5);
        } else if (what < 78) {
            Action(rnd.Chance(50) ? TCommand::TypeAcross : TCommand::TypeDown)->trigger();
        } else if (what < 82) {
            Action(TCommand::MarkEntries)->trigger();
        } else if (what < 88) {
            Action(TCommand::RevealCell)->trigger();
        } else if (what < 90) {
            Action(TCommand::RevealAll)->trigger();
        } else if (what < 92) {
            Action(TCommand::ClearAll)->trigger();
        } else if (what < 95) {
            // The blinking is moved on by hand, one tick a step, and only while a solved puzzle
            // has fewer than 20 ticks behind it.
            if (p.solved && p.blinkTick < 20) form->OnBlinkTick();
        } else if (what < 97) {
            Action(TCommand::OpenAnother)->trigger();
            return TLoad::ThroughTheMenu;
        } else {
            // As the tests of loading do: the grid area is not told to repaint.
            form->LoadPuzzle(puzzles[size_t(rnd.Below(int(puzzles.size())))]);
            form->DrawGrid();
            return TLoad::Direct;
        }
        return TLoad::None;
    }

    void Run(uint32_t seed, int steps) {
        Make(seed);
        for (int step = 0; step < steps; ++step) {
            const QImage before = form->GridImage().copy();
            const TCanvasState stateBefore = form->GridRenderer().State();
            // The renderer counts its passes, and the difference after the step tells how often
            // the window drew.
            const long passesBefore = form->GridRenderer().Passes();
            const QImage panelBefore = form->PanelImage().copy();
            paints.painted = QRegion();
            panelPaints.painted = QRegion();

            const TLoad load = Step();
            // A tick fired by the clock would draw at a moment that no seed can repeat.
            form->BlinkTimer().stop();  // ticks are steps of their own
            // Updates requested by the step become paint events only when the events are handled.
            // Without these two calls the logs would still be empty when they are compared.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();

            const TPuzzle& p = form->Puzzle();
            const QImage& after = form->GridImage();
            const long passes = form->GridRenderer().Passes() - passesBefore;
            // What the plain pass makes of the same start, as often as the window drew.
            QImage reference = before;
            // A load replaces the bitmap, perhaps with one of another size, so the reference
            // starts white at the new size. The state is taken over from before the load all the
            // same.
            if (load != TLoad::None) {
                reference = QImage(after.size(), QImage::Format_RGB32);
                reference.fill(Qt::white);
            }
            TCanvasState state = stateBefore;
            // With the clue lists beside it, the grid's outline ends at the grid.
            const int width = form->ClueLists() ? form->GridView()->width() : form->width();
            // One plain pass for each pass of the window, because each leaves a state that the
            // next one draws with. If the window did not draw, the reference is the old bitmap,
            // and nothing in it may have changed.
            for (long i = 0; i < passes; ++i)
                DrawGridReference(reference, p, width, form->height(), state,
                                  aids ? WordBackground(p) : TCellBackground());
            ASSERT_TRUE(after == reference) << "seed " << seed << ", step " << step << ": "
                                            << FirstDifference(after, reference);
            ASSERT_EQ(form->GridRenderer().State(), state) << "seed " << seed << ", step " << step;

            // Every changed pixel reached the screen.
            if (load == TLoad::Direct || after.size() != before.size()) continue;
            ASSERT_EQ(UncoveredChange(before, after, paints.painted), "")
                << "seed " << seed << ", step " << step << " changed it but did not repaint it";
            const QImage& panel = form->PanelImage();
            if (panel.size() != panelBefore.size()) continue;
            ASSERT_EQ(UncoveredChange(panelBefore, panel, panelPaints.painted), "")
                << "seed " << seed << ", step " << step << ": the clue panel was not repainted";
        }
    }
};

TEST_F(RedrawIdentity, RandomPlayLeavesTheBitmapOfAFullPass) {
    for (uint32_t seed : {17u, 4242u, 90210u}) {
        Run(seed, 2000);
        // A failed ASSERT in Run leaves only Run. Without this check the next seed would start
        // after a failure.
        if (HasFatalFailure()) return;
        form.reset();
    }
}

// With the solving aids on, the cells of the cursor's word lie on their background, wide
// letters reaching past their cells included.
class RedrawIdentityWithAids : public RedrawIdentity {
  protected:
    void SetUp() override {
        // Set before the base class writes the files, since that is when it decides between one
        // word and a word for every run.
        aids = true;
        RedrawIdentity::SetUp();
    }
};

TEST_F(RedrawIdentityWithAids, RandomPlayLeavesTheBitmapOfAFullPassWithTheWordOnItsBackground) {
    for (uint32_t seed : {5u, 777u}) {
        Run(seed, 1500);
        if (HasFatalFailure()) return;
        form.reset();
    }
}

TEST_F(RedrawIdentity, ATypedLetterRepaintsOnlyTheCellsItChanged) {
    Make(1);                 // 9 x 12
    form->SelectCell(1, 1);  // the first pass after opening drew the edges black, this one navy
    form->Puzzle().direction = TDirection::Across;
    for (int column = 0; column < 4; ++column) {
        form->SelectCell(column, 0);
        QCoreApplication::processEvents();
        // Both this cell and the next must hold a letter, as the test expects the cursor to arrive
        // in the neighbouring cell.
        if (!form->Puzzle().IsLetterCell(column, 0) || !form->Puzzle().IsLetterCell(column + 1, 0))
            continue;
        // Selecting the cell has been painted by now; what is collected from here on comes from
        // the typed letter.
        paints.painted = QRegion();
        const QImage before = form->GridImage().copy();
        Key(u'q');
        QCoreApplication::processEvents();
        ASSERT_EQ(form->Puzzle().cursor.column, column + 1);
        const QRect bounds = paints.painted.boundingRect();
        EXPECT_FALSE(bounds.isEmpty()) << "column " << column;
        // Two cells side by side, 40 x 20 pixels at most: the one typed in and the one the cursor
        // moves to. A repaint of the whole grid or of a row would be larger.
        EXPECT_LE(bounds.width(), 2 * 20) << "column " << column;
        EXPECT_LE(bounds.height(), 20) << "column " << column;
        // Makes sure that the letter changed the bitmap, so a small region cannot pass merely
        // because nothing was drawn.
        EXPECT_FALSE(before == form->GridImage());
    }
}

}  // namespace
}  // namespace plenwick
