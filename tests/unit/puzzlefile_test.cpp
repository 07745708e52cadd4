#include "formats/puzzlefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <string>

#include "core/error.h"
#include "storage/files.h"

using namespace plenwick;

namespace {

// 3 rows x 4 columns. The DotV entry sits at column 2, row 1; the DotH entry at column 1, row 2.
// The first word runs along row 1 from column 0, the second down column 1 from row 0.
const char* const kTiny = R"({
  "mx": 3, "my": 4, "cs": 0, "title": "Tiny",
  "pattern": "AB CDEFG HIJ",
  "DotV": [{"x": 2, "y": 1}],
  "DotH": [{"x": 1, "y": 2}],
  "words": [
    {"h": true, "x": 1, "y": 0, "length": 4, "txt": "Row one"},
    {"h": false, "x": 0, "y": 1, "length": 3, "txt": "Say \\\"hi\\\" C:\\dir"}
  ]
})";

QByteArray Tiny(const char* from = nullptr, const char* to = nullptr) {
    QByteArray bytes(kTiny);
    if (from) {
        EXPECT_TRUE(bytes.contains(from)) << from;
        bytes.replace(from, to);
    }
    return bytes;
}

TPuzzle Read(const QByteArray& bytes) {
    return TPuzzle(ReadPuzzleBytes(bytes, "tiny.qxv"));
}

QString RejectionOf(const QByteArray& bytes, TPuzzle& p) {
    try {
        p = TPuzzle(ReadPuzzleBytes(bytes, "/puzzles/bad.qxv"));
    } catch (const TError& e) {
        EXPECT_EQ(e.kind(), errorkind::kPuzzle);
        return e.message();
    }
    ADD_FAILURE() << "accepted: " << bytes.constData();
    return {};
}

std::string Dump(const TPuzzle& p) {
    std::string s = std::to_string(p.rows) + "x" + std::to_string(p.columns) + " cs" +
                    std::to_string(int(p.alphabet)) + " " + p.title.toStdString() + "\n";
    for (char16_t c : p.solution.Cells()) s += c == kSpace ? '.' : char(c);
    s += "|";
    for (char16_t c : p.entries.Cells()) s += char(c);
    for (const TCell& d : p.dottedLeftEdges)
        s += " H" + std::to_string(d.column) + "," + std::to_string(d.row);
    for (const TCell& d : p.dottedTopEdges)
        s += " V" + std::to_string(d.column) + "," + std::to_string(d.row);
    for (size_t i = 0; i < p.words.size(); ++i) {
        const TWord& w = p.words[i];
        s += "\n" + std::string(w.across ? "h" : "v") + std::to_string(w.row) + "," +
             std::to_string(w.column) + "+" + std::to_string(w.length) + " " +
             (i < size_t(p.clues.size()) ? p.clues[qsizetype(i)].toStdString() : "?");
    }
    return s;
}

}  // namespace

TEST(PuzzleFile, ReadsEveryFieldAndPlayStartsWithEveryCellEmpty) {
    const TPuzzle p(ReadPuzzleBytes(Tiny(), "tiny.qxv"));

    EXPECT_EQ(Dump(p),
              "3x4 cs0 Tiny\n"
              "AB.CDEFG.HIJ|            "
              " H1,2 V2,1\n"
              "h1,0+4 Row one\n"
              "v0,1+3 Say \"hi\" C:\\dir");
    EXPECT_EQ(p.solution.Rows(), 3);
    EXPECT_EQ(p.solution.Columns(), 4);
    EXPECT_EQ(p.entries.Rows(), 3);
    EXPECT_EQ(p.entries.Columns(), 4);
    // The separator index follows the lists.
    EXPECT_TRUE(p.HasDottedTopEdge(2, 1));
    EXPECT_TRUE(p.HasDottedLeftEdge(1, 2));
    EXPECT_FALSE(p.HasDottedLeftEdge(2, 1));
    // The file gives no play state: the caller sets the paths and the cursor.
    EXPECT_EQ(p.cursor, TCell{});
    EXPECT_FALSE(p.solved);
    EXPECT_EQ(p.blinkTick, 0);
    EXPECT_TRUE(p.puzzlePath.isEmpty());
    EXPECT_TRUE(p.progressPath.isEmpty());
}

TEST(PuzzleFile, SeparatorXIsAColumnWhileWordXIsARow) {
    // Row 0 "ABCD"; rows 1-2 "EFGH", "IJKL". A word x=2 and a separator x=2 name different cells.
    const TPuzzle p = Read(R"({"mx":3,"my":4,"cs":0,"title":"t","pattern":"ABCDEFGHIJKL",
        "DotV":[{"x":3,"y":0}], "DotH":[{"x":2,"y":1}],
        "words":[{"h":true,"x":2,"y":1,"length":3,"txt":"row 2 from column 1"}]})");
    EXPECT_TRUE(p.HasDottedLeftEdge(2, 1));   // column 2, row 1
    EXPECT_FALSE(p.HasDottedLeftEdge(1, 2));  // not row 2, column 1
    EXPECT_TRUE(p.HasDottedTopEdge(3, 0));
    ASSERT_EQ(p.words.size(), 1u);
    EXPECT_EQ(p.words[0].row, 2);
    EXPECT_EQ(p.words[0].column, 1);
    TPuzzle cursor = p;
    cursor.cursor.column = 3;  // column 3 of row 2 is inside the word
    cursor.cursor.row = 2;
    EXPECT_EQ(cursor.AcrossClue(), "row 2 from column 1");
}

TEST(PuzzleFile, ValuesAreConvertedAndWrapToTheirLow8Bits) {
    struct Case {
        const char* from;
        const char* to;
        const char* dump;  // the first line of the dump, or a line that must appear in it
    } cases[] = {
        {R"("mx": 3, "my": 4, "cs": 0)", R"("mx": 259, "my": 260, "cs": 257)", "3x4 cs1 Tiny\n"},
        {R"("mx": 3, "my": 4)", R"("mx": "3", "my": "$4")", "3x4 cs0 Tiny\n"},
        {R"("mx": 3, "my": 4)", R"("mx": 2.5, "my": 3.5)", "2x4 cs0 Tiny\n"},
        {R"("cs": 0)", R"("cs": -1)", "3x4 cs0 Tiny\n"},
        {R"("title": "Tiny")", R"("title": 12.50)", "3x4 cs0 12.50\n"},
        {R"("title": "Tiny")", R"(title: Tiny puzzle  )", "3x4 cs0 Tiny puzzle\n"},
        {R"({"x": 1, "y": 2})", R"({"x": 257, "y": -2})", " H1,254 "},
        {R"({"x": 2, "y": 1})", R"({"y": 9, "x": 2, "y": 1})", " V2,1\n"},  // later wins
        {R"("h": true, "x": 1, "y": 0, "length": 4)",
         R"("h": "false", "x": 257, "y": 256, "length": 260)", "\nh1,0+4 Row one"},
        {R"("h": true)", R"("h": 0)", "\nv1,0+4 Row one"},
        {R"("h": true)", R"("h": null)", "\nv1,0+4 Row one"},
        {R"("h": true)", R"("h": "")", "\nv1,0+4 Row one"},
        {R"("h": true)", R"("h": [])", "\nh1,0+4 Row one"},
        {R"("txt": "Row one")", R"("txt": null)", "\nh1,0+4 null"},
        {R"("txt": "Row one")", R"("txt": ["a\"b"])", "\nh1,0+4 [\"a\"b\"]"},
    };
    for (const Case& c : cases) {
        const std::string dump = Dump(Read(Tiny(c.from, c.to)));
        EXPECT_NE(dump.find(c.dump), std::string::npos) << c.to << "\n" << dump;
    }
}

TEST(PuzzleFile, PatternLongerThanTheGridAndCyrillicThroughUtf16) {
    std::u16string text =
        uR"({"mx":1,"my":2,"cs":1,"title":"Ђ","pattern":"ЉЊЋ extra",
        "DotV":[],"DotH":[],"words":[{"h":true,"x":0,"y":0,"length":2,"txt":"\u0416"}]})";
    QByteArray bytes("\xFF\xFE");
    for (char16_t c : text) bytes += QByteArray(reinterpret_cast<const char*>(&c), 2);
    const TPuzzle p = Read(bytes);
    EXPECT_EQ(p.solution.Cells(), (std::vector<char16_t>{u'Љ', u'Њ'}));
    EXPECT_EQ(p.title, QString::fromUtf16(u"Ђ"));
    EXPECT_EQ(p.clues, QStringList{QString::fromUtf16(u"Ж")});
    EXPECT_TRUE(p.IsCyrillic());
}

TEST(PuzzleFile, UnescapeQuotes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {R"(say \"hi\")", R"(say "hi")"},
        {R"(C:\dir\)", R"(C:\dir\)"},
        {R"(two \\" backslashes)", R"(two \" backslashes)"},
        {R"(\")", R"(")"},
    };
    for (const Case& c : cases) EXPECT_EQ(UnescapeQuotes(c.in), c.out) << c.in;
}

TEST(PuzzleFile, RejectionsNameTheFileAndTheFaultAndLeaveThePuzzleAlone) {
    TPuzzle p = Read(Tiny());
    p.cursor.column = 1;
    const std::string before = Dump(p);

    struct Case {
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {Tiny("\"my\": 4,", "\"my\": 4"), "line 2, column 20: ',' or '}' is expected here"},
        {"{\"mx\": 3, \"my\"", "line 1, column 15: ':' is expected after the member name"},
        {"{\"board\": 1}", "the member \"mx\" is missing"},
        {"\xEF\xBB\xBF{}", "line 1, column 1: the file starts with a UTF-8 byte-order mark"},
        {"{a:" + QByteArray(200000, '['), "nested more than 512 deep"},
        // UTF-16 without its mark reads as one byte per character: nothing is found.
        {QByteArray(reinterpret_cast<const char*>(QString(kTiny).utf16()),
                    qsizetype(std::strlen(kTiny)) * 2),
         "the member \"mx\" is missing"},
        {Tiny("\"DotV\": [{\"x\": 2, \"y\": 1}]", "\"DotV\": {}"),
         "\"DotV\" at line 4, column 11 is not an array"},
        {Tiny("\"DotH\": [{\"x\": 1, \"y\": 2}]", "\"DotH\": [{\"x\": 1, \"y\": 2}, 7]"),
         "\"DotH\"[1] at line 5, column 30 is not an object"},
        {Tiny("\"y\": 2}", "\"Y\": 2}"), "\"DotH\"[0] at line 5, column 12 has no member \"y\""},
        {Tiny("{\"x\": 2,", "{\"X\": 2,"), "\"DotV\"[0] at line 4, column 12 has no member \"x\""},
        {Tiny("\"words\": [", "\"words\": \"none\", \"x\": ["),
         "\"words\" at line 6, column 12 is not an array"},
        {Tiny("\"words\": [", "\"words\": [[],"),
         "\"words\"[0] at line 6, column 13 is not an object"},
        {Tiny("\"AB CDEFG HIJ\"", "\"AB C\""), "\"pattern\" has 4 characters; 12 are needed"},
        {Tiny("\"AB CDEFG HIJ\"", "\"           \\u0020X\""), "no letter cell"},
        {Tiny("\"mx\": 3", "\"mx\": 0"), "the puzzle has no rows (\"mx\" is 0)"},
        {Tiny("\"mx\": 3", "\"mx\": 256"), "the puzzle has no rows (\"mx\" is 256, of which only"},
        {Tiny("\"my\": 4", "\"my\": \"zero\""), "the puzzle has no columns (\"my\" is 0)"},
    };
    for (const Case& c : cases) {
        const QString message = RejectionOf(c.bytes, p);
        EXPECT_TRUE(message.startsWith(QDir::toNativeSeparators("/puzzles/bad.qxv") + ": "))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        EXPECT_EQ(Dump(p), before) << c.message;
        EXPECT_EQ(p.cursor.column, 1);
    }

    // Every member of the puzzle and of its elements is required.
    for (const char* name : {"mx", "my", "pattern", "DotV", "DotH", "cs", "title", "words"}) {
        const QByteArray from = QByteArray("\"") + name + "\":";
        const QString message = RejectionOf(Tiny(from, "\"other\":"), p);
        EXPECT_TRUE(message.endsWith(QStringLiteral("the member \"%1\" is missing").arg(name)))
            << message.toStdString();
        EXPECT_EQ(Dump(p), before) << name;
    }
    for (const char* name : {"h", "x", "y", "length", "txt"}) {
        QByteArray bytes = Tiny();
        // Rename the member in the second word only.
        const qsizetype word = bytes.indexOf("{\"h\": false");
        const qsizetype at = bytes.indexOf(QByteArray("\"") + name + "\":", word);
        bytes.replace(at, qsizetype(std::strlen(name)) + 2, "\"zz\"");
        const QString message = RejectionOf(bytes, p);
        EXPECT_TRUE(message.endsWith(
            QStringLiteral("\"words\"[1] at line 8, column 5 has no member \"%1\"").arg(name)))
            << message.toStdString();
        EXPECT_EQ(Dump(p), before) << name;
    }
}

TEST(PuzzleFile, ReadsFromDiskAndReportsFilesThatCannotBeOpened) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("tiny puzzle.qxv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Tiny());
    }
    TPuzzle p;
    p = TPuzzle(ReadPuzzleFile(path));
    EXPECT_EQ(p.title, "Tiny");

    const QString missing = dir.filePath("missing.qxv");
    try {
        p = TPuzzle(ReadPuzzleFile(missing));
        ADD_FAILURE() << "a missing file was read";
    } catch (const TError& e) {
        EXPECT_EQ(e.kind(), errorkind::kFileOpen);
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(missing)));
        EXPECT_TRUE(e.message().contains("No such file")) << e.message().toStdString();
    }
    EXPECT_EQ(p.title, "Tiny");

    // A folder in place of the file is refused too, whatever the kind of error.
    EXPECT_THROW(ReadPuzzleFile(dir.path()), TError);
    EXPECT_EQ(p.title, "Tiny");

    // A device that never ends is refused before a byte of it is read.
    if (QFile::exists("/dev/zero")) {
        try {
            p = TPuzzle(ReadPuzzleFile("/dev/zero"));
            ADD_FAILURE() << "/dev/zero was read";
        } catch (const TError& e) {
            EXPECT_TRUE(e.message().contains("\"/dev/zero\" is a device, not a puzzle file"))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(p.title, "Tiny");
}

TEST(PuzzleFile, OnlyRegularFilesAreReadAndNoneKeepsTheReaderWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("pipe.qxv");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link("loop.qxv", dir.filePath("loop.qxv")));
    // Standard input on a pipe whose writer stays open, as "plenwick /dev/stdin" in a shell
    // pipeline gets it: a blocking read would never end.
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const int savedInput = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(ends[0], STDIN_FILENO), STDIN_FILENO);

    const struct Case {
        QString path;
        const char* part;
    } cases[] = {
        {fifo, "is a named pipe, not a puzzle file"},
        {"/dev/stdin", "\"/dev/stdin\" is a named pipe, not a puzzle file"},
        {dir.path(), "is a folder, not a puzzle file"},
        {"/dev/null", "is a device, not a puzzle file"},
        {dir.filePath("loop.qxv"), "symbolic links lead round in a loop"},
    };
    TPuzzle p = Read(Tiny());
    const std::string before = Dump(p);
    alarm(20);  // a read that waits ends the test here, not at the test run's time limit
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            p = TPuzzle(ReadPuzzleFile(c.path));
            ADD_FAILURE() << "read";
        } catch (const TError& e) {
            EXPECT_EQ(e.kind(), errorkind::kFileOpen);
            EXPECT_TRUE(e.message().contains(c.path)) << e.what();
            EXPECT_TRUE(e.message().contains(c.part)) << e.what();
        }
        EXPECT_EQ(Dump(p), before);
    }
    alarm(0);
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    close(ends[0]);
    close(ends[1]);
}

TEST(PuzzleFile, ANameThatIsNotUtf8IsReadByItsBytesAndShownReadably) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray name = folder +
                            "/r\xE9"
                            "bus \xD0.qxv";
    const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray bytes = Tiny();
    ASSERT_EQ(write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    close(fd);

    TPuzzle p;
    p = TPuzzle(ReadPuzzleFile(PathFromNative(name)));
    EXPECT_EQ(p.title, "Tiny");

    // The same name with another last byte is another, missing, file.
    try {
        p = TPuzzle(ReadPuzzleFile(PathFromNative(folder + "/r\xE9"
                                                           "bus \xD1.qxv")));
        ADD_FAILURE() << "a missing file was read";
    } catch (const TError& e) {
        EXPECT_TRUE(e.message().contains(dir.path() + QString::fromUtf8("/r\uFFFDbus \uFFFD.qxv")))
            << e.what();
        EXPECT_TRUE(e.message().contains("No such file")) << e.what();
    }
}
