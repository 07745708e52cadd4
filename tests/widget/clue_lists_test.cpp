// The clue lists beside the grid: every clue whole, wrapped to the list's width; the cursor's
// words set off and kept in view; a click on a clue takes the cursor to its word; the lists
// never take the keyboard focus; the window holds them within the work area, and without them
// is exactly as it was.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/cluelists.h"
#include "app/mainform.h"
#include "display/cluelistrows.h"
#include "display/cluepanel.h"
#include "fake_dialogs.h"
#include "puzzlegen.h"
#include "small_puzzle.h"

namespace plenwick {
namespace {

// 3 rows x 4 columns:  A B C #
//                      D E F G
//                      H I J K
// The first across clue is long enough to wrap many times in a list.
QByteArray SmallJson(const QByteArray& firstClue) {
    return R"({mx:3, my:4, pattern:"ABC DEFGHIJK", cs:0, title:"Small lists",
      DotV:[], DotH:[],
      words:[{h:true,x:0,y:0,length:3,txt:")" +
           firstClue + R"("},
             {h:true,x:1,y:0,length:4,txt:"second across"},
             {h:true,x:2,y:0,length:4,txt:"third across"},
             {h:false,x:0,y:0,length:3,txt:"first down"},
             {h:false,x:0,y:1,length:3,txt:"second down"},
             {h:false,x:1,y:3,length:2,txt:"third down"}]})";
}

QByteArray LongClue(int words) {
    QByteArray clue;
    for (int i = 0; i < words; ++i) clue += "word" + QByteArray::number(i) + " ";
    return clue + "end";
}

struct TListsFixture : public ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;

    QString Write(const QString& name, const QByteArray& content) {
        return WriteTestFile(dir, name, content);
    }
    void Open(const QByteArray& json, bool lists = true) {
        TMainFormOptions options;
        options.dialogs = std::make_unique<TScriptedDialogs>();
        form = std::make_unique<TMainForm>(std::move(options));
        form->Initialize({Write(QStringLiteral("p.qxv"), json)});
        form->show();
        if (lists) SetAids(true);
        QCoreApplication::processEvents();
    }
    // As the player switches the solving aids from the menu.
    void SetAids(bool on) {
        if (form->SolvingAidsOn() != on) form->Action(TCommand::SolvingAids)->trigger();
        ASSERT_EQ(form->SolvingAidsOn(), on);
    }
    TClueLists& Lists() { return *form->ClueLists(); }
    TClueListView& List(TDirection d) { return Lists().List(d); }
    static QRect Work() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The row is wholly inside its list's view.
    static bool InView(const TClueListView& list, int row) {
        return row >= 0 && list.viewport()->rect().contains(list.RowRect(row));
    }
};

TEST_F(TListsFixture, EveryClueIsWrappedWholeToTheListsWidth) {
    const QByteArray clue = LongClue(60);
    Open(SmallJson(clue));
    TClueListView& across = List(TDirection::Across);
    const TClueRows& rows = across.Rows();
    ASSERT_EQ(rows.Count(), 3);
    ASSERT_TRUE(rows.Measured(0));
    const QStringList lines = rows.Lines(0);
    ASSERT_GT(lines.size(), 5);
    // Nothing is cut: the lines give the clue back, and each fits the room beside the numbers.
    EXPECT_EQ(lines.join(QString()).simplified(), QString::fromLatin1(clue));
    const QFontMetrics metrics(TCluePanel::ClueFont());
    for (const QString& line : lines)
        EXPECT_LE(metrics.boundingRect(line.trimmed()).right(), rows.LineWidth())
            << line.toStdString();
    EXPECT_LE(rows.TextLeft() + rows.LineWidth() + TClueRows::kRight, across.viewport()->width());
    EXPECT_EQ(rows.Height(0), lines.size() * metrics.height() + TClueRows::kRowPadding);

    // The headings and the header line.
    EXPECT_EQ(TClueLists::DirectionName(TDirection::Across), QStringLiteral("Across"));
    EXPECT_EQ(TClueLists::DirectionName(TDirection::Down), QStringLiteral("Down"));
    EXPECT_EQ(Lists().Title(), QStringLiteral("Small lists"));
    Lists().SetClockText(QStringLiteral("12:34"));
    EXPECT_EQ(Lists().ClockText(), QStringLiteral("12:34"));
}

TEST_F(TListsFixture, AClueTallerThanItsListScrollsWithIt) {
    Open(SmallJson(LongClue(3000)));
    TClueListView& across = List(TDirection::Across);
    const int view = across.viewport()->height();
    ASSERT_GT(across.Rows().Height(0), 3 * view);
    // The cursor's clue shows from its top; the scroll bar reaches its end and the rows after it.
    EXPECT_EQ(across.RowRect(0).top(), 0);
    QScrollBar& bar = *across.verticalScrollBar();
    bar.setValue(bar.maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.value(), across.Rows().Total() - view);
    EXPECT_TRUE(InView(across, 2));
    const QRect last = across.RowRect(0);
    EXPECT_LT(last.bottom(), view);
    EXPECT_GT(last.bottom(), 0);
}

TEST_F(TListsFixture, TheCursorsWordsAreSetOffAndKeptInViewInBigLists) {
    Open(bench::GeneratePuzzleJson(255, 255));
    TPuzzle& p = form->Puzzle();
    // Both lists hold every clue, and only what was shown was laid out.
    TClueListView& across = List(TDirection::Across);
    TClueListView& down = List(TDirection::Down);
    ASSERT_EQ(size_t(across.Rows().Count() + down.Rows().Count()), p.words.size());
    ASSERT_GT(p.words.size(), 15000u);
    int measured = 0;
    for (const TClueListView* list : {&across, &down})
        for (int row = 0; row < list->Rows().Count(); ++row) measured += list->Rows().Measured(row);
    EXPECT_LT(measured, 1000);

    // A cell far down and right, then back near the top, typing down then across.
    struct TMove {
        int column, row;
        TDirection direction;
    };
    for (const TMove move : {TMove{200, 230, TDirection::Down}, TMove{30, 2, TDirection::Across},
                             TMove{250, 120, TDirection::Across}}) {
        int column = move.column;
        while (!p.IsLetterCell(column, move.row) || p.AcrossWordAt(column, move.row) < 0 ||
               p.DownWordAt(column, move.row) < 0)
            --column;
        SCOPED_TRACE(testing::Message() << column << "," << move.row);
        p.direction = move.direction;
        form->SelectCell(column, move.row);
        QCoreApplication::processEvents();
        const TClueEntries& entries = Lists().Entries();
        const int acrossRow = entries.rowOfWord[size_t(p.AcrossWordAt(column, move.row))];
        const int downRow = entries.rowOfWord[size_t(p.DownWordAt(column, move.row))];
        EXPECT_EQ(across.MarkedRow(), acrossRow);
        EXPECT_EQ(down.MarkedRow(), downRow);
        const bool typingAcross = move.direction == TDirection::Across;
        EXPECT_EQ(across.MarkedEmphasis(),
                  typingAcross ? TClueEmphasis::Current : TClueEmphasis::Crossing);
        EXPECT_EQ(down.MarkedEmphasis(),
                  typingAcross ? TClueEmphasis::Crossing : TClueEmphasis::Current);
        EXPECT_TRUE(InView(across, acrossRow));
        EXPECT_TRUE(InView(down, downRow));
        // The marked row is painted in its colour, the others not.
        const QImage shown = across.viewport()->grab().toImage();
        const QRect marked = across.RowRect(acrossRow);
        const QColor background =
            typingAcross ? TClueRows::kCurrentBackground : TClueRows::kCrossingBackground;
        EXPECT_EQ(shown.pixelColor(marked.right() - 1, marked.top() + 1), background);
        const int other = acrossRow > 0 ? acrossRow - 1 : acrossRow + 1;
        if (InView(across, other)) {
            const QRect unmarked = across.RowRect(other);
            EXPECT_EQ(shown.pixelColor(unmarked.right() - 1, unmarked.top() + 1),
                      QColor(Qt::white));
        }
    }
}

TEST_F(TListsFixture, AClickOnAClueTakesTheCursorToItsWordAndLeavesTheFocusOnTheGrid) {
    Open(SmallJson("first across"));
    TPuzzle& p = form->Puzzle();
    form->activateWindow();
    form->setFocus();
    p.entries[1][0] = u'D';  // the first cell of "second down"
    TClueListView& down = List(TDirection::Down);
    ASSERT_EQ(down.Rows().Text(1), QStringLiteral("second down"));
    QTest::mouseClick(down.viewport(), Qt::LeftButton, {}, down.RowRect(1).center());
    EXPECT_EQ(p.cursor, (TCell{1, 0}));  // "second down" runs down column 1: (1,0) is empty
    EXPECT_EQ(p.direction, TDirection::Down);

    // A full word: its first cell, typing its way.
    p.entries[1][1] = u'E';
    p.entries[1][2] = u'F';
    p.entries[1][3] = u'G';
    TClueListView& across = List(TDirection::Across);
    ASSERT_EQ(across.Rows().Text(1), QStringLiteral("second across"));
    QTest::mouseClick(across.viewport(), Qt::LeftButton, {}, across.RowRect(1).center());
    EXPECT_EQ(p.cursor, (TCell{0, 1}));
    EXPECT_EQ(p.direction, TDirection::Across);
    EXPECT_EQ(across.MarkedRow(), 1);
    EXPECT_EQ(across.MarkedEmphasis(), TClueEmphasis::Current);

    // Nothing in the lists can take the focus, so typed letters still reach the grid.
    EXPECT_EQ(Lists().focusPolicy(), Qt::NoFocus);
    for (const QWidget* child : Lists().findChildren<QWidget*>())
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
    const QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused == nullptr || !Lists().isAncestorOf(focused));
}

TEST_F(TListsFixture, AidsKeptOnFromTheLastRunShowTheListsWithTheFirstPuzzle) {
    TMainFormOptions options;
    options.dialogs = std::make_unique<TScriptedDialogs>();
    options.settings.solvingAids = true;
    form = std::make_unique<TMainForm>(std::move(options));
    form->Initialize({Write(QStringLiteral("p.qxv"), SmallJson("first across"))});
    form->show();
    QCoreApplication::processEvents();
    ASSERT_NE(form->ClueLists(), nullptr);
    EXPECT_EQ(List(TDirection::Across).Rows().Count(), 3);
    EXPECT_EQ(List(TDirection::Down).Rows().Count(), 3);
    EXPECT_EQ(List(TDirection::Across).MarkedRow(), 0);
    EXPECT_EQ(form->width(), form->GridView()->width() + Lists().width());
}

// Clues of every shape a row's picture must keep: short, wrapped, numberless, empty, another
// script, and one too tall to keep a picture of.
TClueList RowsOfEveryShape() {
    TClueList list;
    const auto add = [&](int number, const QString& text) {
        TClueEntry entry;
        entry.number = number;
        entry.word = int(list.texts.size());
        list.rows.push_back(entry);
        list.texts.append(text);
    };
    add(1, QStringLiteral("Short"));
    add(12, QStringLiteral("A clue long enough to wrap over two or three lines of the list"));
    add(0, QStringLiteral("A clue of a word outside the grid"));
    add(345, QString());
    add(6, QStringLiteral("Шта је ово, питање на ћирилици?"));
    add(78, QString::fromLatin1(LongClue(400)));
    return list;
}

// Paints every row of `rows` with `emphasis` into an image `width` wide at `ratio`.
QImage PaintedRows(TClueRows& rows, double ratio, TClueEmphasis emphasis) {
    QImage image(int(rows.Width() * ratio), int(rows.Total() * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    for (int row = 0; row < rows.Count(); ++row)
        rows.Paint(painter, row, rows.Top(row), emphasis, 0, rows.Total() - 1);
    return image;
}

TEST(ClueRowPictures, AreThePixelsTheTextGivesInEveryEmphasisAndRatio) {
    const TClueList list = RowsOfEveryShape();
    for (const double ratio : {1.0, 2.0}) {
        for (const TClueEmphasis emphasis :
             {TClueEmphasis::None, TClueEmphasis::Crossing, TClueEmphasis::Current}) {
            const std::string what =
                "ratio " + std::to_string(ratio) + ", emphasis " + std::to_string(int(emphasis));
            TClueRows drawn;
            drawn.Reset(&list, 240);
            drawn.SetPixelRatio(ratio);
            for (int row = 0; row < drawn.Count(); ++row) drawn.Measure(row);
            // Painted once, as text; then the rows are kept as pictures and painted from them.
            const QImage asText = PaintedRows(drawn, ratio, emphasis);
            ASSERT_EQ(drawn.PictureCount(), 0u) << what;
            for (int row = 0; row < drawn.Count(); ++row) drawn.Prepare(row);
            // All but the row too tall to keep.
            EXPECT_EQ(drawn.PictureCount(), list.rows.size() - 1) << what;
            EXPECT_EQ(PaintedRows(drawn, ratio, emphasis), asText) << what;
        }
    }
}

TEST(ClueRowPictures, AreMadeOnTheSecondPaintAndKeptWithinTheirBytes) {
    TClueList list;
    list.rows.resize(3000);
    for (size_t i = 0; i < list.rows.size(); ++i) {
        list.rows[i].number = int(i) + 1;
        list.rows[i].word = int(i);
        list.texts.append(QStringLiteral("Clue %1 of a list longer than its pictures").arg(i));
    }
    TClueRows rows;
    rows.Reset(&list, 300);
    QImage image(300, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    rows.Measure(0);
    rows.Paint(painter, 0, 0, TClueEmphasis::None, 0, 99);
    EXPECT_FALSE(rows.HasPicture(0)) << "a row a scrolling player passes once";
    rows.Paint(painter, 0, 0, TClueEmphasis::None, 0, 99);
    EXPECT_TRUE(rows.HasPicture(0));
    for (int row = 0; row < rows.Count(); ++row) rows.Prepare(row);
    EXPECT_LE(rows.PictureBytes(), TClueRows::kMostPictureBytes);
    EXPECT_LT(rows.PictureCount(), list.rows.size());
    // The oldest go first.
    EXPECT_FALSE(rows.HasPicture(0));
    EXPECT_TRUE(rows.HasPicture(rows.Count() - 1));
    // Another width, ratio or zoom lays the rows out anew, and no picture is of the old ones.
    rows.SetWidth(280);
    EXPECT_EQ(rows.PictureCount(), 0u);
    EXPECT_EQ(rows.PictureBytes(), 0u);
}

TEST_F(TListsFixture, AListScrolledByThePlayerGetsThePagesAroundReadyWhenIdle) {
    Open(bench::GeneratePuzzleJson(255, 255));
    TClueListView& across = List(TDirection::Across);
    const QImage before = across.viewport()->grab().toImage();
    QScrollBar& bar = *across.verticalScrollBar();
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_TRUE(across.PreparingAhead());
    for (int spins = 0; across.PreparingAhead() && spins < 100; ++spins)
        QCoreApplication::processEvents();
    ASSERT_FALSE(across.PreparingAhead());
    // The page below the view is ready to show as pictures.
    const int view = across.viewport()->height();
    const int below = across.Rows().RowAt(bar.value() + view + view / 2);
    EXPECT_TRUE(across.Rows().Measured(below));
    EXPECT_TRUE(across.Rows().HasPicture(below));
    // Back where it was, the list looks as it did when its rows were drawn as text.
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    QCoreApplication::processEvents();
    ASSERT_EQ(bar.value(), 0);
    EXPECT_EQ(across.viewport()->grab().toImage(), before);
}

TEST(ClueListsWidth, EachListIsAtLeast200AndBothAtMostAbout40PercentOfTheWorkArea) {
    struct TCase {
        int workWidth;
        int listWidth;
    };
    // 1366 x 40 % = 546: (546 - 20) / 2 = 263 for each list. Narrow screens keep 200 each; wide
    // ones stop at 300.
    for (const TCase c : {TCase{800, 200}, TCase{1050, 200}, TCase{1366, 263}, TCase{1920, 300},
                          TCase{3840, 300}}) {
        SCOPED_TRACE(c.workWidth);
        const QRect work(0, 0, c.workWidth, 700);
        EXPECT_EQ(TClueLists::ListWidthFor(work), c.listWidth);
        const int whole = TClueLists::WidthFor(work);
        EXPECT_GE(whole, 2 * 200);
        if (c.workWidth * 0.4 >= 2 * 200 + 20) {
            EXPECT_LE(whole, c.workWidth * 0.4);
        }
    }
    EXPECT_EQ(TClueLists::LeastHeightFor(QRect(0, 0, 1000, 700)), 300);
    EXPECT_EQ(TClueLists::LeastHeightFor(QRect(0, 0, 1000, 250)), 250);
}

TEST_F(TListsFixture, TheWindowHoldsTheListsWithinTheWorkArea) {
    struct TCase {
        const char* name;
        int size;
    };
    for (const TCase c : {TCase{"small grid", 4}, TCase{"grid as wide as the screen", 35},
                          TCase{"grid larger than the screen", 255}}) {
        SCOPED_TRACE(c.name);
        Open(bench::GeneratePuzzleJson(c.size, c.size));
        const QRect work = Work();
        const TClueLists& lists = Lists();
        EXPECT_TRUE(work.contains(form->frameGeometry())) << form->frameGeometry().width();
        EXPECT_EQ(lists.width(), TClueLists::WidthFor(work));
        EXPECT_EQ(lists.geometry().left(), form->GridView()->width());
        EXPECT_EQ(form->width(), form->GridView()->width() + lists.width());
        // As high as the grid and its panel, and at least 300 pixels.
        const int column = form->GridView()->height() + form->CluePanel()->height();
        EXPECT_EQ(lists.height(), std::max(column, 300));
        EXPECT_EQ(form->height(), lists.height());
        // Where the grid does not fit beside them it shows the part around the cursor.
        EXPECT_EQ(form->GridView()->ShowsWholeGrid(), c.size == 4);
        EXPECT_TRUE(form->GridView()->ShowsCursor());
        // Moving far keeps the cursor in view and the window on the screen.
        TPuzzle& p = form->Puzzle();
        for (int column = p.columns - 1; column >= 0; --column)
            if (p.IsLetterCell(column, p.rows - 1)) {
                form->SelectCell(column, p.rows - 1);
                break;
            }
        EXPECT_TRUE(form->GridView()->ShowsCursor());
        EXPECT_TRUE(work.contains(form->frameGeometry()));
    }
}

// The player's zoom enlarges the lists with the grid: their text and rows, their width, and the
// window stays within the work area; Ctrl+0 gives back the lists as they were.
TEST_F(TListsFixture, ZoomedListsGrowWithTheGridAndStayInTheWorkArea) {
    Open(SmallJson("first across"));
    const int rowHeight = List(TDirection::Across).Rows().Height(1);
    const int listsWidth = Lists().width();
    const QRect listGeometry = List(TDirection::Across).geometry();
    form->SetZoom(200);
    QCoreApplication::processEvents();
    const int zoomedRow = List(TDirection::Across).Rows().Height(1);
    // Each line twice as tall; the clue may wrap once more in a list not twice as wide.
    const int lines = int(List(TDirection::Across).Rows().Lines(1).size());
    ASSERT_GE(lines, 1);
    const int padding = TClueRows::kRowPadding;
    EXPECT_NEAR(double(zoomedRow - 2 * padding) / lines, 2.0 * (rowHeight - padding),
                0.15 * rowHeight)
        << rowHeight << " " << zoomedRow;
    EXPECT_EQ(Lists().width(), TClueLists::WidthFor(Work(), 200));
    EXPECT_GT(Lists().width(), listsWidth);
    EXPECT_GT(List(TDirection::Across).y(), listGeometry.y());
    EXPECT_TRUE(Work().contains(form->frameGeometry()));
    // The marked clue is still the cursor's, still in view.
    EXPECT_EQ(List(TDirection::Across).MarkedRow(), 0);
    EXPECT_TRUE(InView(List(TDirection::Across), 0));

    // Lists switched on while zoomed come at the zoom.
    SetAids(false);
    SetAids(true);
    EXPECT_EQ(List(TDirection::Across).Rows().Height(1), zoomedRow);

    form->SetZoom(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(List(TDirection::Across).Rows().Height(1), rowHeight);
    EXPECT_EQ(Lists().width(), listsWidth);
    EXPECT_EQ(List(TDirection::Across).geometry(), listGeometry);
}

// Zoomed, the lists' bounds grow with the zoom, as long as they leave the grid half the work
// area.
TEST(ClueListsWidth, BoundsGrowWithTheZoom) {
    const QRect work(0, 0, 1920, 1080);
    EXPECT_EQ(TClueLists::ListWidthFor(work, 100), TClueLists::ListWidthFor(work));
    EXPECT_EQ(TClueLists::ListWidthFor(QRect(), 200), 600);
    EXPECT_EQ(TClueLists::ListWidthFor(QRect(0, 0, 800, 600), 200), 200);
    EXPECT_EQ(TClueLists::ListWidthFor(QRect(0, 0, 1600, 900), 200), 380);
    EXPECT_EQ(TClueLists::LeastHeightFor(QRect(), 200), 600);
}

TEST_F(TListsFixture, WithoutTheListsTheWindowIsExactlyAsItWas) {
    for (const int size : {4, 35, 255}) {
        SCOPED_TRACE(size);
        Open(bench::GeneratePuzzleJson(size, size), false);
        const QRect geometry = form->geometry();
        const QImage grid = form->GridImage().copy();
        const QImage panel = form->PanelImage().copy();
        const QImage window = form->grab().toImage();
        SetAids(true);
        QCoreApplication::processEvents();
        ASSERT_NE(form->ClueLists(), nullptr);
        EXPECT_TRUE(form->ClueLists()->isVisible());
        SetAids(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->ClueLists(), nullptr);
        EXPECT_EQ(form->size(), geometry.size());
        EXPECT_EQ(form->GridImage(), grid);
        EXPECT_EQ(form->PanelImage(), panel);
        EXPECT_EQ(form->grab().toImage(), window);
    }
}

}  // namespace
}  // namespace plenwick
