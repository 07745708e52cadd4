// A grid larger than the screen shows in a view that follows the cursor, and any grid can be drawn
// at a device pixel ratio. The view keeps its pixels as a ring and paints only what changed; it
// must show what a view drawn afresh shows, and at ratio 1 what the whole bitmap shows.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <random>

#include "app/mainform.h"
#include "display/cluepanel.h"
#include "display/gridrenderer.h"
#include "puzzlegen.h"

namespace plenwick {
namespace {

// Letters that stay in their cells, blocks, separators, entries right, wrong and empty.
TPuzzle RandomPuzzle(std::mt19937& rnd, int rows, int columns) {
    TPuzzle p;
    p.rows = uint8_t(rows);
    p.columns = uint8_t(columns);
    p.solution.Resize(rows, columns, kSpace);
    p.entries.Resize(rows, columns, kSpace);
    const auto letter = [&] { return char16_t(u'A' + rnd() % 26); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (rnd() % 5 == 0) continue;
            p.solution[r][c] = letter();
            const int kind = int(rnd() % 3);
            p.entries[r][c] = kind == 0 ? p.solution[r][c] : kind == 1 ? letter() : kSpace;
        }
    for (int i = rows * columns / 6; i > 0; --i) {
        const TCell at{uint8_t(rnd() % columns), uint8_t(rnd() % rows)};
        (rnd() % 2 ? p.dottedLeftEdges : p.dottedTopEdges).push_back(at);
    }
    p.Reindex();
    p.cursor = {uint8_t(rnd() % columns), uint8_t(rnd() % rows)};
    return p;
}

// A view drawn twice by a renderer of its own, so that its edges take the pen every later pass
// takes.
QImage FreshView(const TPuzzle& p, QSize size, QPoint origin, const TGridScale& scale) {
    QImage ring(size, QImage::Format_RGB32);
    TGridRenderer renderer;
    renderer.DrawView(ring, p, origin, scale);
    renderer.DrawView(ring, p, origin, scale);
    return ViewFromRing(ring, origin);
}

TEST(GridView, AtRatioOneShowsThePixelsOfTheWholeBitmap) {
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "numbers and rings" : "letters only");
        std::mt19937 rnd(3);
        TPuzzle p = RandomPuzzle(rnd, 13, 17);
        if (marked) {
            // As the readers of other formats leave them: a number in some cells, rings in others.
            const size_t cells = size_t(p.rows) * p.columns;
            p.cellNumbers.assign(cells, 0);
            p.circledCells.assign(cells, 0);
            for (size_t i = 0; i < cells; ++i) {
                if (rnd() % 3 == 0) p.cellNumbers[i] = uint16_t(1 + rnd() % 250);
                if (rnd() % 4 == 0) p.circledCells[i] = 1;
            }
        }
        QImage whole = TGridRenderer::NewBitmap(GridBitmapSize(p));
        TGridRenderer renderer;
        const int width = whole.width();
        renderer.DrawGrid(whole, p, width, whole.height() + 1);
        renderer.DrawGrid(whole, p, width, whole.height() + 1);
        const QSize size(150, 110);
        const QPoint origins[] = {{0, 0}, {37, 21}, {1, 1}, {width - 150, whole.height() - 110}};
        for (const QPoint origin : origins) {
            const QImage view = FreshView(p, size, origin, TGridScale());
            // The bitmap's first pixel row and column are never drawn; the view paints them white.
            const QRect compared = QRect(origin, size) & QRect(1, 1, width - 1, whole.height() - 1);
            EXPECT_TRUE(view.copy(compared.translated(-origin)) == whole.copy(compared))
                << origin.x() << "," << origin.y();
        }
    }
}

// Random play and panning over one view: after every pass it shows what a view drawn afresh
// shows, and every pixel that changed on screen was painted afresh or the view moved.
TEST(GridView, MovesAndChangesShowWhatAFreshViewShows) {
    for (const double ratio : {1.0, 1.5, 2.0}) {
        std::mt19937 rnd(uint32_t(ratio * 10));
        TPuzzle p = RandomPuzzle(rnd, 24, 31);
        const TGridScale scale = TGridScale::ForRatio(ratio);
        const QSize grid = scale.GridSize(p.columns, p.rows);
        const QSize size(grid.width() / 3 + 7, grid.height() / 2 + 3);
        QImage ring(size, QImage::Format_RGB32);
        TGridRenderer renderer;
        QPoint origin(0, 0);
        QImage shown;
        for (int step = 0; step < 300; ++step) {
            const int what = int(rnd() % 100);
            QPoint next = origin;
            if (what < 40) {
                if (p.IsLetterCell(p.cursor.column, p.cursor.row))
                    p.entries[p.cursor.row][p.cursor.column] = char16_t(u'A' + rnd() % 26);
                p.cursor.column = uint8_t(std::min(p.cursor.column + 1, p.columns - 1));
            } else if (what < 60) {
                p.cursor = {uint8_t(rnd() % p.columns), uint8_t(rnd() % p.rows)};
            } else if (what < 65) {
                p.markEntries = !p.markEntries;
            } else if (what < 85) {
                next += QPoint(int(rnd() % 81) - 40, int(rnd() % 81) - 40);  // a few cells
            } else {
                next = QPoint(int(rnd() % uint32_t(grid.width() - size.width())),
                              int(rnd() % uint32_t(grid.height() - size.height())));
            }
            next.setX(std::clamp(next.x(), 0, grid.width() - size.width()));
            next.setY(std::clamp(next.y(), 0, grid.height() - size.height()));
            const bool moved = next != origin;
            origin = next;
            const QRegion painted = renderer.DrawView(ring, p, origin, scale);
            const QImage now = ViewFromRing(ring, origin);
            if (step > 0 && !moved)
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x)
                        if (now.pixel(x, y) != shown.pixel(x, y)) {
                            ASSERT_TRUE(painted.contains(QPoint(x, y)))
                                << "ratio " << ratio << ", step " << step << ": " << x << "," << y
                                << " changed unpainted";
                        }
            shown = now;
            if (step == 0) continue;  // the first pass draws the edges in the first pen
            ASSERT_TRUE(now == FreshView(p, size, origin, scale))
                << "ratio " << ratio << ", step " << step;
        }
    }
}

// A view compares only the cells it shows with its last pass: what changes out of its sight,
// letters, blocks, numbers and rings, shows as a fresh view shows it once the view comes to it,
// whether a small move brings it into a strip painted afresh or a jump into a whole new view.
TEST(GridView, ChangesOutOfSightShowOnceTheViewComesToThem) {
    for (const double ratio : {1.0, 1.5}) {
        std::mt19937 rnd(uint32_t(ratio * 10) + 1);
        TPuzzle p = RandomPuzzle(rnd, 30, 40);
        const size_t cells = size_t(p.rows) * p.columns;
        p.cellNumbers.assign(cells, 0);
        p.circledCells.assign(cells, 0);
        const TGridScale scale = TGridScale::ForRatio(ratio);
        const QSize grid = scale.GridSize(p.columns, p.rows);
        const QSize size(grid.width() / 4 + 5, grid.height() / 3 + 2);
        QImage ring(size, QImage::Format_RGB32);
        TGridRenderer renderer;
        QPoint origin(0, 0);
        renderer.DrawView(ring, p, origin, scale);  // the first pass draws edges in another pen
        for (int step = 0; step < 400; ++step) {
            const size_t at = rnd() % cells;
            const int column = int(at % p.columns);
            const int row = int(at / p.columns);
            switch (rnd() % 5) {
                case 0:
                    p.entries[row][column] = rnd() % 2 ? kSpace : char16_t(u'A' + rnd() % 26);
                    break;
                case 1:
                    p.solution[row][column] = rnd() % 2 ? kSpace : char16_t(u'A' + rnd() % 26);
                    break;
                case 2:
                    p.cellNumbers[at] = rnd() % 2 ? 0 : uint16_t(1 + rnd() % 999);
                    break;
                case 3:
                    p.circledCells[at] = uint8_t(rnd() % 2);
                    break;
                default: {
                    // Mostly a few cells' move; now and then a jump.
                    const int reach = rnd() % 8 ? scale.cell * 2 : grid.width();
                    origin += QPoint(int(rnd() % uint32_t(2 * reach + 1)) - reach,
                                     int(rnd() % uint32_t(2 * reach + 1)) - reach);
                    origin.setX(std::clamp(origin.x(), 0, grid.width() - size.width()));
                    origin.setY(std::clamp(origin.y(), 0, grid.height() - size.height()));
                }
            }
            renderer.DrawView(ring, p, origin, scale);
            ASSERT_TRUE(ViewFromRing(ring, origin) == FreshView(p, size, origin, scale))
                << "ratio " << ratio << ", step " << step;
        }
    }
}

// Every length is the ratio's: edges and outlines as wide as it says, alike in every cell.
TEST(GridView, AtARatioEveryCellHasTheScaledGeometry) {
    TPuzzle p;
    p.rows = 3;
    p.columns = 3;
    p.solution.Resize(3, 3, u'A');
    p.entries.Resize(3, 3, kSpace);
    p.solution[1][1] = kSpace;  // a block in the middle
    p.Reindex();
    p.cursor = {2, 2};
    const struct {
        double ratio;
        int cell, line;
    } cases[] = {{1, 20, 1}, {1.5, 30, 2}, {2, 40, 2}, {3, 60, 3}};
    const QRgb white = gridcolour::kWhite.rgb();
    const QRgb navy = gridcolour::kNavy.rgb();
    for (const auto& c : cases) {
        const TGridScale scale = TGridScale::ForRatio(c.ratio);
        ASSERT_EQ(scale.cell, c.cell);
        ASSERT_EQ(scale.line, c.line);
        const QImage view =
            FreshView(p, scale.GridSize(3, 3), QPoint(), scale);  // the whole grid, at (0, 0)
        const int middle = scale.edge + c.cell / 2;
        for (int k = 0; k <= 3; ++k) {
            const int x = k * c.cell + scale.edge;  // a vertical edge, then white on both sides
            EXPECT_EQ(view.pixel(x - 1, middle), white) << c.ratio << " edge " << k;
            for (int i = 0; i < c.line; ++i)
                EXPECT_EQ(view.pixel(x + i, middle), navy) << c.ratio << " edge " << k;
            if (k < 3) {
                EXPECT_EQ(view.pixel(x + c.line, middle), white) << c.ratio;
            }
        }
        const QRect block = scale.Block(1, 1);
        EXPECT_EQ(view.pixel(block.center()), navy) << c.ratio;
        EXPECT_EQ(view.pixel(block.left() - 1, block.center().y()), white) << c.ratio;
        const QRect cursor = scale.Interior(2, 2);
        EXPECT_EQ(view.pixel(cursor.center()), gridcolour::kYellow.rgb()) << c.ratio;
        EXPECT_EQ(view.pixel(cursor.left() + c.line - 1, cursor.center().y()), navy) << c.ratio;
        EXPECT_EQ(view.pixel(cursor.left() + c.line, cursor.center().y()),
                  gridcolour::kYellow.rgb())
            << c.ratio;
    }
}

// A view that moves and redraws only what changed still notices numbers and rings that came or
// went, as the whole bitmap does.
TEST(GridView, NumbersAndRingsThatChangeAreRedrawn) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        std::mt19937 rnd(7);
        TPuzzle p = RandomPuzzle(rnd, 9, 11);
        const TGridScale scale = TGridScale::ForRatio(ratio);
        const QSize size = scale.GridSize(p.columns, p.rows);
        QImage ring(size, QImage::Format_RGB32);
        TGridRenderer renderer;
        renderer.DrawView(ring, p, QPoint(), scale);
        renderer.DrawView(ring, p, QPoint(), scale);
        p.cellNumbers.assign(size_t(p.rows) * p.columns, 0);
        p.cellNumbers[0] = 1;
        p.cellNumbers[5] = 12;
        renderer.DrawView(ring, p, QPoint(), scale);
        EXPECT_TRUE(ViewFromRing(ring, QPoint()) == FreshView(p, size, QPoint(), scale));
        p.circledCells.assign(size_t(p.rows) * p.columns, 0);
        p.circledCells[13] = 1;
        renderer.DrawView(ring, p, QPoint(), scale);
        EXPECT_TRUE(ViewFromRing(ring, QPoint()) == FreshView(p, size, QPoint(), scale));
    }
}

// A background given to some cells is one call: those cells alone are painted again, their
// letters on the new colour, and the cursor stays yellow. Given white again, they show what a
// pass without any background shows.
TEST(GridView, CellsTakeTheBackgroundTheyAreGiven) {
    const QColor kLight(0xC0, 0xE0, 0xFF);
    for (const double ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        std::mt19937 rnd(11);
        TPuzzle p = RandomPuzzle(rnd, 9, 11);
        p.cursor = {2, 3};
        const TGridScale scale = TGridScale::ForRatio(ratio);
        const QSize size = scale.GridSize(p.columns, p.rows);
        QImage ring(size, QImage::Format_RGB32);
        TGridRenderer renderer;
        renderer.DrawView(ring, p, QPoint(), scale);
        renderer.DrawView(ring, p, QPoint(), scale);
        const QImage plain = ViewFromRing(ring, QPoint());

        std::vector<QPoint> word;
        for (int c = 0; c < p.columns; ++c) word.emplace_back(c, 3);
        renderer.SetBackground(word, kLight);
        const QRegion painted = renderer.DrawView(ring, p, QPoint(), scale);
        const QImage shown = ViewFromRing(ring, QPoint());
        QRegion interiors;
        for (int c = 0; c < p.columns; ++c) {
            const QRect interior = scale.Interior(c, 3);
            interiors += interior;
            EXPECT_TRUE(painted.contains(interior)) << c;
            // Just inside the cursor's frame; a block cell stays as it was.
            const QPoint corner = interior.topLeft() + QPoint(scale.line, scale.line);
            const QRgb expected = c == p.cursor.column   ? gridcolour::kYellow.rgb()
                                  : p.IsLetterCell(c, 3) ? kLight.rgb()
                                                         : plain.pixel(corner);
            EXPECT_EQ(shown.pixel(corner), expected) << c;
        }
        EXPECT_TRUE((painted - interiors).isEmpty());
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (!interiors.contains(QPoint(x, y))) {
                    ASSERT_EQ(shown.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
                }

        renderer.SetBackground(word, gridcolour::kWhite);
        renderer.DrawView(ring, p, QPoint(), scale);
        EXPECT_TRUE(ViewFromRing(ring, QPoint()) == plain);
    }
}

// --- the window --------------------------------------------------------------------------------

class BigGridWindow : public ::testing::Test {
  protected:
    void Open(int size, const QByteArray& firstClue = {}) {
        const QString path = dir.filePath(QStringLiteral("big.qxv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bench::GeneratePuzzleJson(size, size, firstClue));
        file.close();
        form = std::make_unique<TMainForm>();
        ASSERT_EQ(form->Initialize({path}), TOpenResult::Opened);
        form->show();
        QCoreApplication::processEvents();
    }
    QRect Work() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    bool InsideWork() const { return Work().contains(form->frameGeometry()); }
    TGridView& View() { return *form->GridView(); }
    void Trigger(TCommand command, int times) {
        for (int i = 0; i < times; ++i) form->Action(command)->trigger();
    }

    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
};

TEST_F(BigGridWindow, WalkingToTheFarCornerKeepsTheCursorInViewAndTheWindowOnScreen) {
    Open(80);
    EXPECT_FALSE(View().ShowsWholeGrid());
    EXPECT_TRUE(InsideWork());
    EXPECT_EQ(form->width(), Work().width());
    EXPECT_EQ(form->height(), Work().height());
    for (int i = 0; i < 79; ++i) {
        Trigger(TCommand::MoveRight, 1);
        Trigger(TCommand::MoveDown, 1);
        ASSERT_TRUE(View().ShowsCursor()) << "step " << i;
    }
    EXPECT_EQ(form->Puzzle().cursor.column, 79);
    EXPECT_EQ(form->Puzzle().cursor.row, 79);
    EXPECT_TRUE(InsideWork());
    // Scrolled as far as the grid goes, and the panel below the view.
    const QSize grid = View().Scale().GridSize(80, 80);
    const QSize view = View().Image().size();
    EXPECT_EQ(View().Origin(), QPoint(grid.width() - view.width(), grid.height() - view.height()));
    EXPECT_EQ(View().geometry().bottom() + 1 + form->PanelImage().height(), form->height());
}

// On a scaled screen whose width is not a whole number of the window's pixels, the window ends
// part of a device pixel past the screen. Walking to the far corner must still leave the grid's
// right edge on the last device pixels the screen shows, after the whole cursor cell. ctest runs
// it at ratios 1.5 and 2 on a screen of 1366 device pixels.
TEST_F(BigGridWindow, ScaledScreenShowsTheLastColumnWholeAtTheFarCorner) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen->devicePixelRatio();
    if (ratio == 1) GTEST_SKIP() << "needs a scaled screen (QT_SCALE_FACTOR)";
    Open(100);
    Trigger(TCommand::MoveRight, 99);
    Trigger(TCommand::MoveDown, 99);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(form->Puzzle().cursor, (TCell{99, 99}));
    const QImage& shown = *static_cast<const QImage*>(form->backingStore()->paintDevice());
    // The device pixels of the window that the screen shows, along the cursor cell's middle row.
    const int onScreen = std::min<int>(shown.width(), int(screen->geometry().width() * ratio) -
                                                          int(std::lround(form->x() * ratio)));
    const TGridScale& s = View().Scale();
    const int y = int(std::lround(View().mapTo(form.get(), QPoint()).y() * ratio)) +
                  s.Interior(99, 99).center().y() - View().Origin().y();
    const auto run = [&](int from, QRgb colour) {
        int n = 0;
        while (from - n >= 0 && shown.pixel(from - n, y) == colour) ++n;
        return n;
    };
    // From the right: the grid's edge and the cursor's frame, then the yellow inside the frame.
    const int navy = run(onScreen - 1, gridcolour::kNavy.rgb());
    EXPECT_EQ(navy, 2 * s.line) << "screen " << onScreen << " device pixels of " << shown.width();
    EXPECT_EQ(run(onScreen - 1 - navy, gridcolour::kYellow.rgb()), s.cell - 3 * s.line);
}

TEST_F(BigGridWindow, PanningMayLeaveTheCursorWhichTheNextKeyBringsBack) {
    Open(80);
    const QPoint start = View().Origin();
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120 * 10),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&View(), &wheel);
    EXPECT_GT(View().Origin().y(), start.y());
    EXPECT_FALSE(View().ShowsCursor());
    Trigger(TCommand::TypeDown, 1);  // a command that does not move the cursor
    EXPECT_TRUE(View().ShowsCursor());

    QCoreApplication::sendEvent(&View(), &wheel);
    ASSERT_FALSE(View().ShowsCursor());
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, QStringLiteral("q"));
    QCoreApplication::sendEvent(form.get(), &key);
    EXPECT_TRUE(View().ShowsCursor());
}

TEST_F(BigGridWindow, AClickSelectsTheCellUnderThePointerInAMovedView) {
    Open(80);
    Trigger(TCommand::MoveRight, 70);
    Trigger(TCommand::MoveDown, 60);
    const QPoint origin = View().Origin();
    ASSERT_NE(origin, QPoint());
    const QPoint pixel(View().width() / 2, View().height() / 2);
    form->OnGridPressed(pixel.x(), pixel.y());
    // The origin is in device pixels, the click in widget pixels.
    const TGridScale scale = View().Scale();
    const auto device = [&](int logical) { return int(std::floor(logical * scale.ratio)); };
    EXPECT_EQ(form->Puzzle().cursor.column, scale.CellAt(device(pixel.x()) + origin.x()));
    EXPECT_EQ(form->Puzzle().cursor.row, scale.CellAt(device(pixel.y()) + origin.y()));
}

// What the window shows on screen after keystrokes and panning that move the view by a cell or
// by any number of pixels, both ways: the view's part of the window's backing store, which Qt
// may have moved rather than repainted, holds what a view drawn afresh shows.
TEST_F(BigGridWindow, AMovedViewShowsOnScreenWhatAFreshViewShows) {
    Open(80);
    QBackingStore* store = form->backingStore();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->paintDevice()->devType(), QInternal::Image);
    const auto shownMatchesFresh = [&](const char* after) {
        QCoreApplication::sendPostedEvents();
        const QImage& screen = *static_cast<const QImage*>(store->paintDevice());
        const QImage& image = View().Image();
        const qreal ratio = image.devicePixelRatio();
        const QRect inWindow(View().mapTo(form.get(), QPoint()) * ratio, image.size());
        const QImage shown = screen.copy(inWindow).convertToFormat(QImage::Format_RGB32);
        QImage fresh = FreshView(form->Puzzle(), image.size(), View().Origin(), View().Scale());
        fresh.setDevicePixelRatio(shown.devicePixelRatio());
        EXPECT_TRUE(shown == fresh)
            << after << ", view at " << View().Origin().x() << "," << View().Origin().y();
    };
    const auto typeLetters = [&](int letters) {
        for (int i = 0; i < letters; ++i) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, QStringLiteral("q"));
            QCoreApplication::sendEvent(form.get(), &key);
            QCoreApplication::sendPostedEvents();
        }
    };
    const auto pan = [&](QPoint pixels, QPoint notches) {
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), pixels, notches * 120, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&View(), &wheel);
    };
    shownMatchesFresh("opening");
    // Each moves the view; the arrow keys one cell at a time, each with a repaint.
    const struct {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        {"moving right past the view's right margin", [&] { Trigger(TCommand::MoveRight, 60); }},
        {"typing, then moving down past the bottom margin",
         [&] {
             typeLetters(3);
             Trigger(TCommand::MoveDown, 45);
         }},
        {"moving back left and up",
         [&] {
             Trigger(TCommand::MoveLeft, 50);
             Trigger(TCommand::MoveUp, 40);
         }},
        {"panning by pixels",
         [&] {
             pan({-7, -13}, {});
         }},
        {"panning by notches",
         [&] {
             pan({}, {0, -2});
         }},
        {"a letter bringing the cursor back", [&] { typeLetters(1); }},
        {"panning further than the view",
         [&] {
             pan({}, {-40, -30});
         }},
    };
    for (const auto& step : steps) {
        const QPoint before = View().Origin();
        step.step();
        EXPECT_NE(View().Origin(), before) << step.name;
        shownMatchesFresh(step.name);
    }
}

// A clue that wraps onto more lines makes the panel taller and the grid's view shorter, so the
// window keeps to the screen.
TEST_F(BigGridWindow, ATallerCluePanelShortensTheView) {
    QByteArray longClue;
    for (int i = 0; i < 120; ++i) longClue += "words ";
    Open(80, longClue);
    const int viewWithLongClue = View().height();
    EXPECT_TRUE(InsideWork());
    // Opened with the panel of the first clues at the window's width, and the view below the
    // rest of the screen drawn: the cursor cell shows.
    TCluePanel panel{QImage(), QImage()};
    const int panelHeight =
        panel.Update(form->Puzzle(), form->width()) - GridBitmapSize(form->Puzzle()).height();
    EXPECT_EQ(form->height() - View().height(), panelHeight);
    EXPECT_EQ(View().height(), Work().height() - panelHeight);
    const TCell cursor = form->Puzzle().cursor;
    const QPoint inView =
        View().Scale().Interior(cursor.column, cursor.row).center() - View().Origin();
    EXPECT_EQ(ViewFromRing(View().Image(), View().Origin()).pixel(inView),
              gridcolour::kYellow.rgb());
    Trigger(TCommand::MoveDown, 3);  // off the first word across
    EXPECT_GT(View().height(), viewWithLongClue);
    EXPECT_TRUE(InsideWork());
    EXPECT_EQ(View().height() + form->PanelImage().height(), form->height());
}

// A clue taller than the screen leaves a view of five rows around the cursor; the panel takes
// the rest of the work area and shows both clues, the long one cut short.
TEST_F(BigGridWindow, AClueTallerThanTheScreenLeavesTheViewFiveRows) {
    Open(80, QByteArray("words ").repeated(4000));
    EXPECT_TRUE(InsideWork());
    EXPECT_EQ(View().height(), kLeastViewRows * 20 + 1);
    EXPECT_TRUE(View().ShowsCursor());
    const TCluePanel::TShown& shown = form->CluePanel()->Shown();
    ASSERT_FALSE(shown.across.isEmpty());
    EXPECT_TRUE(shown.across.last().endsWith(QChar(0x2026)));
    EXPECT_FALSE(shown.down.isEmpty());
    // The panel fills the work area below the view, short of less than a line.
    EXPECT_EQ(form->CluePanel()->geometry().top(), View().height());
    EXPECT_GT(form->height(), Work().height() - TCluePanel::LineHeight());
}

}  // namespace
}  // namespace plenwick
