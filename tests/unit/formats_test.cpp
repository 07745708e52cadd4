// Reading Across Lite (.puz), ipuz and Crossword Compiler (.jpz) puzzles into the puzzle model.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "../support/formatwriters.h"
#include "core/error.h"
#include "core/game.h"
#include "formats/acrosslite.h"
#include "formats/formatrules.h"
#include "formats/opening.h"
#include "formats/puzzlefile.h"
#include "storage/progress.h"

using namespace plenwick;
using namespace plenwick::testing;

namespace {

// S(AND)Y / PEA / ASK: SANDY and ANDES cross in the rebus.
TGridText Sandy() {
    TGridText grid = GridOf({"SAY", "PEA", "ASK"});
    grid[0][1] = "AND";
    return grid;
}

const std::vector<std::string> kSandyClues = {"Like a beach",
                                              "Place to take the waters",
                                              "Range of South America",
                                              "Shaggy ox",
                                              "Pod dweller",
                                              "Put a question"};

TPuzFile SandyPuz() {
    TPuzFile f;
    f.grid = Sandy();
    f.clues = kSandyClues;
    f.title = "Sandy";
    f.notes = "A rebus on top";
    f.sections = {{"GRBS", QByteArray("\0\2\0\0\0\0\0\0\0", 9)},
                  {"RTBL", " 1:AND;"},
                  {"GEXT", QByteArray("\0\0\0\0\x80\0\0\0\0", 9)}};
    return f;
}

TPuzzle Read(const QByteArray& bytes, const QString& name = QStringLiteral("/p/sample")) {
    return TPuzzle(ReadPuzzleBytes(bytes, name));
}

// For a table of files that must all open: a refusal is the case's failure, and the rest of the
// table still runs.
std::optional<TPuzzle> ReadOrFail(const QByteArray& bytes) {
    try {
        return Read(bytes);
    } catch (const TError& e) {
        ADD_FAILURE() << e.what();
        return std::nullopt;
    }
}

std::string Solution(const TPuzzle& p) {
    std::string s;
    for (int r = 0; r < p.rows; ++r) {
        if (r) s += '/';
        for (int c = 0; c < p.columns; ++c) {
            const char16_t ch = p.solution[r][c];
            s += ch == kSpace ? '.' : ch < 128 ? char(ch) : '?';
        }
    }
    return s;
}

std::string Fill(const TCellGrid& g) {
    std::string s;
    for (char16_t ch : g.Cells()) s += ch < 128 ? char(ch) : '?';
    return s;
}

// Words as "1A 0,0+3 clue", in model order.
std::vector<std::string> Words(const TPuzzle& p) {
    std::vector<std::string> out;
    for (size_t i = 0; i < p.words.size(); ++i) {
        const TWord& w = p.words[i];
        const int number = i < p.clueNumbers.size() ? p.clueNumbers[i] : -1;
        out.push_back(std::to_string(number) + (w.across ? "A " : "D ") + std::to_string(w.row) +
                      "," + std::to_string(w.column) + "+" + std::to_string(w.length) + " " +
                      p.clues[qsizetype(i)].toStdString());
    }
    return out;
}

const std::vector<std::string> kSandyWords = {
    "1A 0,0+3 Like a beach",           "4A 1,0+3 Pod dweller",
    "5A 2,0+3 Put a question",         "1D 0,0+3 Place to take the waters",
    "2D 0,1+3 Range of South America", "3D 0,2+3 Shaggy ox"};

QString RefusalOf(const QByteArray& bytes, const QString& name = QStringLiteral("/p/bad")) {
    TPuzzle p;
    try {
        p = TPuzzle(ReadPuzzleBytes(bytes, name));
    } catch (const TError& e) {
        EXPECT_EQ(e.kind(), errorkind::kPuzzle);
        EXPECT_TRUE(e.message().startsWith(name + u':')) << e.message().toStdString();
        return e.message();
    }
    ADD_FAILURE() << "accepted";
    return {};
}

QByteArray Zipped(const QByteArray& content) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    zip_source_keep(source);
    zip_source_t* file = zip_source_buffer_create(content.constData(), content.size(), 0, &error);
    zip_file_add(archive, "puzzle.xml", file, 0);
    zip_close(archive);
    QByteArray out;
    zip_stat_t st;
    zip_source_stat(source, &st);
    zip_source_open(source);
    out.resize(qsizetype(st.size));
    zip_source_read(source, out.data(), st.size);
    zip_source_close(source);
    zip_source_free(source);
    return out;
}

}  // namespace

TEST(AcrossLite, ReadsGridWordsRebusRingsAndText) {
    TPuzFile f = SandyPuz();
    f.clues[0] =
        "Like a \x93"
        "beach\x94";  // curly quotes of Windows-1252
    f.author = "Caf\xE9";
    const TPuzzle p = Read(PuzBytes(f));
    EXPECT_EQ(p.format, TPuzzleFormat::AcrossLite);
    EXPECT_EQ(Solution(p), "SAY/PEA/ASK");  // the rebus cell holds its first letter
    std::vector<std::string> words = kSandyWords;
    words[0] = "1A 0,0+3 " + QString::fromUtf8("Like a “beach”").toStdString();
    EXPECT_EQ(Words(p), words);
    EXPECT_EQ(p.cellNumbers, (std::vector<uint16_t>{1, 2, 3, 4, 0, 0, 5, 0, 0}));
    EXPECT_EQ(p.circledCells, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(p.title, "Sandy");
    EXPECT_EQ(p.author, QString::fromUtf8("Café"));
    EXPECT_EQ(p.copyright, "(c)");
    EXPECT_EQ(p.notes, "A rebus on top");
    EXPECT_FALSE(p.answersLocked);
    EXPECT_TRUE(p.openingWarnings.isEmpty()) << p.openingWarnings.join('\n').toStdString();
    EXPECT_EQ(p.storedFill.Rows(), 0);
}

TEST(AcrossLite, VersionTwoTextIsUtf8) {
    TPuzFile f = SandyPuz();
    f.version = "2.0";
    f.title = "Mañana ☀";
    EXPECT_EQ(Read(PuzBytes(f)).title, QString::fromUtf8("Mañana ☀"));
    f.title = "bad \xC3";
    EXPECT_TRUE(RefusalOf(PuzBytes(f)).contains("UTF-8"));
}

// What real files do that a first reading of the format would not expect.
TEST(AcrossLite, QuirksOfRealFiles) {
    struct Case {
        const char* name;
        std::function<void(TPuzFile&)> change;
        QByteArray after;  // appended to the file
        std::string solution;
        bool circled;
        const char* warning;  // a part of the only warning, or nullptr for none
    } cases[] = {
        {"junk before the header",
         [](TPuzFile& f) { f.junk = "\r\nJUNK\0\x01\x02"; },
         {},
         "SAY/PEA/ASK",
         true,
         nullptr},
        {"sections in another order",
         [](TPuzFile& f) { std::reverse(f.sections.begin(), f.sections.end()); },
         {},
         "SAY/PEA/ASK",
         true,
         nullptr},
        {"rebus grid without its table",
         [](TPuzFile& f) { f.sections.erase(f.sections.begin() + 1); },
         {},
         "SAY/PEA/ASK",
         true,
         nullptr},
        {"junk after the last section", [](TPuzFile&) {}, "\n\x01 trailing junk", "SAY/PEA/ASK",
         true, nullptr},
        {"an unknown section",
         [](TPuzFile& f) {
             f.sections.push_back({"XWRD", "hello"});
         },
         {},
         "SAY/PEA/ASK",
         true,
         nullptr},
        {"a section cut off", [](TPuzFile&) {},
         QByteArray("LTIM\x20\0\0\0"
                    "12,0",
                    12),
         "SAY/PEA/ASK", true, "cut off"},
        {"a section failing its checksum", [](TPuzFile&) {}, {}, "SAY/PEA/ASK", true, nullptr},
        {"header checksums that do not match",
         [](TPuzFile& f) { f.badChecksum = true; },
         {},
         "SAY/PEA/ASK",
         true,
         "checksums"},
        {"a rebus answer in lower case with an accent",
         [](TPuzFile& f) { f.sections[1].second = " 1:\xE9tude;"; },
         {},
         "SEY/PEA/ASK",
         true,
         nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPuzFile f = SandyPuz();
        c.change(f);
        QByteArray bytes = PuzBytes(f) + c.after;
        if (std::string(c.name) == "a section failing its checksum") {
            // Spoil the data after its checksum was written.
            const qsizetype at = bytes.indexOf("GEXT") + 8 + 4;
            bytes[at] = char(0x00);
        }
        const std::optional<TPuzzle> read = ReadOrFail(bytes);
        if (!read) continue;
        const TPuzzle& p = *read;
        EXPECT_EQ(Solution(p), c.solution);
        EXPECT_EQ(Words(p), kSandyWords);
        const bool expectCircle = std::string(c.name) != "a section failing its checksum";
        EXPECT_EQ(!p.circledCells.empty(), expectCircle && c.circled);
        if (std::string(c.name) == "a section failing its checksum") {
            ASSERT_EQ(p.openingWarnings.size(), 1);
            EXPECT_TRUE(p.openingWarnings[0].contains("GEXT"))
                << p.openingWarnings[0].toStdString();
        } else if (c.warning) {
            ASSERT_EQ(p.openingWarnings.size(), 1);
            EXPECT_TRUE(p.openingWarnings[0].contains(c.warning))
                << p.openingWarnings[0].toStdString();
        } else {
            EXPECT_TRUE(p.openingWarnings.isEmpty()) << p.openingWarnings.join('\n').toStdString();
        }
    }
}

TEST(AcrossLite, ThePlayersGridBecomesTheStoredFill) {
    TPuzFile f = SandyPuz();
    f.player = "S-Yp-.---";  // a lower-case pencil entry; a block where a letter is
    f.sections.push_back({"RUSR", QByteArray("\0AND\0\0\0\0\0\0\0\0", 13)});
    const TPuzzle p = Read(PuzBytes(f));
    EXPECT_EQ(Fill(p.storedFill), "SAYP     ");
}

TEST(AcrossLite, LockedAnswersAreUnlockedByTryingEveryKey) {
    TPuzFile f = SandyPuz();
    f.lockKey = std::array<int, 4>{5, 1, 7, 2};  // the only key of these answers' checksum
    const QByteArray bytes = PuzBytes(f);
    // The stored grid is scrambled...
    EXPECT_FALSE(bytes.contains("SAYPEAASK"));
    // ...and comes back as it was.
    const TPuzzle p = Read(bytes);
    EXPECT_FALSE(p.answersLocked) << p.openingWarnings.join('\n').toStdString();
    EXPECT_EQ(Solution(p), "SAY/PEA/ASK");
    EXPECT_TRUE(p.openingWarnings.isEmpty());
}

TEST(AcrossLite, AnswersNoKeyUnlocksAreCheckedByTheirChecksum) {
    TPuzFile f = SandyPuz();
    f.lockKey = std::array<int, 4>{7, 3, 0, 9};
    // Stored answers that no key turns into letters of the true answers' checksum.
    const uint16_t trueSum = PuzChecksum("SPAAESYAK");
    for (char c = 'A'; c <= 'Z'; ++c) {
        std::vector<uint8_t> column(9, uint8_t(c));
        column[4] = 'Q';
        if (UnlockAcrossLiteAnswers(column, trueSum) != TUnlock::NoKeyFits) continue;
        f.storedAnswers = std::string(9, c);
        f.storedAnswers[4] = 'Q';
        break;
    }
    ASSERT_FALSE(f.storedAnswers.empty());
    TPuzzle p = Read(PuzBytes(f));
    EXPECT_TRUE(p.answersLocked);
    EXPECT_EQ(p.lockedAnswersChecksum, trueSum);
    ASSERT_EQ(p.openingWarnings.size(), 1);
    EXPECT_TRUE(p.openingWarnings[0].contains("no key")) << p.openingWarnings[0].toStdString();

    const auto type = [&](const char* fill) {
        for (int i = 0; i < 9; ++i) p.entries.Cells()[size_t(i)] = char16_t(fill[i]);
    };
    type("SAYPEAASK");
    EXPECT_TRUE(p.IsSolved());
    type("SAYPEAASX");
    EXPECT_FALSE(p.IsSolved());
    type("SAYPEAAS ");
    EXPECT_FALSE(p.IsSolved());
    type("SPAAESYAK");  // the right letters in the wrong places
    EXPECT_FALSE(p.IsSolved());
}

// The 16-bit checksum lets wrong keys fit as well: with 7309, 4198 and 9665 fit these answers
// too, and nothing says which answers are true.
TEST(AcrossLite, AnswersSeveralKeysFitStayLocked) {
    TPuzFile f = SandyPuz();
    f.lockKey = std::array<int, 4>{7, 3, 0, 9};
    TPuzzle p = Read(PuzBytes(f));
    EXPECT_TRUE(p.answersLocked);
    ASSERT_EQ(p.openingWarnings.size(), 1);
    EXPECT_TRUE(p.openingWarnings[0].contains("several keys"))
        << p.openingWarnings[0].toStdString();
    p.entries = p.solution;
    EXPECT_FALSE(p.IsSolved());
    for (int i = 0; i < 9; ++i) p.entries.Cells()[size_t(i)] = char16_t("SAYPEAASK"[i]);
    EXPECT_TRUE(p.IsSolved());
}

TEST(AcrossLite, FilesWithoutAnswersOpenLocked) {
    TPuzFile f = SandyPuz();
    f.state = 2;
    const TPuzzle p = Read(PuzBytes(f));
    EXPECT_TRUE(p.answersLocked);
    EXPECT_FALSE(p.lockedAnswersChecksum);
    EXPECT_EQ(p.openingWarnings.size(), 1);
    EXPECT_EQ(Words(p), kSandyWords);
}

TEST(Ipuz, ReadsGridWordsRebusRingsHtmlAndMetadata) {
    QByteArray bytes = IpuzBytes(Sandy(), kSandyClues);
    bytes.replace("\"Range of South America\"",
                  "\"<i>Range</i> of South&nbsp;America &amp; <b>more</b>&#33;<br/>\"");
    bytes.replace("\"title\":\"Title\"",
                  "\"title\":\"Sandy\",\"author\":\"Me\",\"copyright\":\"Free\","
                  "\"intro\":\"Read me\",\"notes\":\"A <b>rebus</b>\","
                  "\"styles\":{\"ring\":{\"shapebg\":\"circle\"}}");
    bytes.replace("[4,0,0]", "[4,{\"cell\":0,\"style\":\"ring\"},0]");
    const TPuzzle p = Read(bytes);
    EXPECT_EQ(p.format, TPuzzleFormat::Ipuz);
    EXPECT_EQ(Solution(p), "SAY/PEA/ASK");
    std::vector<std::string> words = kSandyWords;
    words[4] = "2D 0,1+3 Range of South America & more!";
    EXPECT_EQ(Words(p), words);
    EXPECT_EQ(p.cellNumbers, (std::vector<uint16_t>{1, 2, 3, 4, 0, 0, 5, 0, 0}));
    EXPECT_EQ(p.circledCells, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(p.title, "Sandy");
    EXPECT_EQ(p.author, "Me");
    EXPECT_EQ(p.copyright, "Free");
    EXPECT_EQ(p.notes, "Read me\n\nA rebus");
    EXPECT_TRUE(p.openingWarnings.isEmpty()) << p.openingWarnings.join('\n').toStdString();
}

// Texts without markup skip the markup pass, but spacing is folded all the same.
TEST(Ipuz, ClueSpacingIsFoldedWithOrWithoutMarkup) {
    const struct {
        const char* written;
        const char* shown;
    } cases[] = {
        {"Range of South America", "Range of South America"},
        {" Range of South America", "Range of South America"},
        {"Range of South America ", "Range of South America"},
        {"Range  of\\tSouth\\nAmerica", "Range of South America"},
        {"Range\xC2\xA0of\xE3\x80\x80South America", "Range of South America"},
        {"Range <b>of</b>  South America", "Range of South America"},
        {"Range &lt; South", "Range < South"},
        {"a < b & c", "a < b & c"},
    };
    for (const auto& c : cases) {
        QByteArray bytes = IpuzBytes(Sandy(), kSandyClues);
        bytes.replace("\"Range of South America\"", "\"" + QByteArray(c.written) + "\"");
        std::vector<std::string> words = kSandyWords;
        words[4] = std::string("2D 0,1+3 ") + c.shown;
        EXPECT_EQ(Words(Read(bytes)), words) << c.written;
    }
}

// Writers disagree on details the format leaves open; every one of these is the same puzzle.
TEST(Ipuz, QuirksOfRealFiles) {
    const QByteArray plain = IpuzBytes(Sandy(), kSandyClues);
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"clue cells counted from 1", plain},
        {"clue cells counted from 0", IpuzBytes(Sandy(), kSandyClues, 0)},
        {"a JSONP wrapper", "ipuz(" + plain + ");\n"},
        {"a byte-order mark and a JSONP wrapper", "\xEF\xBB\xBFipuz(" + plain + ")"},
        {"trailing commas", QByteArray(plain).replace("]]}", "]],}").replace("]\n],", "],\n],")},
        {"clues without cells", QByteArray(plain).replace(",\"cells\":[[1,1],[2,1],[3,1]]", "")},
        {"clues as pairs",
         QByteArray(plain).replace(
             "{\"number\":4,\"clue\":\"Pod dweller\",\"cells\":[[1,2],[2,2],[3,2]]}",
             "[\"4\", \"Pod dweller\"]")},
        {"numbers as text and custom list labels", QByteArray(plain)
                                                       .replace("\"Down\":", "\"Down:Vertical\":")
                                                       .replace("[1,2,3]", "[\"1\",\"2\",\"3\"]")},
        {"no numbers in the grid", QByteArray(plain)
                                       .replace("[1,2,3]", "[0,0,0]")
                                       .replace("[4,0,0]", "[0,0,0]")
                                       .replace("[5,0,0]", "[0,0,0]")},
        {"blocks of solution null and a lower-case answer",
         QByteArray(plain).replace("\"S\",\"AND\"", "\"s\",\"and\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TPuzzle> read = ReadOrFail(c.bytes);
        if (!read) continue;
        const TPuzzle& p = *read;
        EXPECT_EQ(Solution(p), "SAY/PEA/ASK");
        EXPECT_EQ(Words(p), kSandyWords);
        EXPECT_EQ(p.cellNumbers, (std::vector<uint16_t>{1, 2, 3, 4, 0, 0, 5, 0, 0}));
    }
}

TEST(Ipuz, OmittedCellsBarsSavedLettersAndOtherDirections) {
    // Row 0: A B | C  (a bar right of B), row 1: D E F, row 2: null (no cells), "_" empty.
    const QByteArray bytes =
        R"({"version":"http://ipuz.org/v2","kind":["http://ipuz.org/crossword#1"],
      "dimensions":{"width":3,"height":3},"empty":"_","block":"#",
      "puzzle":[[1,{"cell":2,"style":{"barred":"R"}},3],[4,"_","_"],[null,null,null]],
      "solution":[["A","B","C"],["D","é","3"],[null,null,null]],
      "saved":[["a","_",null],["","X","_"],[null,null,null]],
      "clues":{"Across":[[1,"AB"],[4,"DE3"]],"Down":[[1,"AD"],[2,"BE"],[3,"C3"]],
               "Diagonal":[[1,"AE"]]}})";
    const TPuzzle p = Read(bytes);
    EXPECT_EQ(Solution(p), "ABC/DE3/...");
    ASSERT_EQ(p.dottedLeftEdges.size(), 1u);
    EXPECT_EQ(p.dottedLeftEdges[0], (TCell{2, 0}));
    EXPECT_TRUE(p.dottedTopEdges.empty());
    EXPECT_EQ(Words(p), (std::vector<std::string>{"1A 0,0+2 AB", "4A 1,0+3 DE3", "1D 0,0+2 AD",
                                                  "2D 0,1+2 BE", "3D 0,2+2 C3"}));
    EXPECT_EQ(Fill(p.storedFill), "A   X    ");
    ASSERT_EQ(p.openingWarnings.size(), 1);
    EXPECT_TRUE(p.openingWarnings[0].contains("Diagonal")) << p.openingWarnings[0].toStdString();
}

// The oldest crosswords label a clue by the cells at the two ends of its answer ("2-3"), named by
// their number, a corner mark or the letter they are given, in a shape whose outside is left out.
TEST(Ipuz, CluesLabelledByTheirEndsFindTheirCells) {
    QFile file(QStringLiteral(PLENWICK_SOURCE_DIR "/fuzz/corpus/fuzz_ipuz/ranges.ipuz"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray diamond = file.readAll();
    const TPuzzle p = Read(diamond);
    EXPECT_EQ(Solution(p), "..F../.ALE./STAMP/.EMU./..E..");
    EXPECT_EQ(Words(p),
              (std::vector<std::string>{
                  "0A 1,1+3 1-2 Pub pour", "0A 2,0+5 3-4 Letter's corner piece",
                  "0A 3,1+3 5-6 Flightless bird", "0D 1,1+3 1-5 Had dinner",
                  "0D 1,3+3 2-6 Big bird from down under", "0D 0,2+5 F-7 What a candle gives"}));
    EXPECT_EQ(p.cellNumbers, (std::vector<uint16_t>{0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0,
                                                    0, 4, 0, 5, 0, 6, 0, 0, 0, 7, 0, 0}));
    EXPECT_EQ(Fill(p.storedFill), "  F                      ");

    const struct {
        const char* from;
        const char* to;
        const char* reason;
    } refused[] = {
        {"F\u20137", "F\u20139",
         "no column of letter cells runs from a cell labelled \"F\" to one labelled \"9\", as "
         "clue F-9 Down asks"},
        {"\"1-2\"", "\"2-1\"", "labelled \"2\" to one labelled \"1\", as clue 2-1 Across"},
        {"\"5-6\"", "\"1-6\"", "no row of letter cells"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.to);
        QByteArray bytes = diamond;
        bytes.replace(c.from, c.to);
        ASSERT_NE(bytes, diamond);
        const QString message = RefusalOf(bytes);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
    }
}

TEST(Ipuz, WithoutASolutionThePuzzleOpensLocked) {
    QByteArray bytes = IpuzBytes(Sandy(), kSandyClues);
    const qsizetype from = bytes.indexOf("\"solution\"");
    const qsizetype to = bytes.indexOf("\"clues\"");
    bytes.remove(from, to - from);
    const TPuzzle p = Read(bytes);
    EXPECT_TRUE(p.answersLocked);
    EXPECT_EQ(p.openingWarnings.size(), 1);
    EXPECT_EQ(Words(p), kSandyWords);
}

// ipuz is read as JSON with two things some writers leave, a comma before a closing bracket (see
// QuirksOfRealFiles) and comments; any other fault refuses the file, naming it.
TEST(Ipuz, JsonBeyondTheStandardOpensOnlyWhereWritersLeaveIt) {
    const QByteArray plain = IpuzBytes(Sandy(), kSandyClues);
    const QByteArray range = "\"Range of South America\"";
    struct Opened {
        const char* name;
        QByteArray bytes;
    } opened[] = {
        {"comments", QByteArray(plain)
                         .replace("[4,0,0]", "[4,0,0 /* row 2 */]")
                         .replace("\"Title\",", "\"Title\", // the name\n")},
        {"arrays 1023 deep in the object",
         QByteArray(plain).replace("\"Title\"", QByteArray(1023, '[') + QByteArray(1023, ']'))},
    };
    for (const Opened& c : opened) {
        SCOPED_TRACE(c.name);
        const std::optional<TPuzzle> read = ReadOrFail(c.bytes);
        if (!read) continue;
        EXPECT_EQ(Words(*read), kSandyWords);
        EXPECT_EQ(read->cellNumbers, (std::vector<uint16_t>{1, 2, 3, 4, 0, 0, 5, 0, 0}));
    }
    struct Refused {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } refused[] = {
        {"a line break in a string",
         QByteArray(plain).replace(range, "\"Range of South\nAmerica\""),
         "a line break or other control character in a string"},
        {"an escaped apostrophe", QByteArray(plain).replace(range, "\"South America\\'s\""),
         "invalid escape sequence"},
        {"a lone high surrogate escape", QByteArray(plain).replace(range, "\"Range \\ud800of\""),
         "invalid escape sequence"},
        {"a lone low surrogate escape", QByteArray(plain).replace(range, "\"Range \\udc00of\""),
         "invalid escape sequence"},
        {"a number without a digit after its point",
         QByteArray(plain).replace("[4,0,0]", "[4,0.,0]"), "illegal number"},
        {"a number without a digit before its point",
         QByteArray(plain).replace("[4,0,0]", "[4,.0,0]"), "illegal value"},
        {"arrays 1024 deep in the object",
         QByteArray(plain).replace("\"Title\"", QByteArray(1024, '[') + QByteArray(1024, ']')),
         "too deeply nested"},
        {"a number too large for a double",
         QByteArray(plain).replace("\"width\":3", "\"width\":3e400"), "illegal number"},
        {"a number too small for a double", QByteArray(plain).replace("[4,0,0]", "[4,1e-400,0]"),
         "illegal number"},
        {"a value that is not an object", "ipuz(\"ipuz.org\")", "illegal value"},
        {"text after a NUL after the object", plain + QByteArray("\0 x", 3),
         "garbage at the end of the document"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        const QString message = RefusalOf(c.bytes, QStringLiteral("/p/bad.ipuz"));
        EXPECT_TRUE(message.contains("it is not valid JSON (" + QString::fromUtf8(c.reason)))
            << message.toStdString();
    }
}

TEST(Jpz, ReadsPlainAndZippedXml) {
    QByteArray xml = JpzBytes(Sandy(), kSandyClues);
    xml.replace("Range of South America", "<i>Range</i> of South America");
    xml.replace(
        "<cell x=\"2\" y=\"2\" solution=\"E\"",
        "<cell x=\"2\" y=\"2\" solution=\"E\" background-shape=\"circle\" solve-state=\"e\"");
    xml.replace("<cell x=\"3\" y=\"1\" solution=\"Y\" number=\"3\"",
                "<cell x=\"3\" y=\"1\" solution=\"Y\" number=\"3\" hint=\"true\"");
    for (const QByteArray& bytes : {xml, Zipped(xml)}) {
        const TPuzzle p = Read(bytes);
        EXPECT_EQ(p.format, TPuzzleFormat::Jpz);
        EXPECT_EQ(Solution(p), "SAY/PEA/ASK");
        EXPECT_EQ(Words(p), kSandyWords);
        EXPECT_EQ(p.cellNumbers, (std::vector<uint16_t>{1, 2, 3, 4, 0, 0, 5, 0, 0}));
        EXPECT_EQ(p.circledCells, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
        EXPECT_EQ(Fill(p.storedFill), "  Y E    ");
        EXPECT_EQ(p.title, "Title");
        EXPECT_EQ(p.author, "Author");
    }
}

TEST(Jpz, VoidCellsAreBlocksAndBarsEndWords) {
    const QByteArray xml = R"(<crossword-compiler><rectangular-puzzle><crossword>
      <grid width="3" height="2">
        <cell x="1" y="1" solution="A" number="1"/><cell x="2" y="1" solution="B" number="2" bottom-bar="true"/>
        <cell x="3" y="1" solution="C" number="3" left-bar="true"/>
        <cell x="1" y="2" solution="D"/><cell x="2" y="2" solution="E" number="4"/><cell x="3" y="2" type="void"/>
      </grid>
      <word id="a1" x="1-2" y="1"/><word id="a3" x="3" y="1"/><word id="d1" x="1" y="1-2"/>
      <word id="d4"><cells x="2" y="2"/></word>
      <clues><title>Across</title><clue word="a1" number="1">AB</clue><clue word="a3" number="3">C</clue></clues>
      <clues><title>Down</title><clue word="d1" number="1">AD</clue><clue word="d4" number="4">E</clue></clues>
    </crossword></rectangular-puzzle></crossword-compiler>)";
    const TPuzzle p = Read(xml);
    EXPECT_EQ(Solution(p), "ABC/DE.");
    EXPECT_EQ(p.dottedLeftEdges, (std::vector<TCell>{{2, 0}}));
    EXPECT_EQ(p.dottedTopEdges, (std::vector<TCell>{{1, 1}}));
    EXPECT_EQ(Words(p),
              (std::vector<std::string>{"1A 0,0+2 AB", "3A 0,2+1 C", "1D 0,0+2 AD", "4D 1,1+1 E"}));
}

// The XML a puzzle arrives in: any encoding Qt knows, namespaces, declared entities, CDATA.
TEST(Jpz, ReadsXmlHoweverItIsWritten) {
    const QByteArray jpz = JpzBytes(Sandy(), kSandyClues);
    const QByteArray body = jpz.mid(jpz.indexOf("<crossword-compiler"));
    const QString utf16Text = QString::fromUtf8(QByteArray(jpz).replace("UTF-8", "UTF-16"));
    const QByteArray utf16 =
        QByteArray("\xFF\xFE", 2) +
        QByteArray(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char16_t* title;
    } cases[] = {
        {"Windows-1252",
         QByteArray(jpz)
             .replace("UTF-8", "windows-1252")
             .replace("<title>Title", "<title>Caf\xE9 \x93Title\x94"),
         u"Café “Title”"},
        // Only zipped can a UTF-16 file be told from others by its first bytes.
        {"UTF-16 in a zip", Zipped(utf16), u"Title"},
        {"prefixed elements",
         QByteArray(jpz)
             .replace("<metadata>", "<m:metadata xmlns:m=\"urn:m\">")
             .replace("</metadata>", "</m:metadata>"),
         u"Title"},
        {"a declared entity",
         "<!DOCTYPE crossword-compiler-applet [<!ENTITY t \"Entitled\">]>" +
             QByteArray(body).replace("<title>Title", "<title>&t;"),
         u"Entitled"},
        {"CDATA and character references",
         QByteArray(jpz).replace("<title>Title", "<title><![CDATA[A<B]]> &#233;&amp;"), u"A<B é&"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPuzzle p = Read(c.bytes);
        EXPECT_EQ(p.title, QString::fromUtf16(c.title));
        EXPECT_EQ(Words(p), kSandyWords);
    }
}

TEST(Jpz, HostileXmlIsRefused) {
    const QByteArray jpz = JpzBytes(Sandy(), kSandyClues);
    const QByteArray body = jpz.mid(jpz.indexOf("<crossword-compiler"));
    QByteArray laughs = "<!DOCTYPE crossword-compiler-applet [<!ENTITY l0 \"laugh\">";
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY l" + QByteArray::number(level) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&l" + QByteArray::number(level - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>" + QByteArray(body).replace("<title>Title", "<title>&l9;");
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"entities that expand a billionfold", laughs, "not valid XML"},
        {"an external parameter entity",
         "<!DOCTYPE crossword-compiler-applet [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]>" +
             body,
         "external entity \"p\""},
        {"an entity left to an external DTD",
         "<!DOCTYPE crossword-compiler-applet SYSTEM \"puzzle.dtd\">" +
             QByteArray(body).replace("<title>Title", "<title>&e;"),
         "undeclared entity \"e\""},
        {"an encoding nobody knows", QByteArray(jpz).replace("UTF-8", "x-no-such-encoding"),
         "x-no-such-encoding"},
        {"nesting a hundred deep",
         QByteArray(jpz).replace("<title>Title", "<title>" + QByteArray("<i>").repeated(100)),
         "nested too deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = RefusalOf(c.bytes);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
    }
}

// XML is held to its rules, and the spaces that count in shown text are kept.
TEST(Jpz, XmlIsReadByItsRules) {
    const QByteArray jpz = JpzBytes(Sandy(), kSandyClues);
    const auto titled = [&](const QByteArray& title) {
        return QByteArray(jpz).replace("<title>Title", "<title>" + title);
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* read;  // the title and the clue of 3 Down, or the refusal's reason
    } cases[] = {
        {"spaces between a clue's formatted words",
         QByteArray(jpz).replace(">Shaggy ox<", "><i>Shaggy</i> \n<b>ox</b> <"), "Title|Shaggy ox"},
        {"a clue of spaces", QByteArray(jpz).replace(">Shaggy ox<", ">  <"), "Title|"},
        {"a space between comments", titled("a<!-- c --> <!-- d -->b"), "a b|Shaggy ox"},
        {"a space between CDATA sections", titled("<![CDATA[a]]> <![CDATA[b]]>"), "a b|Shaggy ox"},
        {"an attribute twice", QByteArray(jpz).replace("<cell x=\"1\"", "<cell x=\"1\" x=\"2\""),
         "Attribute x redefined"},
        {"attributes without a space between", QByteArray(jpz).replace("\" y=\"1\"", "\"y=\"1\""),
         "Couldn't find end of Start Tag cell"},
        {"a second root", jpz + "<crossword-compiler/>", "Extra content at the end"},
        {"text after the root", jpz + "Title", "Extra content at the end"},
        {"bytes that are not UTF-8", titled("\xC3("), "Input is not proper UTF-8"},
        {"a reference to a control character", titled("&#1;"), "xmlParseCharRef: invalid"},
        {"an entity XML does not predefine", titled("&nbsp;"), "Entity 'nbsp' not defined"},
        {"two hyphens inside a comment", titled("<!-- a -- b -->"), "Double hyphen"},
        {"a CDATA end in text", titled("a]]>b"), "Sequence ']]>' not allowed"},
        {"a '<' in an attribute",
         QByteArray(jpz).replace("<cell x=\"1\"", "<cell hint=\"<\" x=\"1\""),
         "not valid XML (line 7, column 13"},
        {"a declaration after a space", " " + jpz, "XML declaration allowed only at the start"},
        {"an undeclared prefix",
         QByteArray(jpz)
             .replace("<metadata>", "<m:metadata>")
             .replace("</metadata>", "</m:metadata>"),
         "Title|Shaggy ox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPuzzle p;
        std::string read;
        try {
            p = TPuzzle(ReadPuzzleBytes(c.bytes, QStringLiteral("x.jpz")));
            read = p.title.toStdString() + "|" + p.clues[5].toStdString();
        } catch (const TError& e) {
            read = e.message().toStdString();
        }
        EXPECT_NE(read.find(c.read), std::string::npos) << read;
    }
}

TEST(ForeignFormats, RefusedFilesSayWhy) {
    const QByteArray puz = PuzBytes(SandyPuz());
    const QByteArray ipuz = IpuzBytes(Sandy(), kSandyClues);
    const QByteArray jpz = JpzBytes(Sandy(), kSandyClues);
    TPuzFile diagramless = SandyPuz();
    diagramless.kind = 0x0401;
    TPuzFile tooFewClues = SandyPuz();
    tooFewClues.clues.pop_back();
    QByteArray badZip = Zipped(jpz);
    badZip[badZip.size() / 2] = char(badZip[badZip.size() / 2] ^ 0x55);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"a .puz cut inside the header", puz.left(40), "ends inside its header"},
        {"a .puz cut inside the grid", puz.left(0x34 + 12), "ends inside the player's grid"},
        {"a .puz cut inside the clues", puz.left(puz.indexOf("Pod")), "ends inside clue 5 of 6"},
        {"a .puz cut before the notes end", puz.left(puz.indexOf("GRBS") - 1),
         "ends inside the notes"},
        {"a diagramless .puz", PuzBytes(diagramless), "diagramless"},
        {"a .puz with clues missing", PuzBytes(tooFewClues), "6 words but the file gives 5 clues"},
        {"a .puz with no cells", QByteArray(puz).replace(0x2C, 1, "\0", 1), "0 columns"},
        {"a .puz of blocks alone",
         [] {
             TPuzFile f;
             f.grid = GridOf({"..", ".:"});
             f.clues.clear();
             return PuzBytes(f);
         }(),
         "no letter cell"},
        {"an acrostic ipuz", QByteArray(ipuz).replace("crossword#1", "acrostic#1"),
         "an acrostic puzzle, not a crossword"},
        {"a sudoku", QByteArray(ipuz).replace("crossword#1", "sudoku#1"),
         "a sudoku puzzle, not a crossword"},
        {"a coded crossword",
         QByteArray(ipuz).replace(
             "\"http://ipuz.org/crossword#1\"",
             "\"http://ipuz.org/crossword#1\",\"http://crosswordnexus.com/ipuz/coded#1\""),
         "a coded puzzle"},
        {"a diagramless ipuz", QByteArray(ipuz).replace("crossword#1", "crossword/diagramless#1"),
         "diagramless"},
        {"ipuz that is not JSON", ipuz.left(ipuz.size() / 2), "not valid JSON"},
        {"ipuz that is not UTF-8", QByteArray(ipuz).replace("Title", "Ti\xFFtle"), "UTF-8"},
        {"an ipuz grid a row short", QByteArray(ipuz).replace(",\n[5,0,0]", ""),
         "puzzle grid is not 3 rows of 3 cells"},
        {"an ipuz without dimensions", QByteArray(ipuz).replace("\"width\":3", "\"width\":0"),
         "dimensions"},
        {"ipuz cells on blocks from either corner",
         QByteArray(ipuz).replace("[[1,1],[2,1],[3,1]]", "[[1,1],[2,1],[9,9]]"),
         "outside the grid"},
        {"an ipuz clue without its numbered cell",
         QByteArray(ipuz).replace(
             "{\"number\":4,\"clue\":\"Pod dweller\",\"cells\":[[1,2],[2,2],[3,2]]}",
             "[7, \"Pod dweller\"]"),
         "no cell carries the number of clue 7 Across"},
        {"an ipuz answer missing", QByteArray(ipuz).replace("\"K\"", "null"),
         "no answer for the cell at row 3, column 3"},
        {"an acrostic jpz", QByteArray(jpz).replace("crossword>", "acrostic>"), "\"acrostic\""},
        {"jpz that is not XML", jpz.left(jpz.size() - 30), "not valid XML"},
        {"a damaged zipped jpz", badZip, "zip"},
        {"a jpz word off the grid",
         QByteArray(jpz).replace("x=\"1-3\" y=\"1\"", "x=\"1-4\" y=\"1\""),
         "not a row or column of letter cells"},
        {"a jpz cell outside the grid",
         QByteArray(jpz).replace("<cell x=\"3\" y=\"3\"", "<cell x=\"4\" y=\"3\""),
         "outside its 3 by 3 grid"},
        {"a jpz clue of a missing word",
         QByteArray(jpz).replace("clue word=\"2\"", "clue word=\"99\""), "\"99\""},
        {"a jpz with an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
             QByteArray(jpz)
                 .mid(jpz.indexOf("<crossword-compiler"))
                 .replace("<title>Title", "<title>&e;"),
         "entity"},
        {"text", "ACROSS and DOWN, but no header", "not a puzzle file of a kind Plenwick reads"},
        {"an image", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "not a puzzle file"},
        {"a JSON array", "[1, 2]", "not a puzzle file"},
        {"XML of another kind", "<?xml version=\"1.0\"?><svg/>", "not a puzzle file"},
        {"UTF-16 text", QByteArray("\xFF\xFEh\0i\0", 6), "not a puzzle file"},
        // What begins as QXV is judged as QXV.
        {"an object without a grid", "{\"board\": []}", "the member \"mx\" is missing"},
        {"QXV cut short", "\n{mx:3,", "line 2, column 7"},
        {"QXV cut short in UTF-16", QByteArray("\xFF\xFE \0{\0m\0x\0", 10), "line 1"},
        {"a comment and nothing else", "// mx", "the file holds no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = RefusalOf(c.bytes);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
    }
    EXPECT_TRUE(RefusalOf("GIF89a").endsWith(
        "not a puzzle file of a kind Plenwick reads (QXV, Across Lite .puz, ipuz or Crossword "
        "Compiler .jpz)"));
}

// A file is what its content says it is: a QXV puzzle named .puz is read as QXV, a .puz named
// .qxv as a .puz.
TEST(ForeignFormats, TheContentNotTheNameDecides) {
    const QByteArray qxv = QxvBytes(Sandy(), kSandyClues);
    EXPECT_EQ(Read(qxv, "/p/x.puz").format, TPuzzleFormat::Qxv);
    EXPECT_EQ(Read(PuzBytes(SandyPuz()), "/p/x.qxv").format, TPuzzleFormat::AcrossLite);
    EXPECT_EQ(Read(IpuzBytes(Sandy(), kSandyClues), "/p/x.jpz").format, TPuzzleFormat::Ipuz);
    EXPECT_EQ(Read(Zipped(JpzBytes(Sandy(), kSandyClues)), "/p/x").format, TPuzzleFormat::Jpz);
    // A QXV puzzle read over a .puz keeps nothing of it.
    TPuzzle p = Read(PuzBytes(SandyPuz()));
    p = TPuzzle(ReadPuzzleBytes(qxv, "/p/x.qxv"));
    EXPECT_TRUE(p.cellNumbers.empty());
    EXPECT_TRUE(p.clueNumbers.empty());
    EXPECT_TRUE(p.circledCells.empty());
    EXPECT_TRUE(p.notes.isEmpty());
}

TEST(ForeignFormats, AnswersBecomeLettersAKeyCanType) {
    struct Case {
        const char16_t* answer;
        char16_t letter;
    } cases[] = {
        {u"a", u'A'}, {u"Z", u'Z'},    {u"é", u'E'},     {u"Ñandú", u'N'}, {u"ß", u'S'},
        {u"ø", u'O'}, {u"Łódź", u'L'}, {u"æther", u'A'}, {u"7", u'7'},     {u"&", u'&'},
        {u"", 0},     {u" ", 0},       {u"\t", 0},       {u"ж", u'Ж'},     {u"ﬁ", u'F'},
    };
    for (const Case& c : cases) {
        const QString answer = QString::fromUtf16(c.answer);
        EXPECT_EQ(AnswerLetter(answer), c.letter) << answer.toStdString();
    }
}

TEST(ForeignFormats, ClueMarkupBecomesPlainText) {
    struct Case {
        const char* html;
        const char* text;
    } cases[] = {
        {"<b>Bold</b> and <i>italic</i>", "Bold and italic"},
        {"Line<br>break<br/>twice", "Line break twice"},
        {"<span style=\"color:red\">Red</span> H<sub>2</sub>O", "Red H2O"},
        {"Fish &amp; chips&excl; &#233;&#xE9; &nbsp;x", "Fish & chips! éé x"},
        {"a < b > c, <unknown>tag</unknown>", "a < b > c, <unknown>tag</unknown>"},
        {"&bogus; &amp", "&bogus; &amp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainClueText(QString::fromUtf8(c.html)), QString::fromUtf8(c.text)) << c.html;
}

class ForeignProgress : public ::testing::Test {
  protected:
    void SetUp() override {
        hadData_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        oldData_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data_.path()));
    }
    void TearDown() override {
        if (hadData_)
            qputenv("XDG_DATA_HOME", oldData_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir_, data_;
    bool hadData_ = false;
    QByteArray oldData_;
};

TEST_F(ForeignProgress, EveryFormatKeepsItsOwnProgressFile) {
    const QString qxv = Write("Puzzle.qxv", QxvBytes(Sandy(), kSandyClues));
    const QString puz = Write("Puzzle.puz", PuzBytes(SandyPuz()));
    const QString qxvNamedPuz = Write("Puzzle.puz.qxv", QxvBytes(Sandy(), kSandyClues));
    const TReadPuzzle a = ReadPuzzleWithProgress(qxv);
    const TReadPuzzle b = ReadPuzzleWithProgress(puz);
    const TReadPuzzle c = ReadPuzzleWithProgress(qxvNamedPuz);
    EXPECT_EQ(a.puzzle.progressPath, dir_.filePath("Puzzle.RES_CW"));
    EXPECT_EQ(b.puzzle.progressPath, dir_.filePath("Puzzle.puz.plenwick"));
    EXPECT_EQ(c.puzzle.progressPath, dir_.filePath("Puzzle.puz.RES_CW"));
    const QString fallbackA = FallbackProgressPathFor(qxv, a.puzzle.format);
    const QString fallbackB = FallbackProgressPathFor(puz, b.puzzle.format);
    EXPECT_TRUE(fallbackA.endsWith("-Puzzle.RES_CW")) << fallbackA.toStdString();
    EXPECT_TRUE(fallbackB.endsWith("-Puzzle.puz.plenwick")) << fallbackB.toStdString();

    // Saved and read back through their own names.
    TPuzzle pa = a.puzzle, pb = b.puzzle;
    pa.entries.Fill(u'Q');
    pb.entries.Fill(u'Z');
    SaveProgress(pa);
    SaveProgress(pb);
    EXPECT_EQ(Fill(ReadPuzzleWithProgress(qxv).puzzle.entries), "QQQQQQQQQ");
    EXPECT_EQ(Fill(ReadPuzzleWithProgress(puz).puzzle.entries), "ZZZZZZZZZ");
    DeleteProgress(pb);
    EXPECT_FALSE(QFile::exists(b.puzzle.progressPath));
    EXPECT_TRUE(QFile::exists(a.puzzle.progressPath));
}

TEST_F(ForeignProgress, TheFilesOwnFillShowsOnlyUntilThereIsProgressOfOurs) {
    TPuzFile f = SandyPuz();
    f.player = "S-Y------";
    const QString path = Write("Stored.puz", PuzBytes(f));
    EXPECT_EQ(Fill(ReadPuzzleWithProgress(path).puzzle.entries), "S Y      ");

    // Progress of ours beside the puzzle wins, even an empty grid.
    TPuzzle p = ReadPuzzleWithProgress(path).puzzle;
    p.entries.Fill(kSpace);
    SaveProgress(p);
    EXPECT_EQ(Fill(ReadPuzzleWithProgress(path).puzzle.entries), "         ");

    // So does progress in the fallback folder alone.
    const QString fallback = FallbackProgressPathFor(path, TPuzzleFormat::AcrossLite);
    ASSERT_TRUE(
        QFile::rename(p.progressPath, fallback) ||
        (QDir().mkpath(QFileInfo(fallback).path()) && QFile::rename(p.progressPath, fallback)));
    EXPECT_EQ(Fill(ReadPuzzleWithProgress(path).puzzle.entries), "         ");
}

TEST_F(ForeignProgress, ANamedPipeIsRefusedBeforeAnyReaderOpensIt) {
    const QString fifo = dir_.filePath("pipe.jpz");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    try {
        ReadPuzzleWithProgress(fifo);
        ADD_FAILURE() << "a named pipe was read";
    } catch (const TError& e) {
        EXPECT_EQ(e.kind(), errorkind::kFileOpen);
        EXPECT_TRUE(e.message().contains("named pipe")) << e.message().toStdString();
    }
}
