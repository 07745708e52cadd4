// The player's zoom: the grid, its letters and numbers and the clue panel drawn larger, the grid
// as a screen of that many times the ratio draws it, with every pixel the plain QPainter drawing
// at that scale gives.

#include "display/zoom.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <memory>

#include "app/mainform.h"
#include "display/cluepanel.h"
#include "display/gridreference.h"
#include "display/gridrenderer.h"
#include "marked_puzzle.h"
#include "puzzlegen.h"

namespace plenwick {
namespace {

class ZoomedWindow : public ::testing::Test {
  protected:
    void OpenGenerated(int size) {
        const QString path = dir.filePath(QStringLiteral("grid.qxv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bench::GeneratePuzzleJson(size, size));
        file.close();
        form = std::make_unique<TMainForm>();
        ASSERT_EQ(form->Initialize({path}), TOpenResult::Opened);
        form->show();
        QCoreApplication::processEvents();
    }
    // Numbers, a ring, dotted edges, entries right and wrong, the cursor on a numbered cell.
    void OpenMarked() {
        TPuzzle p = testing::MarkedPuzzle({QStringLiteral("CAT#S"), QStringLiteral("ORE#O"),
                                           QStringLiteral("W#ALP"), QStringLiteral("SPRIG")},
                                          {{1, 1}, {4, 3}});
        p.dottedLeftEdges = {{2, 0}, {0, 2}};
        p.dottedTopEdges = {{1, 1}, {4, 2}};
        p.entries[0][0] = u'C';
        p.entries[0][1] = u'X';
        p.entries[3][4] = u'G';
        p.title = QStringLiteral("Marked");
        form = std::make_unique<TMainForm>();
        form->OpenPuzzle(std::move(p));
        form->show();
        QCoreApplication::processEvents();
    }

    void Key(int key, Qt::KeyboardModifiers mods = Qt::ControlModifier, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, mods, 0, 0, 0, text);
        QCoreApplication::sendEvent(form.get(), &event);
    }
    TGridView& View() { return *form->GridView(); }
    qreal ScreenRatio() { return View().devicePixelRatioF(); }

    // The view as the window keeps it, against the reference drawn at the zoom times the
    // screen's ratio, over the same part of the grid.
    void ExpectTheReference(const char* after) {
        QCoreApplication::sendPostedEvents();
        ASSERT_FALSE(View().ShowsWholeGrid()) << after;
        const TGridScale& scale = View().Scale();
        EXPECT_EQ(scale, TGridScale::ForRatio(form->Zoom() / 100.0 * ScreenRatio())) << after;
        const QImage shown = ViewFromRing(View().Image(), View().Origin());
        QImage reference(View().Image().size(), QImage::Format_RGB32);
        DrawGridReferenceView(reference, form->Puzzle(), View().Origin(), scale, gridcolour::kNavy);
        ASSERT_EQ(shown.size(), reference.size()) << after;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                ASSERT_EQ(shown.pixel(x, y), reference.pixel(x, y))
                    << after << " at " << form->Zoom() << "%: " << x << "," << y;
    }

    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
};

// The name puts it among the tests ctest also runs on screens scaled by 1.5 and 2, where the
// zoom and the screen's ratio multiply.
TEST_F(ZoomedWindow, ScaledScreenGivesThePixelsOfTheReferenceAtTheZoom) {
    for (const int zoom : {150, 200}) {
        SCOPED_TRACE(zoom);
        OpenMarked();
        form->SetZoom(zoom);
        ExpectTheReference("zooming");
        // Cell by cell afterwards: letters typed, the cursor moved, marking on.
        for (const QChar ch : QStringLiteral("QZ")) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, QString(ch));
            QCoreApplication::sendEvent(form.get(), &key);
        }
        form->Action(TCommand::MoveDown)->trigger();
        form->Action(TCommand::MarkEntries)->trigger();
        ExpectTheReference("typing and moving");
    }
}

TEST_F(ZoomedWindow, GridAndPanelGrowByTheZoomAndCtrlZeroGivesBackTheSameWindow) {
    OpenGenerated(15);
    const QSize window = form->size();
    const QSize grid = View().size();
    const QImage image = form->GridImage();
    const QImage panel = form->PanelImage();
    ASSERT_TRUE(View().ShowsWholeGrid());

    Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    Key(Qt::Key_Equal);
    Key(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->Zoom(), 175);
    // Every length is rounded to whole device pixels once, so the grid is within a line's width
    // of 175%; the panel is as wide as the grid, its lines in a larger font.
    const QSize zoomed = View().size();
    EXPECT_NEAR(zoomed.width(), grid.width() * 1.75, 3);
    EXPECT_NEAR(zoomed.height(), grid.height() * 1.75, 3);
    EXPECT_EQ(form->CluePanel()->width(), zoomed.width());
    EXPECT_GT(form->CluePanel()->height(), panel.height() * 1.5);
    EXPECT_EQ(form->width(), zoomed.width());
    EXPECT_TRUE(
        QGuiApplication::primaryScreen()->availableGeometry().contains(form->frameGeometry()));
    // The panel's clue is still what it was, in the zoomed font.
    EXPECT_FALSE(form->CluePanel()->Shown().across.isEmpty());

    Key(Qt::Key_Minus);
    EXPECT_EQ(form->Zoom(), 150);
    Key(Qt::Key_0);
    EXPECT_EQ(form->Zoom(), 100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(View().ShowsWholeGrid());
    EXPECT_EQ(form->size(), window);
    EXPECT_TRUE(form->GridImage() == image);
    EXPECT_TRUE(form->PanelImage() == panel);
}

TEST_F(ZoomedWindow, KeysStopAtTheEndStepsAndTypeNothing) {
    OpenGenerated(5);
    const TCellGrid entries = form->Puzzle().entries;
    for (int i = 0; i < 12; ++i) Key(Qt::Key_Plus, Qt::ControlModifier, QStringLiteral("+"));
    EXPECT_EQ(form->Zoom(), 400);
    for (int i = 0; i < 12; ++i) Key(Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
    EXPECT_EQ(form->Zoom(), 100);
    Key(Qt::Key_0, Qt::ControlModifier, QStringLiteral("0"));
    EXPECT_EQ(form->Zoom(), 100);
    EXPECT_TRUE(form->Puzzle().entries == entries);
    // Without Ctrl the key is no zoom, and a step the window does not offer is none either.
    Key(Qt::Key_Equal, Qt::NoModifier, QStringLiteral("="));
    EXPECT_EQ(form->Zoom(), 100);
    form->SetZoom(130);
    EXPECT_EQ(form->Zoom(), 100);
}

TEST_F(ZoomedWindow, SettingsCarryTheZoomOnlyOnceThePlayerChangedIt) {
    OpenGenerated(5);
    EXPECT_FALSE(form->CurrentSettings().zoomChanged);
    EXPECT_EQ(form->CurrentSettings().zoom, 100);
    Key(Qt::Key_Equal);
    Key(Qt::Key_Equal);
    Key(Qt::Key_Equal);
    EXPECT_TRUE(form->CurrentSettings().zoomChanged);
    EXPECT_EQ(form->CurrentSettings().zoom, 175);

    // The next run starts at the zoom kept; a value not among the steps starts at 100.
    for (const auto& [kept, starts] : {std::pair{175, 175}, {250, 250}, {130, 100}, {-5, 100}}) {
        TMainFormOptions options;
        options.settings.zoom = kept;
        TMainForm next(std::move(options));
        EXPECT_EQ(next.Zoom(), starts);
        EXPECT_FALSE(next.CurrentSettings().zoomChanged);
    }
}

// A grid that no longer fits shows as much as fits and follows the cursor, inside the work area.
TEST_F(ZoomedWindow, ABigGridZoomedFollowsTheCursorInsideTheWorkArea) {
    OpenGenerated(40);
    form->SetZoom(300);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(work.contains(form->frameGeometry()));
    EXPECT_FALSE(View().ShowsWholeGrid());
    for (int i = 0; i < 39; ++i) {
        form->Action(TCommand::MoveRight)->trigger();
        form->Action(TCommand::MoveDown)->trigger();
        ASSERT_TRUE(View().ShowsCursor()) << "step " << i;
    }
    EXPECT_TRUE(work.contains(form->frameGeometry()));
    // A click lands on the cell under it at the zoom.
    const TCell before = form->Puzzle().cursor;
    const QRect cell = View().Scale().Interior(before.column - 1, before.row);
    const QPointF centre = QPointF(cell.center() - View().Origin()) / ScreenRatio();
    form->OnGridPressed(int(centre.x()), int(centre.y()));
    EXPECT_EQ(form->Puzzle().cursor, (TCell{uint8_t(before.column - 1), before.row}));
}

}  // namespace
}  // namespace plenwick
