/*
 * Checks the arithmetic between pixels and cells, and how much of a puzzle can be drawn, from
 * tables of cases. Cells repeat every 20 pixels, with the edge of cell 0 at pixel 1; nothing is
 * painted here.
 */
#include <gtest/gtest.h>

#include "display/gridgeometry.h"

namespace plenwick {
namespace {

// The table fits (pixel - 1) / 20 in integer division: 21 gives 1 and 5101 gives 255. C++ drops
// the fraction, so -18 gives -19 / 20 = 0, and -19 is the first to give -1.
TEST(GridGeometry, CellAtPixelTruncatesTowardZero) {
    struct Case {
        int pixel, cell;
    } cases[] = {{0, 0},  {1, 0},   {20, 0},   {21, 1},    {40, 1},
                 {41, 2}, {-18, 0}, {-19, -1}, {5101, 255}};
    for (const Case& c : cases) EXPECT_EQ(CellAtPixel(c.pixel), c.cell) << c.pixel;
}

// A click anywhere the cursor would paint selects that very cell, and the interior stops one
// pixel short of the cell's own edges and of the next cell's.
TEST(GridGeometry, CellInteriorLiesBetweenTheEdgesAndIsHitAsItsCell) {
    const TCell cells[] = {{0, 0}, {3, 1}, {1, 6}, {254, 254}};
    for (const TCell& cell : cells) {
        // Column 3 has its interior at 62 to 80, between the edges at 61 and 81; QRect's right()
        // is the last pixel inside.
        const QRect interior = CellInterior(cell.column, cell.row);
        EXPECT_EQ(interior.left(), cell.column * 20 + 2) << int(cell.column);
        EXPECT_EQ(interior.right(), (cell.column + 1) * 20) << int(cell.column);
        EXPECT_EQ(interior.top(), cell.row * 20 + 2) << int(cell.row);
        EXPECT_EQ(interior.bottom(), (cell.row + 1) * 20) << int(cell.row);
        for (int x = interior.left(); x <= interior.right(); ++x)
            EXPECT_EQ(CellAtPixel(x), cell.column) << x;
        for (int y = interior.top(); y <= interior.bottom(); ++y)
            EXPECT_EQ(CellAtPixel(y), cell.row) << y;
    }
}

TEST(GridGeometry, DrawableExtentEndsWhereTheSizeOrAnyArrayEnds) {
    const struct {
        const char* what;
        int rows, columns;  // the puzzle's size
        QSize solution;     // columns x rows of each array
        QSize entries;
        TExtent expected;
    } cases[] = {
        {"arrays as large as the size", 3, 4, {4, 3}, {4, 3}, {4, 3}},
        {"solution narrower", 3, 4, {2, 3}, {4, 3}, {2, 3}},
        {"entries shorter", 3, 4, {4, 3}, {4, 1}, {4, 1}},
        {"each array short on another axis", 6, 8, {5, 6}, {8, 4}, {5, 4}},
        {"arrays larger than the size", 2, 2, {7, 7}, {7, 7}, {2, 2}},
        {"no arrays", 3, 4, {0, 0}, {0, 0}, {0, 0}},
    };
    for (const auto& tc : cases) {
        TPuzzle p;
        p.rows = uint8_t(tc.rows);
        p.columns = uint8_t(tc.columns);
        // Resize takes rows first and QSize holds columns first, hence height before width.
        p.solution.Resize(tc.solution.height(), tc.solution.width(), u'A');
        p.entries.Resize(tc.entries.height(), tc.entries.width(), kSpace);
        // Each axis takes its own minimum: the fourth case gives min(8, 5, 8) = 5 columns and
        // min(6, 6, 4) = 4 rows.
        const TExtent extent = DrawableExtent(p);
        EXPECT_EQ(extent.columns, tc.expected.columns) << tc.what;
        EXPECT_EQ(extent.rows, tc.expected.rows) << tc.what;
    }
}

}  // namespace
}  // namespace plenwick
