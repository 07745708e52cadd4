#include "storage/clockfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "storage/progress.h"
#include "xdg_sandbox.h"

using namespace plenwick;

namespace {

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot open>");
}

// The user's data folder points into a temporary folder while a test runs.
class ClockFile : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Puzzle(const QString& name) {
        const QString path = dir_.filePath(name);
        WriteAll(path, "{}");
        return path;
    }
    QString DataFolder() const { return sandbox_.data() + "/plenwick"; }

    plenwick::testing::XdgSandbox sandbox_;
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(ClockFile, LivesInTheDataFolderUnderTheFallbackProgressNameWithItsOwnExtension) {
    struct Case {
        const char* puzzle;
        TPuzzleFormat format;
        const char* progressExtension;
        const char* clockName;
    } cases[] = {
        {"Harbour.qxv", TPuzzleFormat::Qxv, ".RES_CW", "-Harbour.clock"},
        {"Harbour.puz", TPuzzleFormat::AcrossLite, ".plenwick", "-Harbour.puz.clock"},
    };
    for (const Case& c : cases) {
        const QString puzzle = Puzzle(c.puzzle);
        const QString fallback = FallbackProgressPathFor(puzzle, c.format);
        const QString clock = ClockPathFor(puzzle, c.format);
        SCOPED_TRACE(clock.toStdString());
        // Beside the fallback progress folder, never beside the puzzle nor inside the progress.
        EXPECT_EQ(QFileInfo(clock).path(), DataFolder());
        EXPECT_EQ(QFileInfo(fallback).path(), DataFolder() + "/progress");
        const QString fallbackName = QFileInfo(fallback).fileName();
        const QString clockName = QFileInfo(clock).fileName();
        EXPECT_EQ(clockName, fallbackName.chopped(int(strlen(c.progressExtension))) + ".clock");
        EXPECT_TRUE(clockName.endsWith(c.clockName));
    }
    // Two puzzles of one name in two folders keep two times; a puzzle of no file keeps none.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("other"));
    EXPECT_NE(ClockPathFor(Puzzle("other/Harbour.qxv")), ClockPathFor(Puzzle("Harbour.qxv")));
    EXPECT_EQ(ClockPathFor(QString()), QString());
}

TEST_F(ClockFile, AVeryLongPuzzleNameStillGivesANameThatFits) {
    const QString puzzle = Puzzle(QString(250, u'x') + ".puz");
    const QString clock = ClockPathFor(puzzle, TPuzzleFormat::AcrossLite);
    EXPECT_LE(QFile::encodeName(QFileInfo(clock).fileName()).size(), 255);
    EXPECT_TRUE(WriteClock(clock, 1000));
    EXPECT_EQ(ReadClock(clock), 1000);
}

TEST_F(ClockFile, RoundTripMakesTheFolderAndReplacesTheTime) {
    const QString clock = ClockPathFor(Puzzle("Harbour.qxv"));
    EXPECT_EQ(ReadClock(clock), std::nullopt);
    ASSERT_TRUE(WriteClock(clock, 754321));
    EXPECT_EQ(ReadClock(clock), 754321);
    EXPECT_EQ(ReadAll(clock), "754321\n");
    EXPECT_EQ(QFile(DataFolder()).permissions() & QFileDevice::ReadOther, 0);
    ASSERT_TRUE(WriteClock(clock, 5));
    EXPECT_EQ(ReadClock(clock), 5);
    // The folder holds the clock alone: no temporary file is left behind.
    EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files), QStringList{QFileInfo(clock).fileName()});
    RemoveClock(clock);
    EXPECT_FALSE(QFileInfo::exists(clock));
    RemoveClock(clock);  // nothing left to remove is no failure
}

TEST_F(ClockFile, AFileThatIsNoTimeIsReadAsNone) {
    const QString clock = ClockPathFor(Puzzle("Harbour.qxv"));
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    const QByteArray contents[] = {
        "", "\n", "12a\n", "-5\n", " 12\n", "12\n\n", "1234567890123456\n", QByteArray("12\0", 3)};
    for (const QByteArray& content : contents) {
        WriteAll(clock, content);
        EXPECT_EQ(ReadClock(clock), std::nullopt) << content.toStdString();
    }
    WriteAll(clock, "123456789012345");  // the longest time read, without its line end
    EXPECT_EQ(ReadClock(clock), 123456789012345);
}

TEST_F(ClockFile, WhatStandsInTheWayIsLeftAloneAndNothingIsReported) {
    const QString clock = ClockPathFor(Puzzle("Harbour.qxv"));
    ASSERT_TRUE(QDir().mkpath(DataFolder()));

    // A folder in the clock's place.
    ASSERT_TRUE(QDir().mkpath(clock));
    EXPECT_EQ(ReadClock(clock), std::nullopt);
    EXPECT_FALSE(WriteClock(clock, 1000));
    RemoveClock(clock);
    EXPECT_TRUE(QFileInfo(clock).isDir());
    ASSERT_TRUE(QDir().rmdir(clock));

    // A link is never written through; what it leads to stays as it was.
    const QString elsewhere = dir_.filePath("elsewhere");
    WriteAll(elsewhere, "77\n");
    ASSERT_TRUE(QFile::link(elsewhere, clock));
    EXPECT_FALSE(WriteClock(clock, 1000));
    EXPECT_EQ(ReadAll(elsewhere), "77\n");
    RemoveClock(clock);
    EXPECT_FALSE(QFileInfo(clock).isSymLink());
    EXPECT_EQ(ReadAll(elsewhere), "77\n");

    // A plain file where the data folder should be.
    ASSERT_TRUE(QDir(DataFolder()).removeRecursively());
    WriteAll(DataFolder(), "not a folder");
    EXPECT_FALSE(WriteClock(clock, 1000));
    EXPECT_EQ(ReadClock(clock), std::nullopt);
    EXPECT_EQ(ReadAll(DataFolder()), "not a folder");
}
