/*
 * Checks path conversion, opening, replacing and folder making against a real file system, mostly
 * in a temporary folder of each test's own. The tests set the scene with plain POSIX calls on byte
 * paths, then hand the code under test a QString made by PathFromNative, so names that are not
 * valid UTF-8 can be tried too. Most failures come back as a reason string that is empty on
 * success, while OpenRegularFile throws TError. The umask and the alarm belong to the whole
 * process, so a test that changes one puts it back.
 */
#include "storage/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <string_view>

#include "core/error.h"
#include "native_files.h"
#include "storage/savefile.h"

using namespace plenwick;

namespace {

// Lone surrogates kept as they are, which QString's conversions would not promise.
QString U(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

// Joins bytes, not QStrings, so a name may hold bytes that are not valid UTF-8.
QByteArray Native(const QTemporaryDir& dir, const QByteArray& name) {
    return QFile::encodeName(dir.path()) + '/' + name;
}

// The assertions need a void function and leave only this helper; the calling test carries on
// after a failure.
void WriteBytes(const QByteArray& path, const QByteArray& bytes) {
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    close(fd);
}

// Hidden and System are there so that a leftover dot file, a pipe or a broken link shows up too.
// The entries come sorted by name, which lets callers compare with a fixed list.
QStringList Listing(const QTemporaryDir& dir) {
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Uses lstat, so a link gives its own mode, not its target's. A missing file gives 0, which no
// caller here expects of a file.
mode_t ModeOf(const QByteArray& path) {
    struct stat info {};
    return lstat(path.constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A read that would wait for a writer ends the test process instead of hanging it.
class THangGuard {
  public:
    // SIGALRM ends the process by default. A process has a single alarm, so two guards alive at
    // once would disturb each other.
    THangGuard() { alarm(20); }
    ~THangGuard() { alarm(0); }
};

}  // namespace

// A byte that is no part of valid UTF-8 travels in the QString as the lone low surrogate 0xDC00
// plus the byte: E9 becomes DCE9, and NativePath turns it back into E9. Bytes below 80 are ASCII
// and need no escape, so escapes run from DC80 to DCFF. ShownPath puts U+FFFD in place of each
// escape, so what it returns can't be used to find the file again.
TEST(BytePath, EveryByteSurvivesTheRoundTripAndShowsReadably) {
    const struct Case {
        const char* name;
        QByteArray bytes;
        QString path;   // what PathFromNative makes of the bytes
        QString shown;  // what messages show
    } cases[] = {
        {"ASCII", "/home/ana/Starter.qxv", U(u"/home/ana/Starter.qxv"),
         U(u"/home/ana/Starter.qxv")},
        {"UTF-8 Cyrillic", "/home/\xD0\xB0\xD0\xBD\xD0\xB0/\xD0\x96.qxv", U(u"/home/ана/Ж.qxv"),
         U(u"/home/ана/Ж.qxv")},
        {"a character beyond 16 bits", "\xF0\x9F\x98\x80.qxv", U(u"\U0001F600.qxv"),
         U(u"\U0001F600.qxv")},
        {"a Latin-1 byte", "caf\xE9.qxv", U(u"caf\xDCE9.qxv"), U(u"caf\uFFFD.qxv")},
        {"a multibyte sequence cut short at the end", "\xD0", U(u"\xDCD0"), U(u"\uFFFD")},
        {"a multibyte sequence cut short by a letter", "\xE2\x82x", U(u"\xDCE2\xDC82x"),
         U(u"\uFFFD\uFFFDx")},
        {"bytes 0x80 and 0xFF", "\x80/\xFF", U(u"\xDC80/\xDCFF"), U(u"\uFFFD/\uFFFD")},
        {"an overlong slash", "\xC0\xAF", U(u"\xDCC0\xDCAF"), U(u"\uFFFD\uFFFD")},
        {"a surrogate written in UTF-8, which looks like an escape", "\xED\xB2\x80",
         U(u"\xDCED\xDCB2\xDC80"), U(u"\uFFFD\uFFFD\uFFFD")},
        {"a valid replacement character", "\xEF\xBF\xBD", U(u"\uFFFD"), U(u"\uFFFD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathFromNative(c.bytes), c.path);
        EXPECT_EQ(NativePath(c.path), c.bytes);
        EXPECT_EQ(ShownPath(c.path), c.shown);
    }
    // Every single byte, and every pair of bytes, comes back as it was.
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const QByteArray bytes{char(first), char(second)};
            ASSERT_EQ(NativePath(PathFromNative(bytes)), bytes) << first << " " << second;
        }
    }
}

// D800 is a high surrogate, and DC41 would stand for byte 41, which is ASCII and is not escaped.
// Neither can come from PathFromNative, so the way back to bytes is lossy for them: each becomes
// EF BF BD, the UTF-8 form of U+FFFD.
TEST(BytePath, LoneSurrogatesThatNoByteGivesBecomeTheReplacementCharacter) {
    EXPECT_EQ(NativePath(U(u"a\xD800z")), "a\xEF\xBF\xBDz");
    EXPECT_EQ(NativePath(U(u"a\xDC41z")), "a\xEF\xBF\xBDz");
    EXPECT_EQ(ShownPath(U(u"a\xD800z")), U(u"a\uFFFDz"));
}

TEST(RegularFile, AnythingElseIsRefusedAtOnceNamingWhatItIs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = Native(dir, "pipe.qxv");
    ASSERT_EQ(mkfifo(fifo.constData(), 0644), 0);
    ASSERT_EQ(mkdir(Native(dir, "folder.qxv").constData(), 0755), 0);
    ASSERT_EQ(symlink("loop-b.qxv", Native(dir, "loop-a.qxv").constData()), 0);
    ASSERT_EQ(symlink("loop-a.qxv", Native(dir, "loop-b.qxv").constData()), 0);
    // The link is reported as what it leads to, a named pipe.
    ASSERT_EQ(symlink("pipe.qxv", Native(dir, "to-pipe.qxv").constData()), 0);
    const struct Case {
        QString path;
        const char* part;
    } cases[] = {
        {PathFromNative(fifo), "is a named pipe, not a puzzle file"},
        {PathFromNative(Native(dir, "to-pipe.qxv")), "is a named pipe, not a puzzle file"},
        {PathFromNative(Native(dir, "folder.qxv")), "is a folder, not a puzzle file"},
        {QStringLiteral("/dev/null"), "is a device, not a puzzle file"},
        {PathFromNative(Native(dir, "loop-a.qxv")), "loop"},
        {PathFromNative(Native(dir, "missing.qxv")), "No such file"},
    };
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. The guard turns such a wait into a failure after 20 seconds.
    const THangGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            OpenRegularFile(c.path, QStringLiteral("puzzle file"));
            ADD_FAILURE() << "opened";
        } catch (const TError& e) {
            EXPECT_EQ(e.kind(), errorkind::kFileOpen);
            EXPECT_TRUE(e.message().contains(c.path)) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.part))) << e.what();
        }
    }
    // Existence is a matter of the name itself: a pipe counts, and so does a link that leads
    // nowhere but round in a circle. A name below a missing one does not.
    EXPECT_TRUE(PathExists(PathFromNative(fifo)));
    EXPECT_TRUE(PathExists(PathFromNative(Native(dir, "loop-a.qxv"))));
    EXPECT_FALSE(PathExists(PathFromNative(Native(dir, "missing.qxv"))));
    EXPECT_FALSE(PathExists(PathFromNative(Native(dir, "missing.qxv/below"))));

    // A regular file reached through a link is fine.
    WriteBytes(Native(dir, "real.qxv"), "{}");
    ASSERT_EQ(symlink("real.qxv", Native(dir, "link.qxv").constData()), 0);
    const TFileHandle file =
        OpenRegularFile(PathFromNative(Native(dir, "link.qxv")), "puzzle file");
    QByteArray bytes;
    ASSERT_TRUE(ReadUpTo(file.fd(), 100, &bytes));
    EXPECT_EQ(bytes, "{}");
}

// A new file gets 0644 less the umask: 077 leaves 0600, while 002 still gives 0644 and not 0664. A
// replaced file keeps its old mode whatever the umask, so 0640 survives 077.
TEST(ReplaceFile, NewFilesGetTheUsualModeAndReplacedOnesKeepTheirs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct Case {
        const char* name;
        mode_t umask;
        int oldMode;  // -1: no file before
        mode_t wanted;
    } cases[] = {
        {"new file, umask 022", 022, -1, 0644},
        {"new file, umask 077", 077, -1, 0600},
        {"new file, umask 002", 002, -1, 0644},
        {"private file stays private", 022, 0600, 0600},
        {"group-readable file stays so under umask 077", 077, 0640, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = Native(dir, QByteArray(c.name).replace(' ', '_'));
        if (c.oldMode >= 0) {
            WriteBytes(path, "old");
            // The mode given to open is cut down by the umask; chmod sets exactly the one the case
            // asks for.
            ASSERT_EQ(chmod(path.constData(), mode_t(c.oldMode)), 0);
        }
        // The umask is put back before any check, so a failing one can't leave it changed for
        // later tests.
        const mode_t before = umask(c.umask);
        const QString reason = ReplaceFileWhole(PathFromNative(path), "new");
        umask(before);
        EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        EXPECT_EQ(ReadNative(path), "new");
        EXPECT_EQ(ModeOf(path), c.wanted);
    }
}

TEST(ReplaceFile, LinksAreFollowedOrRefusedAsAsked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray target = Native(dir, "target.conf");
    const QByteArray link = Native(dir, "link.conf");
    WriteBytes(target, "old");
    // A relative target is resolved from the link's own folder, not from the working directory.
    ASSERT_EQ(symlink("target.conf", link.constData()), 0);

    EXPECT_EQ(ReplaceFileWhole(PathFromNative(link), "refused", TLinkAtPath::Refuse),
              "a symbolic link of that name is in the way");
    // A refusal must leave the target's content untouched.
    EXPECT_EQ(ReadNative(target), "old");

    // Settings kept in a folder of their own through a link stay there, as an editor keeps them.
    EXPECT_TRUE(ReplaceFileWhole(PathFromNative(link), "followed").isEmpty());
    // Three things have to hold after following the link: the target has the new content, the link
    // is still a link to it, and no helper file stays beside them. symLinkTarget gives an absolute
    // path, so it is compared with the full one.
    EXPECT_EQ(ReadNative(target), "followed");
    EXPECT_EQ(QFile::symLinkTarget(QFile::decodeName(link)), QFile::decodeName(target));
    EXPECT_EQ(Listing(dir), (QStringList{"link.conf", "target.conf"}));
}

TEST(ReplaceFile, WhatIsNotAFileIsLeftAloneAndNothingIsLeftBeside) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(mkdir(Native(dir, "folder").constData(), 0755), 0);
    ASSERT_EQ(mkfifo(Native(dir, "pipe").constData(), 0644), 0);
    // Guards against an attempt to open the pipe that would wait for its other end.
    const THangGuard guard;
    EXPECT_EQ(ReplaceFileWhole(PathFromNative(Native(dir, "folder")), "x"),
              "a folder of that name is in the way");
    EXPECT_EQ(ReplaceFileWhole(PathFromNative(Native(dir, "pipe")), "x"),
              "a named pipe of that name is in the way");
    EXPECT_EQ(ReplaceFileWhole(PathFromNative(Native(dir, "gone/file")), "x"),
              "No such file or directory");
    // Each attempt above failed, and the folder must look as it did before them.
    EXPECT_EQ(Listing(dir), (QStringList{"folder", "pipe"}));
}

TEST(ReplaceFile, AByteNameIsWrittenUnderExactlyItsBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = Native(dir, "caf\xE9\xFF.conf");
    EXPECT_TRUE(ReplaceFileWhole(PathFromNative(path), "bytes").isEmpty());
    EXPECT_EQ(ReadNative(path), "bytes");
    // Compares raw directory entries, because Listing would pass the name through a QString and
    // could hide a changed byte.
    EXPECT_EQ(NativeListing(QFile::encodeName(dir.path())), QList<QByteArray>{"caf\xE9\xFF.conf"});
}

TEST(MakeFolders, MakesEveryMissingPartWithTheModeAndNamesWhatStandsInTheWay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray deep = Native(dir, "a/b/c");
    const mode_t before = umask(022);
    EXPECT_TRUE(MakeFolders(PathFromNative(deep), 0700).isEmpty());
    // The second call finds the folders already there, which counts as success.
    EXPECT_TRUE(MakeFolders(PathFromNative(deep), 0700).isEmpty());
    umask(before);
    // The umask 022 takes nothing from 0700, so the full mode is expected, on the parts made along
    // the way as well as on the last one.
    EXPECT_EQ(ModeOf(Native(dir, "a")), 0700u);
    EXPECT_EQ(ModeOf(deep), 0700u);

    WriteBytes(Native(dir, "file"), "x");
    // The reason has to give the path of the part that blocks the way and say what it is.
    const QString reason = MakeFolders(PathFromNative(Native(dir, "file/sub")), 0700);
    EXPECT_TRUE(reason.contains(QFile::decodeName(Native(dir, "file")))) << reason.toStdString();
    EXPECT_TRUE(reason.contains("a file, not a folder")) << reason.toStdString();
}

TEST(SystemFolder, OnlyTheSystemsOwnFoldersOnceLinksAreFollowed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString toProc = dir.filePath(QStringLiteral("to-proc"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self"), toProc));
    // /proc/self leads to the folder of the process that resolves it, here the test itself, so the
    // expected path needs its own process id.
    const QString ownProcess = QStringLiteral("/proc/%1").arg(getpid());
    // The answer is the path after links are followed and a trailing slash is dropped: /dev/fd
    // leads into /proc, and a link in the temporary folder counts as the system's because of where
    // it ends.
    const struct {
        QString folder;
        QString canonical;  // empty: not the system's
    } cases[] = {
        {QStringLiteral("/dev"), QStringLiteral("/dev")},
        {QStringLiteral("/dev/"), QStringLiteral("/dev")},
        {QStringLiteral("/proc"), QStringLiteral("/proc")},
        {QStringLiteral("/proc/self/fd"), ownProcess + QStringLiteral("/fd")},
        {QStringLiteral("/dev/fd"), ownProcess + QStringLiteral("/fd")},
        {QStringLiteral("/sys/kernel"), QStringLiteral("/sys/kernel")},
        {toProc, ownProcess},
        // Anyone may keep files in /dev/shm.
        {QStringLiteral("/dev/shm"), QString()},
        {dir.path(), QString()},
        {QStringLiteral("/"), QString()},
        {dir.filePath(QStringLiteral("missing")), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // A system folder this machine lacks is passed over, but a missing folder expected to give
        // an empty answer is still checked.
        if (!QFileInfo::exists(c.folder) && !c.canonical.isEmpty()) continue;
        EXPECT_EQ(CanonicalSystemFolder(c.folder).toStdString(), c.canonical.toStdString());
        EXPECT_EQ(IsSystemFolder(c.folder), !c.canonical.isEmpty());
    }
}
