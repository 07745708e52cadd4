// Numbers and rings in the cells of puzzles that have them.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <functional>
#include <set>
#include <utility>

#include "display/cellmarks.h"
#include "display/gridreference.h"
#include "display/gridrenderer.h"
#include "marked_puzzle.h"

namespace plenwick {
namespace {

using testing::MarkedPuzzle;

// Numbers: 1 at (0, 0), 2 at (1, 0), 3 at (0, 1), 4 at (2, 1), 5 at (1, 2); (1, 1) is ringed.
TPuzzle Small() {
    TPuzzle p = MarkedPuzzle({"AB#", "CDE", "#FG"}, {{1, 1}});
    p.cursor = {9, 9};  // off the grid: no cursor drawn
    return p;
}

QImage Draw(const TPuzzle& p) {
    QImage bmp = TGridRenderer::NewBitmap(GridBitmapSize(p));
    TGridRenderer renderer;
    renderer.DrawGrid(bmp, p, bmp.width(), bmp.height() + 1);
    return bmp;
}

// The pixels of one colour inside a cell's interior.
std::set<std::pair<int, int>> Pixels(const QImage& bmp, int column, int row, const QColor& colour) {
    std::set<std::pair<int, int>> found;
    const QRect interior = CellInterior(column, row);
    for (int y = interior.top(); y <= interior.bottom(); ++y)
        for (int x = interior.left(); x <= interior.right(); ++x)
            if (bmp.pixel(x, y) == colour.rgb()) found.insert({x, y});
    return found;
}

// Cell-relative: the top-left corner's area, which the number keeps to.
QRect Corner(int column, int row) {
    return QRect(column * kCellSize + 3, row * kCellSize + 3, 10, 7);
}

TEST(CellMarks, NumbersSitInTheTopLeftCornerAndRingsInsideTheCell) {
    const QImage bmp = Draw(Small());
    const QColor& black = gridcolour::kNumber;
    for (const auto& [column, row] : {std::pair{0, 0}, {1, 0}, {0, 1}, {2, 1}, {1, 2}}) {
        SCOPED_TRACE(::testing::Message() << "numbered cell " << column << "," << row);
        const auto ink = Pixels(bmp, column, row, black);
        EXPECT_GE(ink.size(), 4u);
        for (const auto& [x, y] : ink)
            EXPECT_TRUE(Corner(column, row).contains(x, y)) << x << "," << y;
    }
    // The ringed cell: grey on each side of its interior, one pixel in from the cursor's
    // outline, and white in the middle where the letter goes.
    const QRect interior = CellInterior(1, 1);
    const QRgb grey = gridcolour::kRing.rgb();
    const int middle = interior.left() + interior.width() / 2;
    const int centre = interior.top() + interior.height() / 2;
    EXPECT_EQ(bmp.pixel(middle, interior.top() + 1), grey);
    EXPECT_EQ(bmp.pixel(middle, interior.bottom() - 1), grey);
    EXPECT_EQ(bmp.pixel(interior.left() + 1, centre), grey);
    EXPECT_EQ(bmp.pixel(interior.right() - 1, centre), grey);
    EXPECT_EQ(bmp.pixel(middle, centre), gridcolour::kWhite.rgb());
    for (int i = 0; i < interior.width(); ++i) {
        EXPECT_NE(bmp.pixel(interior.left() + i, interior.top()), grey) << i;
        EXPECT_NE(bmp.pixel(interior.left(), interior.top() + i), grey) << i;
    }
    EXPECT_TRUE(Pixels(bmp, 1, 1, black).empty()) << "the ringed cell has no number";
    // A letter cell with neither stays white.
    const QRect plain = CellInterior(2, 2);
    EXPECT_EQ(Pixels(bmp, 2, 2, gridcolour::kWhite).size(), size_t(plain.width() * plain.height()));
}

// Every letter the player may type stays clear of the number: in a numbered cell it is drawn
// lower, and none of its pixels touches one of the number's, even on a diagonal.
TEST(CellMarks, ALetterNeverTouchesTheNumber) {
    TPuzzle p = MarkedPuzzle({"AB", "CD"});
    p.cellNumbers[0] = 188;  // wide digits
    p.cursor = {9, 9};
    const auto number = Pixels(Draw(p), 0, 0, gridcolour::kBlack);
    ASSERT_FALSE(number.empty());
    const QString typed = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@#&%$?!ЉЖЦЩ");
    for (const QChar ch : typed) {
        SCOPED_TRACE(QString(ch).toStdString());
        p.entries[0][0] = ch.unicode();
        const auto both = Pixels(Draw(p), 0, 0, gridcolour::kBlack);
        std::set<std::pair<int, int>> letter;
        for (const auto& pixel : both)
            if (!number.count(pixel)) letter.insert(pixel);
        EXPECT_GE(letter.size(), 5u) << "the letter shows";
        for (const auto& pixel : number) EXPECT_TRUE(both.count(pixel)) << "the number shows whole";
        for (const auto& [x, y] : letter)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    ASSERT_EQ(number.count({x + dx, y + dy}), 0u)
                        << "letter pixel " << x << "," << y;
    }
}

TEST(CellMarks, TheCursorCellShowsItsNumberAndRing) {
    TPuzzle p = MarkedPuzzle({"AB", "CD"}, {{0, 0}});
    p.cursor = {0, 0};
    p.entries[0][0] = u'A';
    const QImage bmp = Draw(p);
    EXPECT_GT(Pixels(bmp, 0, 0, gridcolour::kYellow).size(), 150u);
    EXPECT_GE(Pixels(bmp, 0, 0, gridcolour::kRing).size(), 20u);
    size_t inCorner = 0;
    for (const auto& [x, y] : Pixels(bmp, 0, 0, gridcolour::kBlack))
        inCorner += Corner(0, 0).contains(x, y);
    EXPECT_GE(inCorner, 3u);
}

// Marks are painted again with every cell that is, so that typing, moving and marking leave the
// pixels of a plain full pass. Lists of zeros paint nothing: such a puzzle looks like a QXV one.
TEST(CellMarks, CellRedrawsGiveThePixelsOfTheReference) {
    TPuzzle withZeros = Small();
    withZeros.cellNumbers.assign(withZeros.cellNumbers.size(), 0);
    withZeros.circledCells.assign(withZeros.circledCells.size(), 0);
    TPuzzle withoutMarks = withZeros;
    withoutMarks.format = TPuzzleFormat::Qxv;
    withoutMarks.cellNumbers.clear();
    withoutMarks.circledCells.clear();
    withoutMarks.clueNumbers.clear();
    EXPECT_TRUE(Draw(withZeros) == Draw(withoutMarks));

    TPuzzle p = Small();
    QImage bmp = TGridRenderer::NewBitmap(GridBitmapSize(p));
    QImage reference = bmp.copy();
    TGridRenderer renderer;
    TCanvasState state;
    const int width = bmp.width();
    const int height = bmp.height() + 1;
    const struct {
        TCell cursor;
        char16_t typed;  // into the cell the cursor leaves; 0 for nothing
        bool toggleMarking;
    } steps[] = {
        {{0, 0}, 0, false},    {{1, 0}, u'A', false}, {{1, 1}, u'W', false}, {{2, 1}, u'M', true},
        {{0, 2}, u'E', false}, {{1, 2}, 0, false},    {{1, 1}, u'F', true},  {{0, 0}, u'D', false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].typed && p.IsInside(p.cursor.column, p.cursor.row))
            p.entries[p.cursor.row][p.cursor.column] = steps[i].typed;
        p.cursor = steps[i].cursor;
        if (steps[i].toggleMarking) p.markEntries = !p.markEntries;
        renderer.Redraw(bmp, p, width, height);
        DrawGridReference(reference, p, width, height, state);
        ASSERT_TRUE(bmp == reference);
    }
}

// A full pass stamps numbers and the letters below them where it can; every number width and
// letter, marked or not, under the cursor or not, ringed or not, gives the reference's pixels.
TEST(CellMarks, EveryNumberAndLetterGivesThePixelsOfTheReference) {
    const QString letters = QStringLiteral("AMWIJQZ0123456789@#&%$?!ЉЖЦЩЯй ");
    const std::vector<int> numbers = {1, 7, 10, 11, 47, 88, 100, 188, 999, 1000, 4711, 65025};
    TPuzzle p = MarkedPuzzle(std::vector<QString>(6, QStringLiteral("ABCDEF")), {{2, 3}, {5, 5}});
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c) {
            const size_t i = size_t(r) * p.columns + c;
            p.cellNumbers[i] = uint16_t(numbers[i % numbers.size()]);
            p.entries[r][c] = letters[int(i % size_t(letters.size()))].unicode();
        }
    for (const bool marking : {false, true}) {
        SCOPED_TRACE(marking);
        p.markEntries = marking;
        p.cursor = {uint8_t(marking ? 4 : 1), uint8_t(marking ? 5 : 2)};
        QImage reference = TGridRenderer::NewBitmap(GridBitmapSize(p));
        TCanvasState state;
        DrawGridReference(reference, p, reference.width(), reference.height() + 1, state);
        EXPECT_TRUE(Draw(p) == reference);
    }
}

// Numbers and letters drawn from their shapes, kept from the first time, are those drawText
// gives, at every scale a view uses.
TEST(CellMarks, ShapesKeptForLaterGiveThePixelsOfDrawText) {
    TCellMarkShapes shapes;
    const QRect interior = CellInterior(0, 0);
    const QString letters = QStringLiteral("AMWIJQZ0123456789@#&%$?!ЉЖЦЩЯй ");
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        // Paints one cell's number or letter at `ratio`, with the shapes or without.
        const auto paint = [&](const std::function<void(QPainter&, TCellMarkShapes*)>& step,
                               bool kept) {
            QImage image(QSize(kCellSize + 4, kCellSize + 4) * 2, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.scale(ratio, ratio);
            step(painter, kept ? &shapes : nullptr);
            return image;
        };
        for (const int number : {1, 7, 10, 11, 47, 88, 100, 188, 999, 1000, 4711, 65025}) {
            SCOPED_TRACE(number);
            const auto step = [&](QPainter& painter, TCellMarkShapes* s) {
                PaintCellNumber(painter, interior, number, s);
            };
            EXPECT_TRUE(paint(step, true) == paint(step, false));
        }
        for (const QChar letter : letters) {
            SCOPED_TRACE(QString(letter).toStdString());
            const auto step = [&](QPainter& painter, TCellMarkShapes* s) {
                PaintLetterBelowNumber(painter, interior, letter.unicode(), gridcolour::kBlue,
                                       gridcolour::kYellow, s);
            };
            EXPECT_TRUE(paint(step, true) == paint(step, false));
        }
    }
}

}  // namespace
}  // namespace plenwick
