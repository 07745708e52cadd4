// The reader against JSON test suites written outside this project.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "core/error.h"
#include "formats/json.h"
#include "formats/puzzlefile.h"

using namespace plenwick;

namespace {

// The macro has to expand to a plain string literal, because QStringLiteral builds the string at
// compile time.
const QString kCorpora = QStringLiteral(PLENWICK_CORPORA_DIR);

// A failed open is recorded but does not stop the caller: readAll on the unopened file gives an
// empty array, and the test goes on to parse that.
QByteArray Slurp(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// An empty pattern list takes every file. A missing folder gives an empty list without complaint,
// so only the callers' minimum counts notice it.
QStringList FilesUnder(const QString& folder, const QStringList& patterns = {}) {
    QStringList files;
    QDirIterator it(kCorpora + u'/' + folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    // QDirIterator promises no order; sorting keeps the failure output the same from one file
    // system to the next.
    files.sort();
    return files;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper. Just the top folder is looked for; a suite missing below it shows
// up as too low a count.
#define SKIP_WITHOUT_CORPORA() \
    if (!QDir(kCorpora).exists()) GTEST_SKIP() << "no corpora at " << PLENWICK_CORPORA_DIR

}  // namespace

TEST(Corpus, StrictlyValidJsonIsAccepted) {
    SKIP_WITHOUT_CORPORA();
    const QStringList files = FilesUnder("JSONTestSuite/test_parsing", {"y_*"});
    EXPECT_GT(files.size(), 90);
    for (const QString& path : files) {
        json::Document doc;
        json::Error error;
        EXPECT_TRUE(doc.Parse(Slurp(path), &error))
            << path.toStdString() << ": " << error.line << ":" << error.column << " "
            << error.message.toStdString();
    }
}

// Inputs that need only the extensions the dialect has are accepted as well.
TEST(Corpus, InputsUsingOnlyOurExtensionsAreAccepted) {
    SKIP_WITHOUT_CORPORA();
    // Picks each bracketed tag out of a file name: "x(comment)(comma).json" gives comment and
    // comma and is kept, while one tag outside the list below drops the file. A name without tags
    // is kept too, since nothing clears the flag.
    static const QRegularExpression tag(QStringLiteral("\\(([a-z_]+)\\)"));
    const QStringList ours = {"comment", "endcomment", "comma", "garbage", "str_sq"};
    QStringList files;
    for (const QString& path : FilesUnder("yyjson-tests/test_yyjson")) {
        bool onlyOurs = true;
        for (auto m = tag.globalMatch(path.section(u'/', -1)); m.hasNext();)
            if (!ours.contains(m.next().captured(1))) onlyOurs = false;
        // A "//" comment runs to a line feed; with lone carriage returns it swallows the rest.
        if (onlyOurs && !path.contains("comment_singleline_end_cr(")) files << path;
    }
    files << FilesUnder("json5-tests", {"*.json"});
    EXPECT_GT(files.size(), 40);
    for (const QString& path : files) {
        json::Document doc;
        json::Error error;
        EXPECT_TRUE(doc.Parse(Slurp(path), &error))
            << path.toStdString() << ": " << error.line << ":" << error.column << " "
            << error.message.toStdString();
    }
}

TEST(Corpus, EveryInputGivesAValueOrAPlacedError) {
    SKIP_WITHOUT_CORPORA();
    const QStringList files =
        FilesUnder("JSONTestSuite") + FilesUnder("json5-tests") + FilesUnder("yyjson-tests");
    EXPECT_GT(files.size(), 600);
    for (const QString& path : files) {
        const QByteArray bytes = Slurp(path);
        json::Document doc;
        json::Error error;
        if (doc.Parse(bytes, &error)) {
            (void)doc.Root().ToText();  // walks the whole tree
        } else {
            EXPECT_FALSE(error.message.isEmpty()) << path.toStdString();
            EXPECT_GE(error.line, 1) << path.toStdString();
            EXPECT_GE(error.column, 1) << path.toStdString();
        }
        // As a puzzle none of them is usable, and each says so cleanly.
        TPuzzle p;
        // The call is expected to throw even for inputs that parsed as JSON above, so p is only a
        // target for the assignment. The path goes in with the bytes because the message must
        // begin with it, in native form.
        try {
            p = TPuzzle(ReadPuzzleBytes(bytes, path));
            ADD_FAILURE() << "taken for a puzzle: " << path.toStdString();
        } catch (const TError& e) {
            EXPECT_EQ(e.kind(), errorkind::kPuzzle) << path.toStdString();
            EXPECT_TRUE(e.message().startsWith(QDir::toNativeSeparators(path)));
        }
    }
}

TEST(Corpus, EncodingsOfOneDocument) {
    SKIP_WITHOUT_CORPORA();
    const QString english = QStringLiteral("I can eat glass and it doesn't hurt me.");
    struct Case {
        const char* file;
        bool hasMembers;
    } cases[] = {
        {"utf8.json", true},        {"utf16lebom.json", true},  {"utf16le.json", false},
        {"utf16be.json", false},    {"utf16bebom.json", false}, {"utf32le.json", false},
        {"utf32lebom.json", false}, {"utf32be.json", false},    {"utf32bebom.json", false},
    };
    for (const Case& c : cases) {
        json::Document doc;
        json::Error error;
        const QByteArray bytes = Slurp(kCorpora + "/yyjson-tests/test_encoding/" + c.file);
        // For a file marked false two outcomes are right: a refusal here, or a document whose
        // member "en" yields empty text. A refused file has no tree to look into, so it skips the
        // check below.
        if (!doc.Parse(bytes, &error)) {
            EXPECT_FALSE(c.hasMembers) << c.file << ": " << error.message.toStdString();
            continue;
        }
        EXPECT_EQ(doc.Root().Member(u"en").ToText(), c.hasMembers ? english : QString()) << c.file;
    }

    json::Document utf16;
    ASSERT_TRUE(
        utf16.Parse(Slurp(kCorpora + "/yyjson-tests/test_encoding/utf16lebom.json"), nullptr));
    EXPECT_EQ(utf16.Root().Member(u"ja").ToText(),
              QString::fromUtf16(u"私はガラスを食べられます。それは私を傷つけません。"));

    // A byte order mark is refused on UTF-8, though the one on little-endian UTF-16 above is
    // accepted.
    json::Document utf8;
    json::Error error;
    EXPECT_FALSE(utf8.Parse(Slurp(kCorpora + "/yyjson-tests/test_encoding/utf8bom.json"), &error));
    EXPECT_TRUE(error.message.contains("UTF-8"));
}
