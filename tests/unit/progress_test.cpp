#include "model/progress.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "model/error.h"

using namespace plenwick;

namespace {

TPuzzle Grid(int rows, int cols) {
    TPuzzle p;
    p.rows = uint8_t(rows);
    p.columns = uint8_t(cols);
    p.solution.Resize(rows, cols, u'A');
    p.entries.Resize(rows, cols, kSpace);
    return p;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<cannot open>";
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Runs `body`, expecting a TError of `kind` whose message contains every one of `parts`.
template <typename Body>
void ExpectError(Body body, const QString& kind, const QStringList& parts) {
    try {
        body();
        ADD_FAILURE() << "no error";
    } catch (const TError& e) {
        EXPECT_EQ(e.kind(), kind) << e.what();
        for (const QString& part : parts) {
            EXPECT_TRUE(e.message().contains(part)) << e.what() << " lacks " << part.toStdString();
        }
    }
}

class Progress : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QStringList Entries() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir_;
};

}  // namespace

TEST(ProgressPath, ReplacesTheLastExtensionOfTheFileName) {
    struct Case {
        const char* puzzle;
        const char* progress;
    } cases[] = {
        {"/home/ana/Starter.qxv", "/home/ana/Starter.RES_CW"},
        {"/home/ana/Starter.QXV", "/home/ana/Starter.RES_CW"},
        {"/home/ana/two.parts.qxv", "/home/ana/two.parts.RES_CW"},
        {"/home/ana/plain", "/home/ana/plain.RES_CW"},
        {"/home/ana.b/plain", "/home/ana.b/plain.RES_CW"},
        {"/home/ana.b/x.qxv", "/home/ana.b/x.RES_CW"},
        {"relative.qxv", "relative.RES_CW"},
        {"noext", "noext.RES_CW"},
        {"/home/ana/trailing.", "/home/ana/trailing.RES_CW"},
        {"/home/ana/.hidden", "/home/ana/.RES_CW"},
        {"/home/ana/s p a c e.qxv", "/home/ana/s p a c e.RES_CW"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressPathFor(QString::fromUtf8(c.puzzle)), QString::fromUtf8(c.progress));
    }
}

TEST_F(Progress, SaveWritesLittleEndianRecordsRowByRow) {
    TPuzzle p = Grid(2, 3);
    p.progressPath = Path("tiny.RES_CW");
    const char16_t entries[] = {u'A', u' ', u'Ж', u'z', u'\u1234', u'\xFF'};
    std::copy(std::begin(entries), std::end(entries), p.entries.Cells().begin());
    SaveProgress(p);
    const QByteArray expected("A\0 \0\x16\x04z\0\x34\x12\xFF\0", 12);
    EXPECT_EQ(ReadAll(p.progressPath), expected);
    EXPECT_EQ(Entries(), QStringList{"tiny.RES_CW"});
}

TEST_F(Progress, RoundTripKeepsEveryEntryIncludingWrongOnes) {
    TPuzzle saved = Grid(7, 5);
    saved.progressPath = Path("round.RES_CW");
    for (size_t i = 0; i < saved.entries.Cells().size(); ++i) {
        saved.entries.Cells()[i] = char16_t(i % 3 == 0 ? kSpace : u'a' + i);  // lower case is wrong
    }
    saved.entries[6][4] = u'\xFFFF';
    SaveProgress(saved);

    TPuzzle restored = Grid(7, 5);
    restored.progressPath = saved.progressPath;
    RestoreProgress(restored);
    EXPECT_EQ(restored.entries, saved.entries);

    // Saving again replaces the old content completely.
    saved.entries.Fill(u'Q');
    SaveProgress(saved);
    RestoreProgress(restored);
    EXPECT_EQ(restored.entries, saved.entries);
}

TEST_F(Progress, MissingFileLeavesEntriesEmpty) {
    TPuzzle p = Grid(2, 2);
    p.progressPath = Path("none.RES_CW");
    RestoreProgress(p);
    EXPECT_EQ(p.entries, Grid(2, 2).entries);
}

TEST_F(Progress, ExtraBytesAreIgnored) {
    TPuzzle p = Grid(1, 2);
    p.progressPath = Path("long.RES_CW");
    WriteAll(p.progressPath, QByteArray("B\0C\0DEFGH", 9));
    RestoreProgress(p);
    EXPECT_EQ(p.entries[0][0], u'B');
    EXPECT_EQ(p.entries[0][1], u'C');
}

TEST_F(Progress, ShortFileKeepsTheRecordsReadAndReportsTheEnd) {
    struct Case {
        QByteArray bytes;
        int kept;
    } cases[] = {
        {QByteArray(), 0},
        {QByteArray("B", 1), 0},
        {QByteArray("B\0C\0D", 5), 2},
        {QByteArray("B\0C\0D\0", 6), 3},
    };
    for (const Case& c : cases) {
        TPuzzle p = Grid(2, 2);
        p.progressPath = Path("short.RES_CW");
        WriteAll(p.progressPath, c.bytes);
        ExpectError([&] { RestoreProgress(p); }, errorkind::kRead,
                    {"Read beyond end of file", QDir::toNativeSeparators(p.progressPath)});
        const char16_t letters[] = {u'B', u'C', u'D'};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p.entries.Cells()[i], i < c.kept ? letters[i] : kSpace) << c.kept << " " << i;
        }
    }
}

TEST_F(Progress, ReadOnlyFileIsStillRestored) {
    TPuzzle p = Grid(1, 1);
    p.progressPath = Path("locked.RES_CW");
    WriteAll(p.progressPath, QByteArray("K\0", 2));
    ASSERT_TRUE(QFile::setPermissions(p.progressPath, QFile::ReadOwner | QFile::ReadGroup));
    RestoreProgress(p);
    EXPECT_EQ(p.entries[0][0], u'K');
}

TEST_F(Progress, FolderInPlaceOfTheFileIsReportedByEveryOperation) {
    TPuzzle p = Grid(1, 1);
    p.progressPath = Path("folder.RES_CW");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.RES_CW"));
    const QString shown = QDir::toNativeSeparators(p.progressPath);
    ExpectError([&] { RestoreProgress(p); }, errorkind::kFileOpen, {shown});
    ExpectError([&] { SaveProgress(p); }, errorkind::kWrite, {shown});
    ExpectError([&] { DeleteProgress(p); }, errorkind::kWrite, {shown});
    EXPECT_TRUE(QFileInfo(p.progressPath).isDir());
    EXPECT_EQ(Entries(), QStringList{"folder.RES_CW"});
}

TEST_F(Progress, DeleteRemovesTheFileAndAcceptsAMissingOne) {
    TPuzzle p = Grid(1, 1);
    p.progressPath = Path("done.RES_CW");
    SaveProgress(p);
    ASSERT_TRUE(QFile::exists(p.progressPath));
    DeleteProgress(p);
    EXPECT_FALSE(QFile::exists(p.progressPath));
    DeleteProgress(p);
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(Progress, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    TPuzzle p = Grid(255, 255);
    p.progressPath = Path("big.RES_CW");
    WriteAll(p.progressPath, "old");
    p.entries.Fill(u'N');

    // A file size limit makes the write stop short, as a full disk would.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    QString message;
    try {
        SaveProgress(p);
    } catch (const TError& e) {
        failed = e.kind() == errorkind::kWrite;
        message = e.message();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(failed);
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(p.progressPath))) << message.toStdString();
    EXPECT_EQ(ReadAll(p.progressPath), "old");
    EXPECT_EQ(Entries(), QStringList{"big.RES_CW"});
}
