/*
 * Checks the line breaking of WrapClue against a second, simpler breaking of the same text.
 * ReferenceWrap cuts the text into paragraphs and lays out each one whole, ExpectSameLines runs
 * both ways at one width, and FirstDifference turns the two lists into one short message that is
 * empty when they agree. The texts are picked by hand, drawn from a seeded generator or built by
 * repeating one unit, so short, mixed and very long paragraphs are covered. The last test needs no
 * reference: it compares the call that limits the kept lines with the call that does not.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <random>
#include <vector>

#include "display/cluepanel.h"

namespace plenwick {
namespace {

// The plain way to break a clue, kept as the yardstick: every paragraph in one QTextLayout, each
// line fitted by its ink. Slow for long paragraphs (it measures the rest of a long word for
// every line), exact by definition.
QStringList ReferenceWrap(const QString& text, int lineWidth) {
    QStringList lines;
    // Without this return, empty text would count as one empty paragraph and give one empty line
    // instead of none.
    if (text.isEmpty()) return lines;
    const int usable = std::max(0, lineWidth);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList paragraphs;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        paragraphs << text.mid(start, i - start);
        // CR LF is one break, so the LF is skipped: in "One\r\nTwo" i moves from 3 to 4 and the
        // next paragraph starts at 5. LF CR stays two breaks with an empty paragraph between them.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    paragraphs << text.mid(start);
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, TCluePanel::ClueFont());
        layout.setTextOption(option);
        layout.beginLayout();
        const QFontMetrics fm(TCluePanel::ClueFont());
        // Each line has to be fitted before the next is created, because the next one starts where
        // this one ended. An invalid line means the paragraph is used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            FitClueLine(line, paragraph, usable, fm);
            // The cap drops text rather than moving it on: of a line of 5000 characters 4096 are
            // kept, and the next line still starts after all 5000.
            lines << paragraph.mid(line.textStart(), std::min(line.textLength(), 4096));
        }
        layout.endLayout();
    }
    // A break at the very end closes the last line and opens no new one. "One\n\n" splits into
    // "One", "" and "", and loses just one of the two empty lines.
    if (lines.last().isEmpty() && paragraphs.size() > 1) lines.removeLast();
    return lines;
}

// Where two breakings first differ, for a readable failure.
std::string FirstDifference(const QStringList& expected, const QStringList& actual) {
    for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i)
        if (expected[i] != actual[i])
            return "line " + std::to_string(i) + ": expected \"" + expected[i].toStdString() +
                   "\", got \"" + actual[i].toStdString() + "\"";
    // Reached only when all the lines in common agree, so one list merely goes on longer than the
    // other.
    if (expected.size() != actual.size())
        return "expected " + std::to_string(expected.size()) + " lines, got " +
               std::to_string(actual.size());
    return {};
}

void ExpectSameLines(const QString& text, int lineWidth, const std::string& what) {
    const QStringList expected = ReferenceWrap(text, lineWidth);
    const QStringList actual = WrapClue(text, lineWidth);
    EXPECT_EQ(FirstDifference(expected, actual), "") << what << ", width " << lineWidth;
}

// 0 and less leave no room at all; 62 is the room in a 4-column window, 282 in a 15-column one,
// 5082 in the widest.
const int kWidths[] = {-20, 0, 9, 62, 282, 5082};

TEST(ClueWrapAgainstReference, TrickyTexts) {
    const QString longWord = QString("Wonderland").repeated(40);
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"one word", "Across"},
        {"spaces at the line ends", "The old town of a small land far to the north by the sea"},
        {"several spaces", "A  word   and    more     spaces      between       them"},
        {"only spaces", "          "},
        {"tabs", "Tab\there,\t\ttwo tabs\tand\ta tab at the end\t"},
        {"CR, LF and CR LF", "One\rTwo\nThree\r\nFour\n\rFive"},
        {"final empty line", "One\r\n"},
        {"two final empty lines", "One\n\n"},
        {"only line breaks", "\r\n\n\r"},
        {"word wider than the line", "Short " + longWord + " short"},
        {"line over 4096 characters", QString(5000, u'.') + " end"},
        {"Cyrillic", "Столица небольшой горной страны далеко на севере у моря"},
        {"combining marks", QString("Cafe\u0301 na\u0303o e\u0301\u0302\u0303 ").repeated(12)},
        {"surrogate pairs",
         QString("Face \U0001F600\U0001F601 \U0001D400\U0001D401 ").repeated(12)},
        {"line separator at the end", "Ends in\u2028"},
        {"line separator inside", "Two\u2028lines\u2028\u2028here"},
        {"right to left",
         "Hebrew \u05E9\u05DC\u05D5\u05DD and Arabic \u0645\u0631\u062D\u0628\u0627"},
        {"soft hyphens", QString("Hyphen\u00ADation of long\u00ADer words ").repeated(10)},
        {"no-break spaces", QString("No\u00A0break\u00A0here and\u202Fthere ").repeated(10)},
        {"numbers and punctuation", QString("($1,234.56) -7.8% [a/b] 12:30 ").repeated(10)},
    };
    for (const auto& tc : cases)
        for (const int width : kWidths) ExpectSameLines(tc.text, width, tc.what);
}

// Long paragraphs, which are broken piece by piece: random mixtures of what changes how Qt
// breaks, clusters, shapes and itemizes text.
QString RandomText(std::mt19937& random, qsizetype length, bool withLineBreaks) {
    // Two branches below draw from the first eight entries alone, with random() % 8, to build
    // words. Those eight are plain runs of letters; marks, joiners, spaces and punctuation have to
    // stay behind them.
    static const QString pieces[] = {
        "word",
        "Wonderland",
        "quick",
        "AV",
        "ff",
        "Ta",
        "столица",
        "Ελλάδα",
        "naïve",
        "e\u0301",
        "\u0301",
        "\U0001F600",
        "\U0001F44D\U0001F3FD",
        "\U0001F1E9\U0001F1EA",
        "\u200D",
        "\u200B",
        "\u00AD",
        "\u00A0",
        "\t",
        "\u2028",
        "\uFFFC",
        "漢字",
        "한국어",
        "ไทย",
        "123",
        "4.5",
        "($",
        ")",
        "-",
        "/",
        ".",
        ",",
        "\"",
        "'",
        "\u0007",
        "\U0001D400",
    };
    QString text;
    while (text.size() < length) {
        // Out of 100 rolls, 45 add any piece with no space after it, so that marks and joiners
        // attach to their neighbours, 40 add one space, 3 a run of 1 to 40 spaces and 4 a long
        // word. Roll 92 adds a line break if these are wanted; otherwise it joins 93 to 99 in
        // adding a word and a space.
        const int roll = int(random() % 100);
        if (roll < 45) {
            text += pieces[random() % std::size(pieces)];
        } else if (roll < 85) {
            text += u' ';
        } else if (roll < 88) {
            text += QString(int(1 + random() % 40), u' ');
        } else if (roll < 92) {
            // a word wider than most lines
            QString word;
            const int parts = int(5 + random() % 200);
            for (int k = 0; k < parts; ++k) word += pieces[random() % 8];
            text += word;
        } else if (roll < 93 && withLineBreaks) {
            text += random() % 2 ? "\r\n" : "\n";
        } else {
            text += pieces[random() % 8];
            text += u' ';
        }
    }
    return text;
}

TEST(ClueWrapAgainstReference, LongRandomTexts) {
    // The standard fixes the output of mt19937 for a given seed, so a failing round comes back on
    // the next run. The rounds share one generator, so each text depends on the draws before it.
    std::mt19937 random(20240607);
    for (int round = 0; round < 8; ++round) {
        // At least 12,000 to 23,999 UTF-16 units; the last piece may overshoot. Only rounds 2 and
        // 5 may contain CR or LF.
        const QString text =
            RandomText(random, 12'000 + qsizetype(random() % 12'000), round % 3 == 2);
        for (const int width : {0, 78, 298, 1000})
            ExpectSameLines(text, width, "random text " + std::to_string(round));
    }
}

TEST(ClueWrapAgainstReference, LongParagraphsOfOneKind) {
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"one long word", QString("Wonderland").repeated(3'000)},
        {"words", QString("the quick brown fox jumps over a lazy dog ").repeated(700)},
        {"Cyrillic words",
         QString("быстрая бурая лиса прыгает через ленивую собаку ").repeated(500)},
        {"digits without letters", QString("1234567890 ").repeated(1'500)},
        {"ideographs", QString("漢字仮名交じり文").repeated(2'000)},
        {"spaces", QString(20'000, u' ') + "end"},
        {"letters between long runs of spaces", ("a" + QString(3'000, u' ')).repeated(8)},
        {"combining marks on every letter", QString("a\u0301").repeated(8'000)},
        {"many tabs", QString("x\t").repeated(8'000)},
        {"right to left", QString("\u05E9\u05DC\u05D5\u05DD ").repeated(2'500)},
    };
    for (const auto& tc : cases)
        for (const int width : {0, 78, 298}) ExpectSameLines(tc.text, width, tc.what);
}

// Lines past those kept are counted all the same.
TEST(ClueWrap, KeepsTheFirstLinesAndCountsAll) {
    const QString text = QString("the quick brown fox jumps over a lazy dog ").repeated(600);
    const QStringList all = WrapClue(text, 298);
    ASSERT_GT(all.size(), 100);
    // Nothing kept, one line, a cut in the middle and a limit past the end. The assertion above
    // makes sure that 100 really cuts the list.
    for (const qsizetype keep : {qsizetype(0), qsizetype(1), qsizetype(100), all.size() + 5}) {
        const TClueLines lines = WrapClue(text, 298, keep);
        EXPECT_EQ(lines.count, all.size()) << "keep " << keep;
        EXPECT_EQ(lines.kept, all.mid(0, std::min(keep, all.size()))) << "keep " << keep;
    }
}

}  // namespace
}  // namespace plenwick
