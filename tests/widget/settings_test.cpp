/*
 * Pins down how settings are stored: where the file lies, its exact text, the defaults, the
 * escapes and the errors. Tests write raw text and read it through ReadSettings, or call
 * WriteSettings and look at the bytes, so the two functions are held to literal file contents and
 * not just to each other. Every fixture test has its own sandbox and starts without a settings
 * file. Tests of failing reads start from Sentinel values, which show what the read had already
 * changed when it raised.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <vector>

#include "core/error.h"
#include "storage/files.h"
#include "xdg_sandbox.h"

namespace plenwick {
namespace {

using testing::XdgSandbox;

class SettingsTest : public ::testing::Test {
  protected:
    // Spelled out here instead of taken from SettingsFilePath, so that a change of location fails
    // a test.
    QString ConfPath() const {
        return sandbox_.config() + QStringLiteral("/quarnel/crossword.conf");
    }
    void WriteConf(const QByteArray& text) const { XdgSandbox::Write(ConfPath(), text); }
    QByteArray ReadConf() const { return XdgSandbox::Read(ConfPath()); }
    // The tests never create this folder, so the default puzzle folder they expect is the Data
    // path below it, even though nothing exists there.
    QString ProgramDir() const { return sandbox_.root() + QStringLiteral("/bin"); }

    // Starts from a fresh TSettings and lets errors through. Tests that need to know what a failed
    // read leaves behind call ReadSettings on a Sentinel themselves.
    TSettings Read() const {
        TSettings settings;
        ReadSettings(settings, ProgramDir());
        return settings;
    }

    // Settings that differ from both the initial state and every default, so a test sees
    // which fields a failed read touched.
    static TSettings Sentinel() { return {true, false, QStringLiteral("/sentinel")}; }

    XdgSandbox sandbox_;
};

TEST_F(SettingsTest, UsesTheConfigFolderOfTheUser) {
    EXPECT_EQ(SettingsFilePath(), ConfPath());
}

TEST_F(SettingsTest, FirstRunGivesDefaultsAndCreatesNothing) {
    const TSettings settings = Read();
    EXPECT_FALSE(settings.markCorrect);
    EXPECT_TRUE(settings.sounds);
    EXPECT_EQ(settings.solveFolder, ProgramDir() + QStringLiteral("/Data"));
    EXPECT_FALSE(QFile::exists(ConfPath()));
}

TEST_F(SettingsTest, DefaultFolderIsDataBesideTheProgramElseTheInstalledCopy) {
    const QString prefix = sandbox_.root() + QStringLiteral("/usr");
    const QString bin = prefix + QStringLiteral("/bin");
    const QString installed = prefix + QStringLiteral("/share/plenwick/Data");
    // Neither exists: the folder beside the program, as on a first run from a build folder.
    EXPECT_EQ(DefaultPuzzleFolder(bin), bin + QStringLiteral("/Data"));
    // Now only the installed copy exists. From /usr/bin it is found as /usr/share/plenwick/Data,
    // one level above the program's folder.
    ASSERT_TRUE(QDir().mkpath(installed));
    EXPECT_EQ(DefaultPuzzleFolder(bin), installed);
    // A trailing slash must not change which folder counts as the parent.
    EXPECT_EQ(DefaultPuzzleFolder(bin + QStringLiteral("/")), installed);
    // With both folders present, the one beside the program wins.
    ASSERT_TRUE(QDir().mkpath(bin + QStringLiteral("/Data")));
    EXPECT_EQ(DefaultPuzzleFolder(bin), bin + QStringLiteral("/Data"));
}

TEST_F(SettingsTest, WritesTheNamesAsTheyStand) {
    WriteSettings({true, false, QStringLiteral("/home/me/Puzzles")});
    // Booleans are written as 1 and 0, and a blank line parts the sections. There is no line for
    // the solving aids, since these settings do not mark them as chosen.
    EXPECT_EQ(ReadConf(), QByteArray("[General]\n"
                                     "Mark correct=1\n"
                                     "Sounds=0\n"
                                     "\n"
                                     "[Folders]\n"
                                     "Solve=/home/me/Puzzles\n"));
}

TEST_F(SettingsTest, RoundTripGivesBackEveryValue) {
    // The folders are picked to strain a format of one line per value: real line breaks, a
    // backslash followed by n that is not a break, outer spaces that a reader would trim, and the
    // signs the format itself uses. The empty folder must come back empty.
    const std::vector<TSettings> cases = {
        {false, true, QStringLiteral("/home/me/My Puzzles")},
        {true, false, QStringLiteral("/")},
        {true, true, QStringLiteral("/mnt/Укрштенице/2024")},
        {false, false, QStringLiteral("/tmp/back\\slash and \\n not a break")},
        {true, true, QStringLiteral("/tmp/line\nbreak\tand tab\rreturn")},
        {false, true, QStringLiteral(" /leading and trailing spaces ")},
        {true, false, QStringLiteral("/tmp/a=b [c] #d ;e")},
        {false, true, QString()},
    };
    for (const TSettings& written : cases) {
        SCOPED_TRACE(written.solveFolder.toStdString());
        WriteSettings(written);
        // A field the read skipped would keep its Sentinel value. The cases hold both values of
        // each boolean, so at least one of them would show it.
        TSettings read = Sentinel();
        ReadSettings(read, ProgramDir());
        EXPECT_EQ(read.markCorrect, written.markCorrect);
        EXPECT_EQ(read.sounds, written.sounds);
        EXPECT_EQ(read.solveFolder, written.solveFolder);
    }
}

TEST_F(SettingsTest, FolderIsStoredWithoutTrailingSeparator) {
    // The root is the exception: "//" shrinks to "/" and no further, because an empty folder is a
    // value of its own and is kept as such.
    const struct {
        QString folder;
        QString stored;
    } cases[] = {
        {QStringLiteral("/home/me/"), QStringLiteral("/home/me")},
        {QStringLiteral("/home/me//"), QStringLiteral("/home/me")},
        {QStringLiteral("/home/me"), QStringLiteral("/home/me")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("//"), QStringLiteral("/")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        WriteSettings({false, true, c.folder});
        EXPECT_EQ(Read().solveFolder, c.stored) << c.folder.toStdString();
    }
}

TEST_F(SettingsTest, ReadsAHandWrittenFile) {
    // Covers what an editor or a person may leave in the file: a byte order mark, CRLF line ends,
    // blanks and tabs around the equals sign, an unknown key and a line without any. Solve counts
    // only under [Folders], so the one under [Other] must be passed over.
    WriteConf(
        "\xEF\xBB\xBF# written by hand\r\n"
        "[General]\r\n"
        "  Mark correct  =  1  \r\n"
        "Sounds\t=\t0\r\n"
        "Colour=blue\r\n"
        "this line means nothing\r\n"
        "\r\n"
        "[Other]\r\n"
        "Solve=/not/this/one\r\n"
        "[Folders]\r\n"
        "Solve = /home/me/Puzzles  \r\n");
    const TSettings settings = Read();
    EXPECT_TRUE(settings.markCorrect);
    EXPECT_FALSE(settings.sounds);
    EXPECT_EQ(settings.solveFolder, QStringLiteral("/home/me/Puzzles"));
}

TEST_F(SettingsTest, WritingKeepsTheOtherLinesOfTheFile) {
    WriteConf(
        "# keep me\n"
        "[General]\n"
        "Sounds=1\n"
        "Colour=blue\n"
        "\n"
        "[Window]\n"
        "Left=10\n");
    WriteSettings({true, false, QStringLiteral("/p")});
    // Sounds changes in its place, Mark correct joins the end of its section ahead of the blank
    // line, and the missing [Folders] section is added at the end. The comment, the unknown key
    // and the foreign section stay as they were.
    EXPECT_EQ(ReadConf(), QByteArray("# keep me\n"
                                     "[General]\n"
                                     "Sounds=0\n"
                                     "Colour=blue\n"
                                     "Mark correct=1\n"
                                     "\n"
                                     "[Window]\n"
                                     "Left=10\n"
                                     "\n"
                                     "[Folders]\n"
                                     "Solve=/p\n"));
}

TEST_F(SettingsTest, BooleansAreNonZeroNumbersOrTheirDefault) {
    // The whole value must be a decimal number, with a sign allowed. 99999999999 does not fit 32
    // bits and still counts as non-zero, while "1.0", "0x1" and "1 1" are no numbers here and give
    // the default.
    const struct {
        const char* value;
        std::optional<bool> read;  // nothing: the default
    } cases[] = {
        {"1", true},           {"0", false}, {"-3", true}, {"+2", true}, {"00", false},
        {"99999999999", true}, {"yes", {}},  {"true", {}}, {"", {}},     {"1.0", {}},
        {"0x1", {}},           {"1 1", {}},  {"\xFF", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The same value goes to both keys because their defaults differ: "yes" must give false
        // for Mark correct and true for Sounds, which a fixed fallback could not do.
        WriteConf(QByteArray("[General]\nMark correct=") + c.value + "\nSounds=" + c.value + "\n");
        const TSettings settings = Read();
        EXPECT_EQ(settings.markCorrect, c.read.value_or(false));
        EXPECT_EQ(settings.sounds, c.read.value_or(true));
    }
}

// A key that is present but empty is a stored value; only a missing key brings in the default
// folder.
TEST_F(SettingsTest, EmptySolveGivesAnEmptyFolderNotTheDefault) {
    WriteConf("[Folders]\nSolve=\n");
    EXPECT_EQ(Read().solveFolder, QString());
}

TEST_F(SettingsTest, UnreadableFileRaisesNamingItAndLeavesTheSettingsAsTheyWere) {
    ASSERT_TRUE(QDir().mkpath(ConfPath()));  // a folder where the file should be
    TSettings settings = Sentinel();
    try {
        ReadSettings(settings, ProgramDir());
        FAIL() << "no error raised";
    } catch (const TError& error) {
        EXPECT_EQ(error.kind(), errorkind::kSettings);
        EXPECT_TRUE(error.message().contains(ConfPath())) << error.message().toStdString();
    }
    // Not even the defaults may be filled in before the error: those would be false and true here,
    // the opposite of the Sentinel.
    EXPECT_TRUE(settings.markCorrect);
    EXPECT_FALSE(settings.sounds);
    EXPECT_EQ(settings.solveFolder, QStringLiteral("/sentinel"));
}

TEST_F(SettingsTest, OversizedFileRaises) {
    // The text is well formed, a valid setting followed by one long comment line, so it is the
    // size of over 2 MiB that has to raise.
    WriteConf("[General]\nSounds=0\n" + QByteArray(2 * 1024 * 1024, '#'));
    TSettings settings = Sentinel();
    EXPECT_THROW(ReadSettings(settings, ProgramDir()), TError);
    EXPECT_FALSE(settings.sounds);
}

// Writing keeps the other lines of the file, so it depends on reading them first. When that fails,
// the call must raise and leave the file byte for byte as it was, or those lines would be lost.
TEST_F(SettingsTest, FileThatCannotBeReadIsReportedRatherThanReplaced) {
    const QByteArray kLarge = "[General]\nSounds=0\n" + QByteArray(2 * 1024 * 1024, '#');
    WriteConf(kLarge);
    try {
        WriteSettings({true, true, QStringLiteral("/p")});
        FAIL() << "no error raised";
    } catch (const TError& error) {
        EXPECT_EQ(error.kind(), errorkind::kSettings);
        EXPECT_TRUE(error.message().contains(ConfPath())) << error.message().toStdString();
    }
    EXPECT_EQ(ReadConf(), kLarge);
}

TEST_F(SettingsTest, SolveThatIsNotTextRaisesAfterTheBooleansWereRead) {
    // The byte C3 opens a two-byte UTF-8 sequence, but 28 cannot continue one, so the folder
    // cannot be decoded.
    WriteConf("[General]\nMark correct=0\nSounds=1\n[Folders]\nSolve=/home/\xC3\x28\n");
    TSettings settings = Sentinel();
    try {
        ReadSettings(settings, ProgramDir());
        FAIL() << "no error raised";
    } catch (const TError& error) {
        EXPECT_EQ(error.kind(), errorkind::kSettings);
        EXPECT_TRUE(error.message().contains(ConfPath()));
        EXPECT_TRUE(error.message().contains(QStringLiteral("Solve")));
    }
    // Both booleans now hold the file's values, the opposite of the Sentinel's, while the folder
    // is untouched. A caller that catches this error therefore has settings that were read in
    // part.
    EXPECT_FALSE(settings.markCorrect);
    EXPECT_TRUE(settings.sounds);
    EXPECT_EQ(settings.solveFolder, QStringLiteral("/sentinel"));
}

// The folder's name is kept byte for byte, so the file dialog opens in that very folder next
// time, also when the name is not UTF-8; a UTF-8 name is written as the text it is.
TEST_F(SettingsTest, FolderNameSurvivesByteForByte) {
    // Bytes that are not UTF-8 become \x and two hex digits, a space at either end becomes \s, and
    // a backslash is doubled. In the third case the space in the middle stays plain, since only
    // outer ones would be trimmed on reading.
    const struct {
        QByteArray folder;
        QByteArray line;  // as written to the file
    } kCases[] = {
        {"/home/me/caf\xC3\xA9 dir", "Solve=/home/me/caf\xC3\xA9 dir"},
        {"/home/me/caf\xE9 dir", "Solve=/home/me/caf\\xE9 dir"},
        {"/\xE9 \xFF\x80 ", "Solve=/\\xE9 \\xFF\\x80\\s"},
        {" /a\\xE9 ", "Solve=\\s/a\\\\xE9\\s"},  // a backslash of the name, not an escape
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line.toStdString());
        WriteSettings({false, true, PathFromNative(c.folder)});
        // The line breaks on both sides make this match the whole line, so stray text before or
        // after the value fails.
        EXPECT_TRUE(ReadConf().contains("\n" + c.line + "\n")) << ReadConf().toStdString();
        EXPECT_EQ(NativePath(Read().solveFolder), c.folder);
    }
}

TEST(SettingsWriting, UnwritableLocationRaisesNamingIt) {
    const struct {
        const char* name;
        const char* blocker;  // below XDG_CONFIG_HOME, standing in the way
        bool asFolder;
    } cases[] = {
        {"file in place of the folder", "/quarnel", false},
        {"folder in place of the file", "/quarnel/crossword.conf", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new sandbox: the file the first one leaves at /quarnel would stop the
        // second from creating its folder there.
        XdgSandbox sandbox;
        const QString blocker = sandbox.config() + QLatin1String(c.blocker);
        if (c.asFolder) {
            ASSERT_TRUE(QDir().mkpath(blocker));
        } else {
            XdgSandbox::Write(blocker, "not a folder");
        }
        try {
            WriteSettings({true, true, QStringLiteral("/p")});
            FAIL() << "no error raised";
        } catch (const TError& error) {
            EXPECT_EQ(error.kind(), errorkind::kSettings);
            EXPECT_TRUE(error.message().contains(blocker)) << error.message().toStdString();
        }
    }
}

TEST_F(SettingsTest, UnchangedSettingsAreNotRewritten) {
    const TSettings settings{true, false, QStringLiteral("/p")};
    WriteSettings(settings);
    XdgSandbox::Age(ConfPath());
    // Makes sure the mark took hold, as the check after the second write would otherwise prove
    // nothing. A rewrite removes the mark, which the last write, with Sounds changed, confirms.
    ASSERT_TRUE(XdgSandbox::IsAged(ConfPath()));
    WriteSettings(settings);
    EXPECT_TRUE(XdgSandbox::IsAged(ConfPath()));
    WriteSettings({true, true, QStringLiteral("/p")});
    EXPECT_FALSE(XdgSandbox::IsAged(ConfPath()));
}

TEST_F(SettingsTest, SolvingAidsAreWrittenOnlyOnceThePlayerChoseThem) {
    WriteConf("[General]\nMark correct=0\nSounds=1\n\n[Folders]\nSolve=/p\n");
    const QByteArray before = ReadConf();
    TSettings settings = Read();
    EXPECT_FALSE(settings.solvingAids);
    // The aids were not chosen, so no line for them may appear and the file stays identical.
    WriteSettings(settings);
    EXPECT_EQ(ReadConf(), before);

    settings.solvingAids = true;
    // solvingAids is the value and solvingAidsChosen the leave to write it; the new line then goes
    // to the end of [General].
    settings.solvingAidsChosen = true;
    WriteSettings(settings);
    EXPECT_TRUE(ReadConf().contains("[General]\nMark correct=0\nSounds=1\nSolving aids=1\n"));
    EXPECT_TRUE(Read().solvingAids);

    // A later run that leaves them alone keeps the player's choice.
    TSettings later = Read();
    // The flag is not restored from the file, so a stored choice does not count as one made in
    // this run.
    EXPECT_FALSE(later.solvingAidsChosen);
    // The value now differs from the file, but without the flag the write must leave the stored 1
    // alone.
    later.solvingAids = false;
    WriteSettings(later);
    EXPECT_TRUE(Read().solvingAids);

    // As with the other booleans, a value that is no number gives the default, which is off for
    // the aids.
    WriteConf("[General]\nSolving aids=yes\n");
    EXPECT_FALSE(Read().solvingAids);
}

}  // namespace
}  // namespace plenwick
