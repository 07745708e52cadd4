#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <cmath>
#include <vector>

#include "app/cluepanelview.h"
#include "display/cluepanel.h"

namespace plenwick {
namespace {

// 3 rows, 4 columns:   A B C D
//                      E . F G
//                      H I J .
// Word 0 runs across row 0, word 1 down column 0; (3, 0) is only in word 0, (1, 1) is a block.
struct PanelFixture {
    PanelFixture() {
        const char16_t* rows[] = {u"ABCD", u"E FG", u"HIJ "};
        p.rows = 3;
        p.columns = 4;
        p.solution.Resize(3, 4, kSpace);
        p.entries.Resize(3, 4, kSpace);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) p.solution[r][c] = rows[r][c];
        p.words = {{true, 0, 0, 4}, {false, 0, 0, 3}};
        p.clues = {"Across", "Down"};
        p.title = "Title";
        p.direction = TDirection::Across;
        p.Reindex();
    }
    int Draw(int column, int row) {
        p.cursor.column = static_cast<uint8_t>(column);
        p.cursor.row = static_cast<uint8_t>(row);
        return panel.Update(p, width);
    }
    const QImage& Image() const { return panel.Image(); }
    // Panel pixel at window coordinates.
    QRgb At(int x, int y) const { return Image().pixel(x, y - origin); }
    int Count(const QRect& windowRect, const QColor& colour) const {
        int n = 0;
        const QRect r = windowRect.translated(0, -origin).intersected(Image().rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += Image().pixel(x, y) == colour.rgb();
        return n;
    }

    static QImage Solid(QColor colour) {
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(colour);
        return icon;
    }

    TPuzzle p;
    TCluePanel panel{Solid(Qt::magenta), Solid(Qt::cyan)};
    const int width = 4 * 20 + 2;
    const int top = 3 * 20 + 2;  // first panel row below the separator
    const int origin = top - 1;
    const int h = TCluePanel::LineHeight();
};

TEST(ClueWrap, LineBreaksAndEmptyLines) {
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"Across", {"Across"}},
        {"One\r\nTwo", {"One", "Two"}},
        {"One\nTwo\rThree", {"One", "Two", "Three"}},
        {"One\r\n", {"One"}},
        {"One\r\n\r\n", {"One", ""}},
        {"\r\n", {""}},
        {"One\n\nTwo", {"One", "", "Two"}},
        {"One\n\r", {"One", ""}},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(WrapClue(tc.text, 500), tc.lines) << tc.text.toStdString();
}

TEST(ClueWrap, LongClueBreaksAtWordsWithinTheUsableWidth) {
    const QString text = "The old town of a small land far to the north by the sea";
    const int usable = TCluePanel::ClueLineWidth(4 * 20 + 2);
    const QStringList lines = WrapClue(text, usable);
    ASSERT_GT(lines.size(), 3);
    const QFontMetrics fm(TCluePanel::ClueFont());
    QString joined;
    for (const QString& line : lines) {
        EXPECT_LE(fm.horizontalAdvance(line.trimmed()), usable) << line.toStdString();
        EXPECT_FALSE(line.startsWith(' ')) << line.toStdString();
        joined += line;
    }
    EXPECT_EQ(joined, text);
    // Every break falls at a space: no word is split.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(' ')) << lines[i].toStdString();
}

TEST(ClueWrap, WordWiderThanTheBoxIsBrokenAnywhere) {
    const QString word(40, u'W');
    const QStringList lines = WrapClue(word, 60);
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(QString()), word);
}

TEST(ClueWrap, LineKeepsAtMost4096Characters) {
    const QString text(5000, u'.');
    const QStringList lines = WrapClue(text, 1'000'000);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].size(), 4096);
}

// Window height: top + 6 + one line height per display line, or top + 20 for the title strip.
TEST(CluePanel, HeightFollowsTheNumberOfClueLines) {
    const QString longClue = "The capital city of a small mountainous country far to the north";
    const int extra = int(WrapClue(longClue, TCluePanel::ClueLineWidth(4 * 20 + 2)).size()) - 1;
    ASSERT_GT(extra, 0);
    const struct {
        const char* what;
        int column, row;
        QString across;
        int lines;  // -1: title strip
    } cases[] = {
        {"both clues", 0, 0, "Across", 2},
        {"across only", 3, 0, "Across", 1},
        {"down only", 0, 2, "Across", 1},
        {"block cell", 1, 1, "Across", -1},
        {"cell without a word", 3, 1, "Across", -1},
        {"long across clue", 3, 0, longClue, 1 + extra},
        {"long across clue and down", 0, 0, longClue, 2 + extra},
    };
    for (const auto& tc : cases) {
        PanelFixture f;
        f.p.clues[0] = tc.across;
        const int height = f.Draw(tc.column, tc.row);
        const int expected = tc.lines < 0 ? f.top + 20 : tc.lines * f.h + f.top + 6;
        EXPECT_EQ(height, expected) << tc.what;
        EXPECT_EQ(f.Image().size(), QSize(f.width, expected - f.origin)) << tc.what;
    }
}

TEST(CluePanel, BlockCellShowsTheTitleInGreyOnAGreenStrip) {
    PanelFixture f;
    f.Draw(1, 1);
    const QImage& img = f.Image();
    ASSERT_EQ(img.height(), 21);
    const QRect strip(0, f.top, f.width, 20);
    const int green = f.Count(strip, TCluePanel::kMoneyGreen);
    const int grey = f.Count(strip, TCluePanel::kGrey);
    EXPECT_GT(grey, 20) << "bold title";
    EXPECT_EQ(green + grey, strip.width() * strip.height());
    // Separator line: from x = 1 on, the end point (0, top-1) is left out.
    EXPECT_EQ(f.At(0, f.origin), QColor(Qt::white).rgb());
    EXPECT_EQ(f.Count(QRect(1, f.origin, f.width - 1, 1), TCluePanel::kBlack), f.width - 1);
}

TEST(CluePanel, TitleSeparatorTakesThePenLeftByTheLastCluePass) {
    PanelFixture f;
    f.Draw(1, 1);
    EXPECT_EQ(f.At(5, f.origin), TCluePanel::kBlack.rgb()) << "first pass: black";
    f.Draw(0, 0);
    f.Draw(1, 1);
    EXPECT_EQ(f.At(5, f.origin), TCluePanel::kGrey.rgb()) << "after a clue pass: grey";
}

TEST(CluePanel, CluesSitOnCreamInsideAGreyFrameAfterTheirIcons) {
    PanelFixture f;
    const int height = f.Draw(0, 0);
    const QColor grey = TCluePanel::kGrey;
    const int first = f.top + 1;
    EXPECT_EQ(f.At(0, f.origin), QColor(Qt::white).rgb());
    EXPECT_EQ(f.Count(QRect(1, f.origin, f.width - 1, 1), grey), f.width - 1) << "separator";
    EXPECT_EQ(f.Count(QRect(0, height - 1, f.width, 1), grey), f.width) << "bottom";
    EXPECT_EQ(f.Count(QRect(f.width - 1, first + 1, 1, height - first - 1), grey),
              height - first - 1)
        << "right";
    EXPECT_EQ(f.At(f.width - 1, first), TCluePanel::kCream.rgb()) << "right frame's end point";
    EXPECT_EQ(f.At(0, first + 16), grey.rgb()) << "left frame below the icon";
    EXPECT_EQ(f.At(0, f.top), TCluePanel::kCream.rgb()) << "left frame starts below the line";
    // Icons: the across one at the first line, the down one two pixels below the across block.
    EXPECT_EQ(f.Count(QRect(0, first, 16, 16), Qt::magenta), 16 * 16);
    EXPECT_EQ(f.Count(QRect(0, first + f.h + 2, 16, 16), Qt::cyan), 16 * 16);
    EXPECT_EQ(f.At(16, first), TCluePanel::kCream.rgb());
}

// The clue of the typing direction is black, the other grey.
TEST(CluePanel, TypingDirectionDecidesWhichClueIsBlack) {
    const struct {
        bool typingAcross;
        QColor across, down;
    } cases[] = {
        {true, TCluePanel::kBlack, TCluePanel::kGrey},
        {false, TCluePanel::kGrey, TCluePanel::kBlack},
    };
    for (const auto& tc : cases) {
        PanelFixture f;
        f.p.direction = tc.typingAcross ? TDirection::Across : TDirection::Down;
        f.Draw(0, 0);
        const int first = f.top + 1;
        const QRect across(18, first, f.width - 19, f.h);
        const QRect down(18, first + f.h + 2, f.width - 19, f.h);
        for (const auto& [band, ink] : {std::pair{across, tc.across}, std::pair{down, tc.down}}) {
            const QColor other = ink == TCluePanel::kBlack ? TCluePanel::kGrey : TCluePanel::kBlack;
            EXPECT_GT(f.Count(band, ink), 10)
                << "typing across " << tc.typingAcross << " band y " << band.y();
            EXPECT_EQ(f.Count(band, other), 0)
                << "typing across " << tc.typingAcross << " band y " << band.y();
        }
    }
}

TEST(CluePanel, ClueOfThousandsOfLinesIsPaintedOnlyAsFarAsTheImageLimit) {
    PanelFixture f;
    f.p.clues[0] = QString("x\n").repeated(10'000);
    EXPECT_EQ(f.Draw(3, 0), 10'000 * f.h + f.top + 6);
    EXPECT_EQ(f.Image().height(), TCluePanel::kMaxImageHeight);
}

TEST(CluePanel, ZeroWidthWindowGivesAnEmptyImageAndTheHeight) {
    PanelFixture f;
    f.p.cursor.column = 0;
    // No room at all: every character is a line of its own.
    EXPECT_EQ(f.panel.Update(f.p, 0), (6 + 4) * f.h + f.top + 6);
    EXPECT_TRUE(f.Image().isNull());
}

// The clues are broken to the room right of the icons, so that the end of each line is drawn
// inside the frame, not cut off by the window's edge or drawn over the frame's right line.
TEST(CluePanel, LongClueLinesEndInsideTheFrame) {
    const struct {
        const char* what;
        QString clue;
    } cases[] = {
        {"words", "Sphere, such as the one we live on, seen as a map of many lands"},
        {"one word wider than the panel", QString(60, u'M')},
    };
    for (const auto& tc : cases) {
        PanelFixture f;
        f.p.clues[0] = tc.clue;
        const int height = f.Draw(3, 0);  // the across clue alone, in black
        const int lines = (height - f.top - 6) / f.h;
        ASSERT_GT(lines, 2) << tc.what;
        const QRect text(18, f.top + 1, f.width - 18, lines * f.h);
        // Nothing black in the blank column before the frame, and the frame's line is whole.
        EXPECT_EQ(f.Count(QRect(f.width - 2, text.top(), 1, text.height()), TCluePanel::kBlack), 0)
            << tc.what;
        EXPECT_EQ(f.Count(QRect(f.width - 1, text.top() + 1, 1, text.height()), TCluePanel::kGrey),
                  text.height())
            << tc.what;
        // Every line but the last reaches into the right half: the room is used, not wasted.
        for (int i = 0; i + 1 < lines; ++i)
            EXPECT_GT(f.Count(QRect(f.width / 2, text.top() + i * f.h, f.width / 2 - 2, f.h),
                              TCluePanel::kBlack),
                      0)
                << tc.what << ", line " << i;
    }
}

// A line that ends in a letter whose ink reaches past its advance (the hook of an "f") is broken
// so that the ink keeps two device pixels off the frame's right line, at every screen ratio the
// panel is shown at.
TEST(CluePanelView, InkKeepsTwoDevicePixelsOffTheRightFrame) {
    PanelFixture f;
    f.p.clues[0] = QString("of if elf off ").repeated(12);
    TCluePanelView view(PanelFixture::Solid(Qt::magenta), PanelFixture::Solid(Qt::cyan), nullptr);
    const QRgb frame = TCluePanel::kGrey.rgb();
    const QRgb cream = TCluePanel::kCream.rgb();
    int linesEndingInF = 0;
    for (int width = 60; width <= 180; width += 2) {
        SCOPED_TRACE(width);
        f.p.cursor = {3, 0};  // the across clue alone, in black
        view.Show(f.p, width, TCluePanel::kMaxWindowHeight);
        const QStringList lines = view.Shown().across;
        ASSERT_GT(lines.size(), 1);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            linesEndingInF += lines[i].trimmed().endsWith(u'f');
        // Widget rows: the separator, a blank row, then the lines; the right frame line starts
        // a row below the first line's top.
        const int firstRow = 3, lastRow = 2 + int(lines.size()) * f.h - 1;
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(ratio);
            QImage shown(QSize(width, view.height()) * ratio, QImage::Format_RGB32);
            shown.setDevicePixelRatio(ratio);
            shown.fill(Qt::white);
            view.render(&shown);
            for (int y = int(std::ceil(firstRow * ratio)); y < int(lastRow * ratio); ++y) {
                int x = shown.width() - 1;
                while (x > 0 && shown.pixel(x, y) == frame) --x;
                ASSERT_LT(x, shown.width() - 1) << "no frame in device row " << y;
                EXPECT_EQ(shown.pixel(x, y), cream) << "device row " << y;
                EXPECT_EQ(shown.pixel(x - 1, y), cream) << "device row " << y;
            }
        }
    }
    EXPECT_GT(linesEndingInF, 20) << "the breaks seldom fell after an f";
}

// With less room than its clues need, the panel shows each clue's first line, gives the rest to
// the clue that needs less, and a clue cut short ends in "…" inside the frame.
TEST(CluePanel, CluesCutShortKeepTheirFirstLinesAndEndInAnEllipsis) {
    const QString shortClue = "Sea";
    const QString longClue =
        QString("The capital city of a small country far to the north ").repeated(30).trimmed();
    const struct {
        const char* what;
        QString across, down;
        int roomLines;
        qsizetype shownAcross, shownDown;  // -1: all
    } cases[] = {
        {"room for all", shortClue, longClue, 1000, -1, -1},
        {"long across, short down", longClue, shortClue, 10, 9, 1},
        {"short across, long down", shortClue, longClue, 10, 1, 9},
        {"both long: the room is shared", longClue, longClue, 10, 5, 5},
        {"room for the first lines only", longClue, longClue, 2, 1, 1},
        {"less room than the first lines", longClue, longClue, 0, 1, 1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        PanelFixture f;
        f.p.clues[0] = tc.across;
        f.p.clues[1] = tc.down;
        const int lineWidth = TCluePanel::ClueLineWidth(f.width);
        const QStringList across = WrapClue(f.p.clues[0], lineWidth);
        const QStringList down = WrapClue(f.p.clues[1], lineWidth);
        f.p.cursor = {0, 0};
        const int most = tc.roomLines * f.h + 7;
        const int height = f.panel.Update(f.p, f.width, most);
        const TCluePanel::TShown& shown = f.panel.Shown();
        const qsizetype wantAcross = tc.shownAcross < 0 ? across.size() : tc.shownAcross;
        const qsizetype wantDown = tc.shownDown < 0 ? down.size() : tc.shownDown;
        ASSERT_EQ(shown.across.size(), wantAcross);
        ASSERT_EQ(shown.down.size(), wantDown);
        EXPECT_EQ(height, f.top + 6 + int(wantAcross + wantDown) * f.h);
        const QFontMetrics fm(TCluePanel::ClueFont());
        for (const auto& [lines, all] : {std::pair{shown.across, across}, {shown.down, down}}) {
            const bool cut = lines.size() < all.size();
            EXPECT_EQ(lines.mid(0, lines.size() - 1), all.mid(0, lines.size() - 1));
            EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), cut) << lines.last().toStdString();
            if (cut) {
                EXPECT_LE(fm.boundingRect(lines.last()).right() + 1, lineWidth);
            }
        }
    }
}

}  // namespace
}  // namespace plenwick
