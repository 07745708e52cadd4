/*
 * Draws small puzzles into an image and checks the result pixel by pixel: edges, block cells, the
 * cursor, separators and letter colours. Each test builds a puzzle, changes its cursor, entries or
 * separators, passes it to Draw and then probes or counts colours. The renderer keeps its pen from
 * one pass to the next, so the number of passes before a check decides whether edges are black or
 * navy. Coordinates follow from a 20-pixel cell whose edge lies at column * 20 + 1 and row * 20 +
 * 1.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <vector>

#include "display/gridrenderer.h"

namespace plenwick {
namespace {

// Rows of the solution; a space is a block cell.
TPuzzle MakePuzzle(const std::vector<QString>& rows) {
    // The first row sets the column count, so there must be at least one row and none may be
    // shorter than the first.
    TPuzzle p;
    p.rows = static_cast<uint8_t>(rows.size());
    p.columns = static_cast<uint8_t>(rows.front().size());
    p.solution.Resize(p.rows, p.columns, kSpace);
    p.entries.Resize(p.rows, p.columns, kSpace);
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c) p.solution[r][c] = rows[r][c].unicode();
    // Runs once the solution is filled; tests that add separators later call it again before
    // drawing.
    p.Reindex();
    return p;
}

// 5 rows, 7 columns.
TPuzzle FiveBySeven() {
    return MakePuzzle({
        "ABC DEF",
        "G HIJ K",
        "LMNOPQR",
        "S T U V",
        "WXY ZAB",
    });
}

// The alpha byte is FF because pixel() on an RGB32 image returns opaque values; with another alpha
// no count would match.
constexpr QRgb kSentinel = 0xFFFF00FF;  // never a colour the renderer paints

QRgb Rgb(const QColor& c) {
    return c.rgb();
}

// Googletest builds a new fixture for each test, so each starts with a renderer that has made no
// pass and a null image. Within a test both carry over from one Draw to the next.
class GridRenderTest : public ::testing::Test {
  protected:
    void Draw(const TPuzzle& p) {
        const QSize size = GridBitmapSize(p);
        // Only a change of size brings a new image filled with the sentinel. A second Draw at the
        // same size paints over the first, so sentinel pixels that remain were missed by both
        // passes.
        if (bmp.size() != size) {
            bmp = QImage(size, QImage::Format_RGB32);
            bmp.fill(kSentinel);
        }
        // The height passed is the window's, one more than the bitmap's: 102 against 101 for five
        // rows.
        renderer.DrawGrid(bmp, p, p.columns * 20 + 2, p.rows * 20 + 2);
    }
    QRgb At(int x, int y) const { return bmp.pixel(x, y); }
    // The rectangle must lie within the bitmap, as pixel() has no valid result outside it. QRect's
    // right() and bottom() are inside the rectangle, hence <= in both loops.
    int Count(const QRect& r, QRgb colour) const {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += bmp.pixel(x, y) == colour;
        return n;
    }

    TGridRenderer renderer;
    QImage bmp;
};

TEST_F(GridRenderTest, BitmapOfFiveRowsSevenColumnsIsOnePixelShorterThanTheWindow) {
    // 7 * 20 + 2 = 142 wide and 5 * 20 + 1 = 101 high.
    EXPECT_EQ(GridBitmapSize(FiveBySeven()), QSize(142, 101));
}

TEST_F(GridRenderTest, FirstPixelRowAndColumnAreNeverDrawn) {
    TPuzzle p = FiveBySeven();
    Draw(p);
    // Moving the cursor makes the second pass differ from the first, and the border must survive
    // both.
    p.cursor.column = 1;
    Draw(p);
    EXPECT_EQ(Count(QRect(0, 0, bmp.width(), 1), kSentinel), bmp.width());
    EXPECT_EQ(Count(QRect(0, 0, 1, bmp.height()), kSentinel), bmp.height());
}

// The outline, cell edges and block outlines use the pen the previous pass left: black on the
// first pass, navy (the cursor's pen) on every later one.
TEST_F(GridRenderTest, OutlineEdgesAndBlockOutlinesTakeThePenOfThePreviousPass) {
    const TPuzzle p = FiveBySeven();  // cursor (0, 0), away from the probed pixels
    const struct {
        const char* what;
        QPoint pixel;
    } probes[] = {
        {"outline top", {100, 1}},
        {"outline left", {1, 90}},
        {"outline right", {141, 50}},
        {"cell top edge", {50, 41}},
        {"cell left edge", {61, 50}},
        {"block outline", {63, 10}},  // block cell (3, 0) spans x = 63..79
        {"block outline", {70, 19}},
    };
    // The order matters: the first turn is the renderer's first pass, and the second sees the navy
    // pen that the first left behind.
    for (const QColor& pen : {gridcolour::kBlack, gridcolour::kNavy}) {
        Draw(p);
        for (const auto& probe : probes)
            EXPECT_EQ(At(probe.pixel.x(), probe.pixel.y()), Rgb(pen))
                << probe.what << " at " << probe.pixel.x() << "," << probe.pixel.y();
        EXPECT_EQ(renderer.State().pen, gridcolour::kNavy);
    }
}

TEST_F(GridRenderTest, BlockCellIsANavySquareInsideAWhiteMargin) {
    Draw(FiveBySeven());
    // Block cell (3, 0): rectangle (63, 3, 80, 20), interior x = 64..78.
    EXPECT_EQ(Count(QRect(64, 4, 15, 15), Rgb(gridcolour::kNavy)), 15 * 15);
    // The cell's interior is 62 to 80 and the block with its outline takes 63 to 79, which leaves
    // one white pixel on each side.
    EXPECT_EQ(At(62, 10), Rgb(gridcolour::kWhite));
    EXPECT_EQ(At(80, 10), Rgb(gridcolour::kWhite));
    EXPECT_EQ(At(70, 2), Rgb(gridcolour::kWhite));
    EXPECT_EQ(At(70, 20), Rgb(gridcolour::kWhite));
}

TEST_F(GridRenderTest, CursorCellIsYellowWithANavyOutline) {
    TPuzzle p = FiveBySeven();
    p.cursor.column = 1;
    p.cursor.row = 2;
    p.entries[2][1] = u'M';
    Draw(p);
    // Rectangle (22, 42, 41, 61).
    const QRgb navy = Rgb(gridcolour::kNavy);
    // One counter walks all four sides: i is x along the top and bottom, and i + 20 is y along the
    // left and right, since the cell's row is one more than its column.
    for (int i = 22; i <= 40; ++i) {
        EXPECT_EQ(At(i, 42), navy) << i;
        EXPECT_EQ(At(i, 60), navy) << i;
        EXPECT_EQ(At(22, i + 20), navy) << i;
        EXPECT_EQ(At(40, i + 20), navy) << i;
    }
    const QRect inside(23, 43, 17, 17);
    const int yellow = Count(inside, Rgb(gridcolour::kYellow));
    const int black = Count(inside, Rgb(gridcolour::kBlack));
    // The limits are loose because the letter's shape depends on the font; the sum below is exact,
    // so no blended pixel may appear between letter and background.
    EXPECT_GT(yellow, 150);
    EXPECT_GT(black, 10) << "the letter on the cursor";
    EXPECT_EQ(yellow + black, inside.width() * inside.height());
}

TEST_F(GridRenderTest, CursorOnABlockCellIsARedSquareWithANavyOutline) {
    TPuzzle p = FiveBySeven();
    p.cursor.column = 3;
    p.cursor.row = 0;
    Draw(p);
    // Rectangle (62, 2, 81, 21).
    EXPECT_EQ(Count(QRect(63, 3, 17, 17), Rgb(gridcolour::kRed)), 17 * 17);
    EXPECT_EQ(At(62, 10), Rgb(gridcolour::kNavy));
    EXPECT_EQ(At(80, 10), Rgb(gridcolour::kNavy));
    EXPECT_EQ(At(70, 2), Rgb(gridcolour::kNavy));
    EXPECT_EQ(At(70, 20), Rgb(gridcolour::kNavy));
    // The red fill must not leak into the next pass: unlike the pen, the brush ends white.
    EXPECT_EQ(renderer.State().brush, gridcolour::kWhite);
}

TEST_F(GridRenderTest, CursorOnABlockCellHoldingALetterShowsTheLetterOnYellow) {
    TPuzzle p = FiveBySeven();
    p.cursor.column = 3;
    p.cursor.row = 0;
    // The solution stays a space here, so the entry alone turns the cursor from red to yellow.
    p.entries[0][3] = u'Q';
    Draw(p);
    const QRect inside(63, 3, 17, 17);
    EXPECT_EQ(Count(inside, Rgb(gridcolour::kRed)), 0);
    EXPECT_GT(Count(inside, Rgb(gridcolour::kYellow)), 150);
    EXPECT_GT(Count(inside, Rgb(gridcolour::kBlack)), 10);
}

// Separators: dotted in alternate pixels starting on the line's first pixel, the gaps white.
TEST_F(GridRenderTest, SeparatorsDrawDottedEdges) {
    const struct {
        const char* what;
        bool topEdge;  // a dotted top edge, or else a dotted left edge
        // A TCell is column first, while solution and entries are indexed row first.
        TCell cell;
        QPoint first;  // first pixel of the dotted edge
        QPoint step;
    } cases[] = {
        {"top edge of column 2 row 3, between rows 2 and 3", true, {2, 3}, {41, 61}, {1, 0}},
        {"left edge of column 4 row 1", false, {4, 1}, {81, 21}, {0, 1}},
        {"left edge in column 0 interrupts the outline", false, {0, 2}, {1, 41}, {0, 1}},
        {"top edge in row 0 interrupts the outline", true, {5, 0}, {101, 1}, {1, 0}},
    };
    for (const auto& tc : cases) {
        TPuzzle p = FiveBySeven();
        // The far corner keeps the cursor's yellow cell and navy frame away from the probed edges.
        p.cursor.column = 6;
        p.cursor.row = 4;
        (tc.topEdge ? p.dottedTopEdges : p.dottedLeftEdges).push_back(tc.cell);
        p.Reindex();
        // A null image differs in size from what Draw needs, so each case starts on a new one and
        // no dots remain from the case before.
        bmp = QImage();
        renderer = TGridRenderer();  // a first pass: black pen
        Draw(p);
        // Twenty pixels are one whole cell edge: even steps are dots, odd steps gaps. For column
        // 2, row 3 that is x = 41 to 60 at y = 61.
        for (int i = 0; i < 20; ++i) {
            const QPoint px = tc.first + tc.step * i;
            const QColor expected = i % 2 == 0 ? gridcolour::kBlack : gridcolour::kWhite;
            EXPECT_EQ(At(px.x(), px.y()), Rgb(expected)) << tc.what << ", pixel " << i;
        }
        // The same edge of the next cell along stays solid: its second pixel is not a gap.
        const QPoint next = tc.first + tc.step * 21;
        // Step 21 is odd and would be white if the dots ran on; step 20 would be black either way
        // and prove nothing.
        EXPECT_EQ(At(next.x(), next.y()), Rgb(gridcolour::kBlack)) << tc.what;
    }
}

TEST_F(GridRenderTest, SeparatorOutsideTheGridChangesNothing) {
    TPuzzle plain = FiveBySeven();
    Draw(plain);
    const QImage reference = bmp;

    TPuzzle p = FiveBySeven();
    // With columns 0 to 6 and rows 0 to 4, {7, 0} and {0, 5} are the first cells past the right
    // and bottom, and {200, 200} is far beyond both.
    p.dottedLeftEdges.push_back({7, 0});
    p.dottedTopEdges.push_back({0, 5});
    p.dottedTopEdges.push_back({200, 200});
    p.Reindex();
    // The reference came from a first pass, so this one needs a new renderer too, or its edges
    // would be navy instead of black. The same sentinel fill makes undrawn pixels compare equal.
    TGridRenderer fresh;
    QImage other(bmp.size(), QImage::Format_RGB32);
    other.fill(kSentinel);
    fresh.DrawGrid(other, p, 142, 102);
    EXPECT_EQ(other, reference);
}

// Letters away from the cursor: blue when right and red when wrong while marking is on, black
// while it is off; comparison is by exact code unit.
TEST_F(GridRenderTest, LetterColourFollowsMarking) {
    const struct {
        const char* what;
        bool markEntries;
        char16_t entry;
        QRgb expected;
    } cases[] = {
        {"marking on, right letter", true, u'N', Rgb(gridcolour::kBlue)},
        {"marking on, wrong letter", true, u'Z', Rgb(gridcolour::kRed)},
        {"marking on, other letter case", true, u'n', Rgb(gridcolour::kRed)},
        {"marking off, right letter", false, u'N', Rgb(gridcolour::kBlack)},
        {"marking off, wrong letter", false, u'Z', Rgb(gridcolour::kBlack)},
    };
    // The edges at 41 and 61 are black on the first pass and would spoil the count of black, so
    // the rectangle covers 43 to 59 only. The solution here is N.
    const QRect cell(43, 43, 17, 17);  // cell (2, 2) without its edges
    const QRgb colours[] = {Rgb(gridcolour::kBlue), Rgb(gridcolour::kRed), Rgb(gridcolour::kBlack)};
    for (const auto& tc : cases) {
        TPuzzle p = FiveBySeven();
        p.markEntries = tc.markEntries;
        p.entries[2][2] = tc.entry;
        Draw(p);
        for (QRgb colour : colours) {
            const int n = Count(cell, colour);
            if (colour == tc.expected)
                EXPECT_GT(n, 10) << tc.what;
            else
                EXPECT_EQ(n, 0) << tc.what;
        }
        // White and the expected colour must fill all 289 pixels, which rules out blended shades
        // as well as a second letter colour.
        EXPECT_EQ(Count(cell, Rgb(gridcolour::kWhite)) + Count(cell, tc.expected),
                  cell.width() * cell.height())
            << tc.what;
    }
}

TEST_F(GridRenderTest, EmptyLetterCellShowsNothingEvenWhenMarking) {
    TPuzzle p = FiveBySeven();
    p.markEntries = true;
    Draw(p);
    // A space differs from the solution's N, yet it counts as empty, not as a wrong letter.
    EXPECT_EQ(Count(QRect(43, 43, 17, 17), Rgb(gridcolour::kWhite)), 17 * 17);
}

TEST_F(GridRenderTest, CursorLetterIsMarkedTooButBlackWithoutMarking) {
    const struct {
        bool markEntries;
        char16_t entry;
        QRgb expected;
    } cases[] = {
        {true, u'L', Rgb(gridcolour::kBlue)},
        {true, u'X', Rgb(gridcolour::kRed)},
        {false, u'X', Rgb(gridcolour::kBlack)},
    };
    for (const auto& tc : cases) {
        TPuzzle p = FiveBySeven();
        p.cursor.column = 0;
        p.cursor.row = 2;
        p.markEntries = tc.markEntries;
        p.entries[2][0] = tc.entry;
        Draw(p);
        // Starts at 3, inside the cursor's frame at 2, so only the letter can supply the colour.
        // The solution here is L.
        EXPECT_GT(Count(QRect(3, 43, 17, 17), tc.expected), 10) << int(tc.entry);
    }
}

TEST_F(GridRenderTest, SameInputGivesTheSamePixels) {
    TPuzzle p = FiveBySeven();
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c) p.entries[r][c] = p.solution[r][c];
    Draw(p);
    Draw(p);  // the pen is navy from now on
    // QImage shares its pixels until one copy is written to, so the next Draw changes bmp and
    // leaves this picture as it was. The first pass is not compared, because its edges are black.
    const QImage second = bmp;
    Draw(p);
    EXPECT_EQ(bmp, second);
}

TEST_F(GridRenderTest, CursorOutsideTheGridIsNotDrawn) {
    TPuzzle p = FiveBySeven();
    p.cursor.column = 9;
    p.cursor.row = 9;
    Draw(p);
    EXPECT_EQ(Count(bmp.rect(), Rgb(gridcolour::kYellow)), 0);
    // Navy is selected for the cursor, so a pass that skips it leaves the pen black for the next
    // one.
    EXPECT_EQ(renderer.State().pen, gridcolour::kBlack);
}

}  // namespace
}  // namespace plenwick
