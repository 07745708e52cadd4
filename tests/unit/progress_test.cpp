/*
 * Checks how a puzzle's entries are saved, restored and deleted, down to the bytes on disk.
 * Entries are stored as bare 16-bit little-endian records, either beside the puzzle or, when that
 * place cannot take a file, in a fallback folder under the user's data folder. Restoring picks the
 * newer of the two copies, so much of the testing is about which copy exists, which one wins and
 * what is left behind. The fixture puts both places into temporary folders. Some tests change the
 * environment, the working folder, a resource limit or standard input, which belong to the whole
 * process, and put them back before they end.
 */
#include "storage/progress.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "core/error.h"
#include "formats/puzzlefile.h"
#include "native_files.h"
#include "storage/files.h"

using namespace plenwick;

namespace {

// Both paths stay empty, so a test that needs one sets it itself. Sizes must fit a byte: 255 is
// the largest, and 256 would become 0 in `rows` while the grids still got 256.
TPuzzle Grid(int rows, int cols) {
    TPuzzle p;
    p.rows = uint8_t(rows);
    p.columns = uint8_t(cols);
    p.solution.Resize(rows, cols, u'A');
    p.entries.Resize(rows, cols, kSpace);
    return p;
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a comparison with
// the expected content fails and shows why.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<cannot open>";
    return file.readAll();
}

// Replaces any old content. An ASSERT only leaves the function it stands in, so after a failure
// here the calling test carries on, though it is already marked as failed.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The bytes of a progress file holding `entries`.
QByteArray Records(const TCellGrid& entries) {
    // The bytes are split by hand, low byte first, so the result does not depend on the machine's
    // byte order: Ж is U+0416 and becomes 16 04.
    QByteArray bytes;
    for (char16_t c : entries.Cells()) bytes.append(char(c & 0xFF)).append(char(c >> 8));
    return bytes;
}

// Uses lstat, so a symbolic link is described itself and not its target. Zero stands for a path
// that cannot be examined and matches no file type.
mode_t ModeOf(const QString& path) {
    struct stat info {};
    return lstat(NativePath(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Sets the modification time to `seconds` and `nanoseconds` after the epoch.
void SetModified(const QString& path, time_t seconds, long nanoseconds = 0) {
    // The first element is the access time and the second the modification time; both get the same
    // value.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, NativePath(path).constData(), times, 0), 0) << path.toStdString();
}

// A named pipe makes a read or write that waits for the other end end the test process, not
// hang it.
class THangGuard {
  public:
    // SIGALRM ends the process after 20 seconds unless the destructor cancels the alarm first,
    // which also happens when an ASSERT leaves the test early.
    THangGuard() { alarm(20); }
    ~THangGuard() { alarm(0); }
};

// Runs `body`, expecting a TError of `kind` whose message contains every one of `parts`.
template <typename Body>
void ExpectError(Body body, const QString& kind, const QStringList& parts) {
    // Only TError is caught, so an exception of another type passes through and fails the test by
    // itself.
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

QStringList Listing(const QString& folder) {
    // Hidden entries are included so that a leftover temporary file with a leading dot shows up,
    // and system entries so that pipes and dangling links do. A folder that does not exist gives
    // an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The user's data folder, where the fallback folder lives, points into a temporary folder while
// a test runs, so that no test touches the real one.
class Progress : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(data_.isValid());
        // Asked separately because qgetenv returns an empty array both for an unset variable and
        // for an empty one, and TearDown must restore the right one of the two.
        hadData_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        oldData_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data_.path()));
    }
    void TearDown() override {
        if (hadData_) {
            qputenv("XDG_DATA_HOME", oldData_);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QStringList Entries() const { return Listing(dir_.path()); }

    // A puzzle of the given size whose file `name` exists in the test's folder, with both
    // homes of its progress known.
    TPuzzle Puzzle(const QString& name, int rows = 2, int cols = 2) const {
        // The puzzle file really exists because the fallback name depends on its canonical path,
        // which Qt gives only for existing files. Calling this again with the same name rewrites
        // the puzzle but leaves its progress alone, which is how tests open a puzzle a second
        // time.
        TPuzzle p = Grid(rows, cols);
        p.puzzlePath = Path(name);
        WriteAll(p.puzzlePath, "{}");
        p.progressPath = ProgressPathFor(p.puzzlePath);
        return p;
    }
    QString FallbackFolder() const { return data_.path() + "/plenwick/progress"; }
    QStringList FallbackEntries() const { return Listing(FallbackFolder()); }

    // The two folders are separate so that Entries() shows only what lies beside the puzzle. Each
    // is deleted with its contents when the fixture is destroyed.
    QTemporaryDir dir_;
    QTemporaryDir data_;
    bool hadData_ = false;
    QByteArray oldData_;
};

}  // namespace

// Only a dot in the file name counts, so the one in /home/ana.b is left alone. A name without a
// dot gets the extension appended, and in ".hidden" the whole name is taken as the extension,
// which leaves just ".RES_CW".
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
    // The length is given because the literal contains zero bytes. Six cells make 12 bytes; U+1234
    // appears as 34 12.
    const QByteArray expected("A\0 \0\x16\x04z\0\x34\x12\xFF\0", 12);
    EXPECT_EQ(ReadAll(p.progressPath), expected);
    // The folder holds the saved file alone, so saving left no temporary behind.
    EXPECT_EQ(Entries(), QStringList{"tiny.RES_CW"});
}

TEST_F(Progress, RoundTripKeepsEveryEntryIncludingWrongOnes) {
    TPuzzle saved = Grid(7, 5);
    saved.progressPath = Path("round.RES_CW");
    for (size_t i = 0; i < saved.entries.Cells().size(); ++i) {
        // Each third cell is blank and the others count up from 'b' at index 1, running past 'z'
        // later on. Progress has to keep whatever was entered, valid or not.
        saved.entries.Cells()[i] = char16_t(i % 3 == 0 ? kSpace : u'a' + i);  // lower case is wrong
    }
    // This is the last of the 35 cells. With all bits set it would expose a sign error when the
    // two bytes are joined, or a value treated as an end mark.
    saved.entries[6][4] = u'\xFFFF';
    SaveProgress(saved);

    // Starts blank, so the entries can only match if they came from the file.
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

// A puzzle that was never saved is a normal case, so restoring must not throw.
TEST_F(Progress, MissingFileLeavesEntriesEmpty) {
    TPuzzle p = Grid(2, 2);
    p.progressPath = Path("none.RES_CW");
    RestoreProgress(p);
    EXPECT_EQ(p.entries, Grid(2, 2).entries);
}

TEST_F(Progress, ExtraBytesAreIgnored) {
    TPuzzle p = Grid(1, 2);
    p.progressPath = Path("long.RES_CW");
    // Two cells need 4 bytes. The other 5 belong to no cell and cause no error.
    WriteAll(p.progressPath, QByteArray("B\0C\0DEFGH", 9));
    RestoreProgress(p);
    EXPECT_EQ(p.entries[0][0], u'B');
    EXPECT_EQ(p.entries[0][1], u'C');
}

// A 2x2 grid needs 8 bytes. Five bytes hold two whole records and half of a third; the half is
// dropped, the first two cells are filled and the rest stay blank. The error is raised even though
// these letters are kept, so the caller has both.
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
        // A fresh grid for each case, or letters from the case before could pass for restored
        // ones.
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
    // Restoring must ask for read access only, since opening this file for writing would normally
    // be refused.
    ASSERT_TRUE(QFile::setPermissions(p.progressPath, QFile::ReadOwner | QFile::ReadGroup));
    RestoreProgress(p);
    EXPECT_EQ(p.entries[0][0], u'K');
}

// The three operations treat the folder differently: restoring reports that it cannot open it,
// saving reports a write error, and deleting passes over it silently.
TEST_F(Progress, FolderInPlaceOfTheFileIsReportedAndLeftAlone) {
    TPuzzle p = Grid(1, 1);
    p.progressPath = Path("folder.RES_CW");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.RES_CW"));
    const QString shown = QDir::toNativeSeparators(p.progressPath);
    ExpectError([&] { RestoreProgress(p); }, errorkind::kFileOpen, {shown, "is a folder"});
    // Without the puzzle's path there is no fallback folder to save in.
    ExpectError([&] { SaveProgress(p); }, errorkind::kWrite,
                {shown, "a folder of that name is in the way"});
    // A folder holds no letters that could come back, so there is nothing to delete.
    DeleteProgress(p);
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
    // Deleting again, with nothing left to delete, must not throw.
    DeleteProgress(p);
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(Progress, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    // The largest grid makes 255 * 255 * 2 = 130050 bytes, far more than the limit set below.
    TPuzzle p = Grid(255, 255);
    p.progressPath = Path("big.RES_CW");
    WriteAll(p.progressPath, "old");
    p.entries.Fill(u'N');

    // A file size limit makes the write stop short, as a full disk would.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    // By default SIGXFSZ would end the process. With the signal ignored, the write fails with an
    // error that SaveProgress can report, so this has to come before the limit is set.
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
    // The limit covers each file the process writes, test output included, so it is lifted before
    // the checks, and before the signal gets its old handler back.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(failed);
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(p.progressPath)))
        << message.toStdString();
    // The old content survives whole, so a failed save costs only the newest entries.
    EXPECT_EQ(ReadAll(p.progressPath), "old");
    EXPECT_EQ(Entries(), QStringList{"big.RES_CW"});
}

// The name is the first 8 hexadecimal digits of the SHA-1 of the canonical path, a dash, and the
// puzzle's name with the progress extension. The hash keeps puzzles of the same name apart, and
// the readable part tells a person which puzzle a file belongs to.
TEST_F(Progress, FallbackNameIsAShortHashOfTheCanonicalPathAndTheBaseName) {
    const TPuzzle p = Puzzle("Harbour.qxv");
    // The expected hash also starts from the canonical path, because the temporary folder may
    // itself be reached through a link.
    const QByteArray canonical = QFile::encodeName(QFileInfo(p.puzzlePath).canonicalFilePath());
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(canonical, QCryptographicHash::Sha1).toHex().left(8));
    const QString wanted = FallbackFolder() + "/" + hash + "-Harbour.RES_CW";
    EXPECT_EQ(ProgressFallbackFolder(), FallbackFolder());
    EXPECT_EQ(FallbackProgressPathFor(p.puzzlePath), wanted);

    // The same puzzle reached through a linked folder, a link of another name, or from its own
    // folder, is the same.
    ASSERT_TRUE(QFile::link(dir_.path(), data_.filePath("linked")));
    EXPECT_EQ(FallbackProgressPathFor(data_.filePath("linked/Harbour.qxv")), wanted);
    ASSERT_TRUE(QFile::link(p.puzzlePath, Path("Today.qxv")));
    // The name still says Harbour, so the readable part comes from the link's target too, not only
    // the hash.
    EXPECT_EQ(FallbackProgressPathFor(Path("Today.qxv")), wanted);
    const QString cwd = QDir::currentPath();
    // The working folder belongs to the whole process, so it is set back right after the check.
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    EXPECT_EQ(FallbackProgressPathFor("Harbour.qxv"), wanted);
    ASSERT_TRUE(QDir::setCurrent(cwd));

    // Another puzzle of the same name in another folder gets a file of its own.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("other"));
    WriteAll(Path("other/Harbour.qxv"), "{}");
    const QString other = FallbackProgressPathFor(Path("other/Harbour.qxv"));
    EXPECT_NE(other, wanted);
    EXPECT_TRUE(other.endsWith("-Harbour.RES_CW")) << other.toStdString();
}

// File names are commonly limited to 255 bytes, while both stems take 600. The hash, the dash and
// the extension use 16, which leaves 239 for the stem: 119 two-byte letters give a name of 254
// bytes, 59 four-byte characters one of 252. Hence the lower bound of 250, which shows that no
// more is cut than needed.
TEST_F(Progress, FallbackNameOfAVeryLongNameFitsAndKeepsWholeCharacters) {
    const struct Case {
        const char* name;
        QString stem;
    } cases[] = {
        {"two-byte letters", QString(300, QChar(u'ж'))},
        {"characters beyond 16 bits", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fallback = FallbackProgressPathFor(Path(c.stem + ".qxv"));
        const QByteArray name = NativePath(fallback.mid(fallback.lastIndexOf('/') + 1));
        EXPECT_LE(name.size(), 255);
        EXPECT_GE(name.size(), 250);
        EXPECT_TRUE(name.endsWith(".RES_CW"));
        // Decoding would replace a broken sequence with U+FFFD, so a character cut in two would
        // not come back as the same bytes.
        EXPECT_EQ(QString::fromUtf8(name).toUtf8(), name) << "a character was cut in two";
    }
}

TEST_F(Progress, ABesidePlaceThatIsNoFileSendsProgressToTheFallbackFolder) {
    // A blank record is a space and a zero byte, so replacing the spaces gives four cells holding
    // K.
    const QByteArray kept = Records(Grid(2, 2).entries).replace(' ', 'K');
    const struct Case {
        const char* name;
        std::function<void(const QString& progress)> make;
        // Runs after saving and confirms that whatever stood beside the puzzle was neither
        // replaced nor written through.
        std::function<void(const QString& progress)> check;
        const char* reported;  // what opening the puzzle first says of it, if anything
        char16_t restored;     // the entries opening the puzzle first gives
    } cases[] = {
        {"a symbolic link to a progress file",
         [&](const QString& progress) {
             WriteAll(Path("kept.bin"), kept);
             ASSERT_TRUE(QFile::link("kept.bin", progress));
         },
         [&](const QString& progress) {
             EXPECT_EQ(QFile::symLinkTarget(progress), Path("kept.bin"));
             EXPECT_EQ(ReadAll(Path("kept.bin")), kept);
         },
         nullptr, u'K'},
        {"a dangling symbolic link",
         [&](const QString& progress) { ASSERT_TRUE(QFile::link("gone/target", progress)); },
         [&](const QString& progress) {
             EXPECT_TRUE(QFileInfo(progress).isSymLink());
             EXPECT_FALSE(QFileInfo::exists(Path("gone")));
         },
         nullptr, kSpace},
        {"a folder", [&](const QString& progress) { ASSERT_TRUE(QDir().mkdir(progress)); },
         [&](const QString& progress) { EXPECT_TRUE(Listing(progress).isEmpty()); },
         "is a folder, not a progress file", kSpace},
        {"a named pipe",
         [&](const QString& progress) {
             ASSERT_EQ(mkfifo(NativePath(progress).constData(), 0644), 0);
         },
         [&](const QString& progress) { EXPECT_TRUE(S_ISFIFO(ModeOf(progress))); },
         "is a named pipe, not a progress file", kSpace},
        {"a symbolic link to a device",
         [&](const QString& progress) { ASSERT_TRUE(QFile::link("/dev/null", progress)); },
         [&](const QString& progress) { EXPECT_EQ(QFile::symLinkTarget(progress), "/dev/null"); },
         "is a device, not a progress file", kSpace},
    };
    // Opening a pipe with nobody at the other end would block. The 20 seconds cover the whole
    // loop, not one case.
    const THangGuard guard;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a puzzle with its own number, and so its own fallback copy.
        TPuzzle p = Puzzle(QStringLiteral("puzzle%1.qxv").arg(++n));
        c.make(p.progressPath);
        if (c.reported) {
            ExpectError([&] { RestoreProgress(p); }, errorkind::kFileOpen,
                        {QDir::toNativeSeparators(p.progressPath), c.reported});
        } else {
            // No error is expected here: a link to a regular file is read through, and a dangling
            // one counts as no progress.
            RestoreProgress(p);
        }
        EXPECT_EQ(p.entries[1][1], c.restored);
        p.entries.Fill(u'Ж');
        SaveProgress(p);
        c.check(p.progressPath);
        EXPECT_EQ(ReadAll(FallbackProgressPathFor(p.puzzlePath)), Records(p.entries));

        // Opening again restores from there, the newer copy.
        TPuzzle again = Puzzle(QStringLiteral("puzzle%1.qxv").arg(n));
        // The odd thing beside the puzzle is still there, but it is no longer reported now that a
        // fallback copy exists.
        RestoreProgress(again);
        EXPECT_EQ(again.entries, p.entries);
    }
    // Progress is private to the user, so the folders made on the way are open to the owner only.
    EXPECT_EQ(ModeOf(data_.filePath("plenwick")) & 0777, 0700u);
    EXPECT_EQ(ModeOf(FallbackFolder()) & 0777, 0700u);
    // One file for each puzzle, with no temporaries among them.
    EXPECT_EQ(FallbackEntries().size(), n);
}

// Times are compared to the nanosecond. The pair 500 and 200 within the same second differs by far
// less than a millisecond, so a comparison of coarser times would see a tie and choose the
// fallback copy.
TEST_F(Progress, TheNewerCopyIsRestored) {
    const struct Case {
        const char* name;
        time_t beside, besideNanos, fallback, fallbackNanos;  // 0 seconds: no such copy
        char16_t wanted;
    } cases[] = {
        {"beside newer", 2000, 0, 1000, 0, u'B'},
        {"fallback newer", 1000, 0, 2000, 0, u'F'},
        {"beside newer by a fraction of a second", 1000, 500, 1000, 200, u'B'},
        {"the same time: the fallback copy, written only when the other place failed", 1000, 7,
         1000, 7, u'F'},
        {"beside only", 1000, 0, 0, 0, u'B'},
        {"fallback only", 0, 0, 1000, 0, u'F'},
    };
    // Created by hand, because WriteAll makes no folders.
    ASSERT_TRUE(QDir().mkpath(FallbackFolder()));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPuzzle p = Puzzle(QStringLiteral("puzzle%1.qxv").arg(++n));
        const QString fallback = FallbackProgressPathFor(p.puzzlePath);
        if (c.beside) {
            WriteAll(p.progressPath, QByteArray("B\0", 2).repeated(4));
            // The time is set after writing, since writing sets it to the present.
            SetModified(p.progressPath, c.beside, c.besideNanos);
        }
        if (c.fallback) {
            WriteAll(fallback, QByteArray("F\0", 2).repeated(4));
            SetModified(fallback, c.fallback, c.fallbackNanos);
        }
        RestoreProgress(p);
        EXPECT_EQ(p.entries[1][1], c.wanted);
    }
}

TEST_F(Progress, SavingBesideThePuzzleRemovesTheStaleFallbackCopy) {
    TPuzzle p = Puzzle("Harbour.qxv");
    // The folder occupies the progress file's name and so forces the first save into the fallback
    // folder.
    ASSERT_TRUE(QDir().mkdir(p.progressPath));
    SaveProgress(p);
    ASSERT_EQ(FallbackEntries().size(), 1);
    ASSERT_TRUE(QDir().rmdir(p.progressPath));
    p.entries.Fill(u'Q');
    SaveProgress(p);
    EXPECT_EQ(ReadAll(p.progressPath), Records(p.entries));
    // Left in place, the older letters could come back later, for instance if the copy beside the
    // puzzle were removed.
    EXPECT_TRUE(FallbackEntries().isEmpty());
}

TEST_F(Progress, WhenNeitherPlaceCanBeWrittenTheErrorNamesBoth) {
    TPuzzle p = Puzzle("Harbour.qxv");
    ASSERT_TRUE(QDir().mkdir(p.progressPath));
    WriteAll(Path("data-blocker"), "a file where the data folder should be");
    // With a regular file where the data folder should be, no folder can be created below it, so
    // the fallback fails as well. TearDown restores the variable.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Path("data-blocker")));
    const QStringList before = Entries();
    ExpectError([&] { SaveProgress(p); }, errorkind::kWrite,
                {QDir::toNativeSeparators(p.progressPath), "a folder of that name is in the way",
                 FallbackProgressPathFor(p.puzzlePath), Path("data-blocker"), "not a folder"});
    // Neither failed attempt left a temporary file or changed what stood in the folder.
    EXPECT_EQ(Entries(), before);
}

TEST_F(Progress, DeleteRemovesBothCopies) {
    TPuzzle p = Puzzle("Harbour.qxv");
    ASSERT_TRUE(QDir().mkdir(p.progressPath));
    SaveProgress(p);  // into the fallback folder
    ASSERT_TRUE(QDir().rmdir(p.progressPath));
    // Written by hand, because SaveProgress would remove the fallback copy as soon as it succeeded
    // here, and the test needs both at once.
    WriteAll(p.progressPath, Records(p.entries));
    ASSERT_EQ(FallbackEntries().size(), 1);
    DeleteProgress(p);
    EXPECT_FALSE(QFileInfo::exists(p.progressPath));
    EXPECT_TRUE(FallbackEntries().isEmpty());
}

// The link beside the puzzle is not a file that deleting may remove, yet its letters would be
// restored again. DeleteProgress therefore saves a blank grid in the fallback folder, and as the
// newer copy it wins from then on.
TEST_F(Progress, ACopyBesideThatMustStayIsOutdatedByAnEmptyGrid) {
    TPuzzle p = Puzzle("Harbour.qxv");
    const QByteArray letters = QByteArray("S\0", 2).repeated(4);
    WriteAll(Path("kept.bin"), letters);
    ASSERT_TRUE(QFile::link("kept.bin", p.progressPath));
    RestoreProgress(p);
    ASSERT_EQ(p.entries[0][0], u'S');

    DeleteProgress(p);  // no error: the solved letters cannot come back
    EXPECT_EQ(QFile::symLinkTarget(p.progressPath), Path("kept.bin"));
    EXPECT_EQ(ReadAll(Path("kept.bin")), letters);
    EXPECT_EQ(ReadAll(FallbackProgressPathFor(p.puzzlePath)), Records(Grid(2, 2).entries));
    TPuzzle again = Puzzle("Harbour.qxv");
    RestoreProgress(again);
    EXPECT_EQ(again.entries, Grid(2, 2).entries);
}

// A 2x2 grid needs 8 bytes, so each of these files is too short. Restoring renames such a file to
// the first free name, trying .damaged, then .damaged-2, then .damaged-3, so that neither it nor
// one kept earlier is overwritten.
TEST_F(Progress, DamagedFileIsKeptAsideUnderAFreeNameAndTheNextSaveIsWhole) {
    const struct Case {
        const char* name;
        QByteArray bytes;
        QStringList keptBefore;  // suffixes of damaged files kept earlier
        const char* suffix;      // where this one goes
    } cases[] = {
        {"empty", QByteArray(), {}, ".damaged"},
        {"odd length", QByteArray("B\0C", 3), {}, ".damaged"},
        {"left by a smaller grid", QByteArray("B\0C\0D\0", 6), {".damaged"}, ".damaged-2"},
        {"two kept before", QByteArray("B\0", 2), {".damaged", ".damaged-2"}, ".damaged-3"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPuzzle p = Puzzle(QStringLiteral("puzzle%1.qxv").arg(++n));
        WriteAll(p.progressPath, c.bytes);
        for (const QString& suffix : c.keptBefore)
            WriteAll(p.progressPath + suffix, suffix.toUtf8());
        const QString aside = p.progressPath + c.suffix;
        // The closing quotation mark is part of the text looked for. Without it, .damaged would
        // also be found in a message that names .damaged-2, and the progress path in one that
        // names only the renamed file.
        ExpectError([&] { RestoreProgress(p); }, errorkind::kRead,
                    {"Read beyond end of file", QDir::toNativeSeparators(p.progressPath) + '"',
                     QDir::toNativeSeparators(aside) + '"'});
        EXPECT_EQ(ReadAll(aside), c.bytes);
        for (const QString& suffix : c.keptBefore)
            EXPECT_EQ(ReadAll(p.progressPath + suffix), suffix.toUtf8());
        // The file was moved, not copied, which clears the name for the next save.
        EXPECT_FALSE(QFileInfo::exists(p.progressPath));

        SaveProgress(p);
        EXPECT_EQ(ReadAll(p.progressPath).size(), 8);
        EXPECT_EQ(ReadAll(aside), c.bytes);
    }
}

TEST_F(Progress, DamagedFallbackCopyIsKeptAsideInItsFolder) {
    TPuzzle p = Puzzle("Harbour.qxv");
    const QString fallback = FallbackProgressPathFor(p.puzzlePath);
    ASSERT_TRUE(QDir().mkpath(FallbackFolder()));
    WriteAll(fallback, QByteArray("F\0", 2));
    ExpectError([&] { RestoreProgress(p); }, errorkind::kRead,
                {"Read beyond end of file", fallback + ".damaged"});
    // The one whole record is still restored, just as from a short file beside the puzzle.
    EXPECT_EQ(p.entries[0][0], u'F');
    EXPECT_EQ(ReadAll(fallback + ".damaged"), QByteArray("F\0", 2));
    EXPECT_FALSE(QFileInfo::exists(fallback));
}

TEST_F(Progress, ALoopOfLinksIsReportedAsALoopAndSavingGoesAroundIt) {
    TPuzzle p = Puzzle("Harbour.qxv");
    // The relative target is looked up in the link's own folder, where that name is the link
    // itself.
    ASSERT_TRUE(QFile::link("Harbour.RES_CW", p.progressPath));
    ExpectError([&] { RestoreProgress(p); }, errorkind::kFileOpen,
                {QDir::toNativeSeparators(p.progressPath), "loop"});
    p.entries.Fill(u'L');
    SaveProgress(p);
    // Saving left the link as it was and wrote to the fallback folder, from which the second
    // opening restores without an error.
    EXPECT_EQ(QFileInfo(p.progressPath).symLinkTarget(), p.progressPath);
    TPuzzle again = Puzzle("Harbour.qxv");
    RestoreProgress(again);
    EXPECT_EQ(again.entries, p.entries);
}

TEST_F(Progress, APuzzleWithAByteNameKeepsItsProgressUnderTheSameBytes) {
    const QByteArray folder = QFile::encodeName(dir_.path());
    // The byte E9 followed by a dot is not valid UTF-8, so this name cannot be turned into
    // ordinary text and back without special care.
    const QByteArray puzzle = folder + "/caf\xE9.qxv";
    // Created with the system call so that exactly these bytes become the name.
    const int fd = open(puzzle.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    TPuzzle p = Grid(2, 2);
    p.puzzlePath = PathFromNative(puzzle);
    p.progressPath = ProgressPathFor(p.puzzlePath);
    p.entries.Fill(u'É');
    SaveProgress(p);
    EXPECT_EQ(ReadNative(folder + "/caf\xE9.RES_CW"), Records(p.entries));
    // Sorting goes by byte value, which puts the capital R before the small q.
    EXPECT_EQ(NativeListing(folder), (QList<QByteArray>{"caf\xE9.RES_CW", "caf\xE9.qxv"}));
    TPuzzle again = Grid(2, 2);
    again.puzzlePath = p.puzzlePath;
    again.progressPath = p.progressPath;
    RestoreProgress(again);
    EXPECT_EQ(again.entries, p.entries);

    // In the fallback folder too.
    DeleteProgress(p);
    // DeleteProgress has just freed the name; a folder now takes it, so the next save has to use
    // the fallback folder.
    ASSERT_EQ(mkdir(NativePath(p.progressPath).constData(), 0755), 0);
    SaveProgress(p);
    const QByteArray fallback = NativePath(FallbackProgressPathFor(p.puzzlePath));
    EXPECT_TRUE(fallback.endsWith("-caf\xE9.RES_CW")) << fallback.constData();
    EXPECT_EQ(ReadNative(fallback), Records(p.entries));
}

TEST_F(Progress, APuzzleReadThroughStandardInputKeepsItsProgressOutOfTheSystemsFolders) {
    const QString puzzle = Path("Harbour.qxv");
    // One by two cells, so the saved progress will be 4 bytes long.
    WriteAll(puzzle, R"({mx:1, my:2, pattern:"AB", cs:0, title:"t", DotV:[], DotH:[], words:[]})");
    const int file = open(QFile::encodeName(puzzle).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    // Keeps the real standard input open under another number, to be put back at the end.
    const int savedInput = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(file, STDIN_FILENO), STDIN_FILENO);
    // Descriptor 0 still refers to the open file, so this one is no longer needed.
    close(file);

    // Standard input on a regular file is a regular file to read, but /dev takes no progress.
    for (const QString& path : {QStringLiteral("/dev/stdin"), QStringLiteral("/dev/fd/0")}) {
        SCOPED_TRACE(path.toStdString());
        TPuzzle p;
        p = TPuzzle(ReadPuzzleFile(path));
        p.puzzlePath = path;
        // The names would be /dev/stdin.RES_CW and /dev/fd/0.RES_CW, beside the path as given and
        // not beside the real puzzle.
        p.progressPath = ProgressPathFor(path);
        p.entries.Fill(u'Z');
        SaveProgress(p);
        EXPECT_FALSE(QFileInfo::exists(p.progressPath));
        QFile::remove(p.progressPath);  // never left behind in /dev, should the check fail
        EXPECT_EQ(ReadAll(FallbackProgressPathFor(path)), QByteArray("Z\0Z\0", 4));
        // The fallback copy is the puzzle's own, under its real name.
        EXPECT_EQ(FallbackProgressPathFor(path), FallbackProgressPathFor(puzzle));
    }
    // Later tests in the same process get the original input back.
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
}
