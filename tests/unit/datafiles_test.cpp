/*
 * Reads the sample puzzles from the source tree's Data folder and checks that each is consistent
 * in itself and that the same puzzle in three formats reads alike. One table of samples drives all
 * the tests, and each test reads its files afresh, so no puzzle is shared between them. The word
 * check works from two sides: the runs of letters are found from the grid alone, then compared
 * with the words the reader lists. Two further tests look at raw bytes as well, since a parsed
 * puzzle no longer shows its encoding or markup.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <set>
#include <tuple>

#include "core/error.h"
#include "core/keys.h"
#include "formats/puzzlefile.h"

using namespace plenwick;

namespace {

// A sample that names no format is expected to read as Qxv.
struct TSample {
    const char* file;
    TAlphabet alphabet;
    TPuzzleFormat format = TPuzzleFormat::Qxv;
};

// The order matters for the Sandy files: the last test collects them in table order and takes the
// second one for the ipuz.
const TSample kSamples[] = {
    {"Starter.qxv", TAlphabet::Latin},
    {"Harbour.qxv", TAlphabet::Latin},
    {"Srpski.qxv", TAlphabet::SerbianCyrillic},
    {"Sandy.puz", TAlphabet::Latin, TPuzzleFormat::AcrossLite},
    {"Sandy.ipuz", TAlphabet::Latin, TPuzzleFormat::Ipuz},
    {"Sandy.jpz", TAlphabet::Latin, TPuzzleFormat::Jpz},
    {"Tidewater.puz", TAlphabet::Latin, TPuzzleFormat::AcrossLite},
};

QString SamplePath(const char* file) {
    return QStringLiteral(PLENWICK_SOURCE_DIR "/Data/") + QString::fromUtf8(file);
}

// (horizontal, row, column, length), the shape of one word in grid order.
using TRun = std::tuple<bool, int, int, int>;

// Every stretch of two or more letter cells between blocks, the edge and separators.
std::set<TRun> LetterRuns(const TPuzzle& p) {
    // Neither inner loop header advances by itself. A run takes its first cell without looking at
    // that cell's own edge, then stops in front of a block or a dotted edge, and the stopping cell
    // is looked at again as a possible start. Five letters with a dotted left edge at column 3
    // thus give (true, r, 0, 3) and (true, r, 3, 2).
    std::set<TRun> runs;
    for (int r = 0; r < p.rows; ++r) {
        for (int c = 0; c < p.columns;) {
            if (!p.IsLetterCell(c, r)) {
                ++c;
                continue;
            }
            const int start = c++;
            while (c < p.columns && p.IsLetterCell(c, r) && !p.HasDottedLeftEdge(c, r)) ++c;
            // A lone letter cell is no word in this direction, so it is left out here and a listed
            // word must have length 2 or more.
            if (c - start >= 2) runs.insert({true, r, start, c - start});
        }
    }
    // Down the columns only dotted top edges split a run; a dotted left edge matters to across
    // words alone.
    for (int c = 0; c < p.columns; ++c) {
        for (int r = 0; r < p.rows;) {
            if (!p.IsLetterCell(c, r)) {
                ++r;
                continue;
            }
            const int start = r++;
            while (r < p.rows && p.IsLetterCell(c, r) && !p.HasDottedTopEdge(c, r)) ++r;
            if (r - start >= 2) runs.insert({false, start, c, r - start});
        }
    }
    return runs;
}

// Whether a word may end between the cell before `at` and `at` (column, row).
bool EndsBefore(const TPuzzle& p, bool horizontal, int column, int row) {
    // The same test serves both ends of a word. An across word at column 2 with length 3 is asked
    // about columns 2 and 5, and in a grid of 5 columns the second lies outside, which counts as
    // an end. The edge checks come first so that the cell before is not looked up at column or row
    // -1.
    if (!p.IsInside(column, row)) return true;
    if (horizontal && (column == 0 || p.HasDottedLeftEdge(column, row))) return true;
    if (!horizontal && (row == 0 || p.HasDottedTopEdge(column, row))) return true;
    const int beforeColumn = horizontal ? column - 1 : column;
    const int beforeRow = horizontal ? row : row - 1;
    return !p.IsLetterCell(column, row) || !p.IsLetterCell(beforeColumn, beforeRow);
}

}  // namespace

TEST(SamplePuzzles, ReadAndEveryRunIsExactlyOneWord) {
    for (const TSample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        TPuzzle p;
        try {
            p = TPuzzle(ReadPuzzleFile(SamplePath(sample.file)));
        } catch (const TError& e) {
            // A sample that can't be read fails by itself, and the others are still checked.
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_EQ(p.alphabet, sample.alphabet);
        EXPECT_EQ(p.format, sample.format);
        EXPECT_FALSE(p.title.isEmpty());
        EXPECT_TRUE(p.openingWarnings.isEmpty()) << p.openingWarnings.join('\n').toStdString();
        ASSERT_GT(p.rows, 0);
        ASSERT_GT(p.columns, 0);
        // Clues and words are parallel lists. This check must be fatal, because the loop below
        // indexes the clues by word number.
        ASSERT_EQ(p.clues.size(), qsizetype(p.words.size()));

        std::set<TRun> listed;
        for (size_t i = 0; i < p.words.size(); ++i) {
            const TWord& w = p.words[i];
            SCOPED_TRACE(p.clues[qsizetype(i)].toStdString());
            EXPECT_FALSE(p.clues[qsizetype(i)].trimmed().isEmpty());
            EXPECT_GE(w.length, 2);
            EXPECT_TRUE(listed.insert({w.across, w.row, w.column, w.length}).second)
                << "listed twice";
            const int dc = w.across ? 1 : 0;
            const int dr = w.across ? 0 : 1;
            bool inside = true;
            for (int k = 0; k < w.length; ++k) {
                const int c = w.column + k * dc, r = w.row + k * dr;
                // Once a cell falls outside, the flag stays false, so the remaining cells fail
                // without being looked up in the grid.
                inside = inside && p.IsInside(c, r);
                EXPECT_TRUE(inside && p.IsLetterCell(c, r)) << "cell " << k;
            }
            if (!inside) continue;
            EXPECT_TRUE(EndsBefore(p, w.across, w.column, w.row)) << "runs on before its start";
            EXPECT_TRUE(EndsBefore(p, w.across, w.column + w.length * dc, w.row + w.length * dr))
                << "runs on after its end";
        }
        // Equal sets rule out both a run that no word covers and a word that is no run. A set
        // hides repeats, which is why the insertion above checks for them separately.
        EXPECT_EQ(LetterRuns(p), listed);
    }
}

TEST(SamplePuzzles, SeparatorsSplitRunsOfLetters) {
    bool bothKinds = false;
    for (const TSample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        TPuzzle p;
        try {
            p = TPuzzle(ReadPuzzleFile(SamplePath(sample.file)));
        } catch (const TError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // A dotted left edge lies between its cell and the one to the left, so column 0 can't have
        // one and both neighbours must hold letters.
        for (const TCell& d : p.dottedLeftEdges) {
            EXPECT_TRUE(d.column > 0 && p.IsInside(d.column, d.row) &&
                        p.IsLetterCell(d.column, d.row) && p.IsLetterCell(d.column - 1, d.row))
                << "DotH " << int(d.column) << "," << int(d.row);
        }
        for (const TCell& d : p.dottedTopEdges) {
            EXPECT_TRUE(d.row > 0 && p.IsInside(d.column, d.row) &&
                        p.IsLetterCell(d.column, d.row) && p.IsLetterCell(d.column, d.row - 1))
                << "DotV " << int(d.column) << "," << int(d.row);
        }
        bothKinds = bothKinds || (!p.dottedLeftEdges.empty() && !p.dottedTopEdges.empty());
    }
    EXPECT_TRUE(bothKinds) << "no sample shows separators of both kinds";
}

TEST(SamplePuzzles, LettersBelongToThePuzzlesAlphabet) {
    for (const TSample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        TPuzzle p;
        try {
            p = TPuzzle(ReadPuzzleFile(SamplePath(sample.file)));
        } catch (const TError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        for (char16_t ch : p.solution.Cells()) {
            if (ch == kSpace) continue;
            // Uses the alphabet from the table, not p.alphabet, so a wrongly detected alphabet
            // can't vouch for its own letters.
            EXPECT_TRUE(IsValidEntry(ch, sample.alphabet)) << std::hex << int(ch);
            // Ѕ is typeable but belongs to Macedonian, not to the Serbian alphabet.
            EXPECT_NE(ch, u'\u0405');
        }
    }
}

TEST(SamplePuzzles, CyrillicIsUtf16AndLatinIsPlainAscii) {
    for (const TSample& sample : kSamples) {
        if (sample.format != TPuzzleFormat::Qxv) continue;
        SCOPED_TRACE(sample.file);
        QFile file(SamplePath(sample.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.errorString().toStdString();
        const QByteArray bytes = file.readAll();
        if (sample.alphabet == TAlphabet::SerbianCyrillic) {
            // FF FE is the byte order mark of little-endian UTF-16, whose code units take two
            // bytes each, hence the even size.
            EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
            EXPECT_EQ(bytes.size() % 2, 0);
        } else {
            // Bytes above 7F would be read as Latin-1 characters, not as UTF-8.
            for (char byte : bytes) ASSERT_EQ(byte & 0x80, 0);
        }
    }
}

// The three Sandy samples are one puzzle, with a rebus, a ring and, in the ipuz, markup.
TEST(SamplePuzzles, TheOtherFormatsHoldTheSamePuzzle) {
    std::vector<TPuzzle> read;
    for (const TSample& sample : kSamples) {
        if (!QByteArray(sample.file).startsWith("Sandy.")) continue;
        SCOPED_TRACE(sample.file);
        TPuzzle p;
        p = TPuzzle(ReadPuzzleFile(SamplePath(sample.file)));
        EXPECT_FALSE(p.circledCells.empty());
        EXPECT_FALSE(p.cellNumbers.empty());
        EXPECT_FALSE(p.notes.isEmpty());
        read.push_back(std::move(p));
    }
    // Fatal, because the checks below use read[0] and read[1].
    ASSERT_EQ(read.size(), 3u);
    for (const TPuzzle& p : read) {
        EXPECT_EQ(p.solution, read[0].solution);
        EXPECT_EQ(p.circledCells, read[0].circledCells);
        EXPECT_EQ(p.cellNumbers, read[0].cellNumbers);
        EXPECT_EQ(p.clueNumbers, read[0].clueNumbers);
        EXPECT_EQ(p.title, read[0].title);
    }
    // The raw file must hold a tag, otherwise the clue check below would say nothing about how
    // markup is read.
    QFile ipuz(SamplePath("Sandy.ipuz"));
    ASSERT_TRUE(ipuz.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ipuz.readAll().contains("<i>"));
    EXPECT_TRUE(read[1].clues.join(' ').contains("Cordillera of South America & its rebus"));
}
