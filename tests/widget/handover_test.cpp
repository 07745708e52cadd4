/*
 * Exercises the hand-over of a file path from a newly started copy of the program to the one
 * already running, over a Unix domain socket. The message parser is tested on its own first, fed
 * byte pieces directly, and then the argument conversion that prepares a path. The fixture tests
 * run a real listener on this thread's Qt event loop, so every wait on it must keep that loop
 * turning, and a blocking sender has to live on another thread. Received paths collect in one list
 * per test.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

#include "platform/singleinstance.h"
#include "storage/files.h"

using namespace plenwick;
using namespace std::chrono_literals;

namespace {

using TStatus = THandOverReader::TStatus;

// Writes the length most significant byte first: 1'000'000 is 0x000F4240, so the bytes after the
// magic are 00 0F 42 40. Nothing is checked here, which lets tests announce lengths with no
// matching path behind them.
QByteArray Header(quint32 length) {
    QByteArray header = kHandOverMagic.toByteArray();
    header.append(char(length >> 24)).append(char(length >> 16));
    header.append(char(length >> 8)).append(char(length));
    return header;
}

// The accepted maximum is one byte below kMaxHandOverPath: a slash plus kMaxHandOverPath - 2
// letters completes, while a header announcing kMaxHandOverPath is already invalid before any path
// byte arrives.
TEST(HandOverReader, TakesOneWellFormedMessageInPiecesOfAnySize) {
    const QByteArray odd("/home/ana/Kri\xe9\xff\x80.qxv");
    const struct {
        const char* what;
        QByteArray bytes;
        TStatus status;
        QByteArray path;
    } cases[] = {
        {"a path", HandOverMessage("/tmp/a.qxv"), TStatus::Complete, "/tmp/a.qxv"},
        {"bytes that are not UTF-8", HandOverMessage(odd), TStatus::Complete, odd},
        {"no path: only come to the front", HandOverMessage({}), TStatus::Complete, {}},
        {"the longest path", HandOverMessage("/" + QByteArray(kMaxHandOverPath - 2, 'a')),
         TStatus::Complete, "/" + QByteArray(kMaxHandOverPath - 2, 'a')},
        {"cut short in the header", HandOverMessage("/a").left(10), TStatus::Incomplete, {}},
        {"cut short in the path", HandOverMessage("/abc").chopped(1), TStatus::Incomplete, {}},
        {"garbage", "GET / HTTP/1.0\r\n\r\n", TStatus::Invalid, {}},
        {"one wrong byte in the header",
         "PLNWKOPX" + Header(2).mid(8) + "/a",
         TStatus::Invalid,
         {}},
        {"a length past the limit", Header(quint32(kMaxHandOverPath)), TStatus::Invalid, {}},
        {"a huge length", Header(0xFFFFFFFF), TStatus::Invalid, {}},
        {"a relative path", HandOverMessage("a.qxv"), TStatus::Invalid, {}},
        {"a NUL inside the path", HandOverMessage(QByteArray("/a\0b", 4)), TStatus::Invalid, {}},
        {"bytes after the message", HandOverMessage("/a") + "x", TStatus::Invalid, {}},
    };
    for (const auto& tc : cases) {
        // Pieces of one byte put a boundary at every position, five straddles the fields, and the
        // full size delivers all in a single call.
        for (const qsizetype piece : {qsizetype(1), qsizetype(5), tc.bytes.size()}) {
            SCOPED_TRACE(std::string(tc.what) + ", pieces of " + std::to_string(piece));
            THandOverReader reader;
            TStatus status = TStatus::Incomplete;
            // Only the status of the last call counts. With one-byte pieces the trailing "x" case
            // must therefore turn from Complete to Invalid, and garbage must stay Invalid while
            // the rest is fed.
            for (qsizetype at = 0; at < tc.bytes.size(); at += piece)
                status = reader.Take(QByteArrayView(tc.bytes).sliced(at).first(
                    std::min(piece, tc.bytes.size() - at)));
            EXPECT_EQ(status, tc.status);
            EXPECT_EQ(reader.Path(), tc.path);
        }
    }
}

TEST(HandOverReader, StaysInvalidOnceInvalid) {
    THandOverReader reader;
    EXPECT_EQ(reader.Take("XX"), TStatus::Invalid);
    // A well-formed message after the bad bytes must not revive the reader, so a caller needs a
    // new reader for each connection.
    EXPECT_EQ(reader.Take(HandOverMessage("/a")), TStatus::Invalid);
    EXPECT_TRUE(reader.Path().isEmpty());
}

TEST(HandOverArgument, RelativePathsBecomeAbsoluteByteForByte) {
    // With a null buffer getcwd allocates the result itself, so it is copied into `here` and then
    // released with free.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    const QByteArray here(cwd);
    std::free(cwd);
    EXPECT_EQ(AbsoluteArgument("a\xff.qxv"), here + "/a\xff.qxv");
    EXPECT_EQ(AbsoluteArgument("/x/\xe9.qxv"), "/x/\xe9.qxv");
    EXPECT_EQ(AbsoluteArgument(""), "");
}

// A listener in a folder of its own, and the means to be its peers.
struct THandOverFixture : public ::testing::Test {
    // Members are destroyed in reverse order, so the listener goes first, while the list its
    // callback writes to and the folder holding its socket still exist.
    QTemporaryDir dir;
    QStringList received;
    std::unique_ptr<THandOverListener> listener;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        listener = std::make_unique<THandOverListener>(
            dir.path(), [this](const QString& path) { received << path; });
        ASSERT_TRUE(listener->IsListening());
    }

    // Hands `path` over from another thread while this one runs the event loop.
    bool HandOver(const QByteArray& path, std::chrono::milliseconds patience = 2000ms) {
        // Stays -1 until the sender finishes, then becomes 0 or 1, so the wait can tell "not done
        // yet" from "not answered".
        std::atomic<int> answered = -1;
        std::thread sender(
            [&] { answered = HandOverToRunningCopy(dir.path(), path, patience) ? 1 : 0; });
        const bool done = QTest::qWaitFor([&] { return answered >= 0; }, 10000);
        // The thread refers to locals of this function, so it must be joined before returning,
        // even when the wait ran out.
        sender.join();
        return done && answered == 1;
    }

    // A raw connection to the listener.
    int Connect() {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroing the address supplies the NUL after the path, since memcpy below copies the path
        // without one.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(HandOverSocketPath(dir.path()));
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The caller closes the descriptor.
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }

    // Whether the listener closed the connection (without answering) within the time.
    static bool ClosedByListener(int fd, int milliseconds) {
        bool closed = false;
        const bool ended = QTest::qWaitFor(
            [&] {
                char byte;
                // Zero means the peer closed, one means it sent a byte, which ends the wait with
                // `closed` false, and a negative result keeps polling.
                const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
                closed = n == 0;
                return n >= 0;
            },
            milliseconds);
        return ended && closed;
    }
};

TEST_F(THandOverFixture, PathArrivesByteForByteAndIsAnswered) {
    const QByteArray path("/home/ana/Kri\xe9\xff\x80 \"x\".qxv");
    EXPECT_TRUE(HandOver(path));
    // The answer may reach the sender before the callback has run, so the list is waited for
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received, QStringList{PathFromNative(path)});
    EXPECT_EQ(NativePath(received[0]), path);
    // An empty path is still reported, as an empty string, so the list grows to two entries.
    EXPECT_TRUE(HandOver({}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
    EXPECT_EQ(received[1], QString());
}

TEST_F(THandOverFixture, SocketIsTheUsersAlone) {
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(HandOverSocketPath(dir.path())).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask drops the file type bits, leaving read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(THandOverFixture, GarbageAndOverLongMessagesAreDroppedWithoutAnAnswer) {
    const QByteArray cases[] = {
        "GET / HTTP/1.0\r\n\r\n",
        Header(1'000'000) + QByteArray(8192, '/'),
        HandOverMessage("relative.qxv"),
    };
    for (const QByteArray& bytes : cases) {
        const int fd = Connect();
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test program.
        ASSERT_EQ(::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL),
                  ssize_t(bytes.size()));
        EXPECT_TRUE(ClosedByListener(fd, 5000)) << bytes.left(20).toStdString();
        ::close(fd);
    }
    // Has to come before the next hand-over, which adds a path of its own.
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(HandOver("/after.qxv")) << "the listener still serves";
}

TEST_F(THandOverFixture, SilentOrSlowPeersBlockNobodyAndAreDroppedInTime) {
    const int silent = Connect();
    // A peer that stops halfway through its message.
    const int halfway = Connect();
    const QByteArray message = HandOverMessage("/slow.qxv");
    // Six bytes are fewer than the nine of the path alone, so this message can't be complete.
    ASSERT_EQ(::send(halfway, message.constData(), 6, MSG_NOSIGNAL), 6);
    // Meanwhile another launch is served at once.
    EXPECT_TRUE(HandOver("/quick.qxv", 1000ms));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received, QStringList{"/quick.qxv"});
    const int patience = int(THandOverListener::kPeerPatience.count());
    // Both peers have been idle side by side, so their waiting times overlap rather than add up;
    // the factor of three leaves room for a slow machine.
    EXPECT_TRUE(ClosedByListener(silent, 3 * patience));
    EXPECT_TRUE(ClosedByListener(halfway, 3 * patience));
    ::close(silent);
    ::close(halfway);
    // Dropping the unfinished message must not report a partial path.
    EXPECT_EQ(received.size(), 1);
}

TEST_F(THandOverFixture, MessageSentInSlowPiecesArrivesWhole) {
    const int fd = Connect();
    const QByteArray message = HandOverMessage("/in/pieces.qxv");
    for (const char byte : message) {
        ASSERT_EQ(::send(fd, &byte, 1, MSG_NOSIGNAL), 1);
        // qWait runs the event loop, giving the listener a chance to read between bytes instead of
        // finding them all queued at the end.
        QTest::qWait(5);
    }
    char answer = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::recv(fd, &answer, 1, MSG_DONTWAIT) == 1; }, 5000));
    EXPECT_EQ(answer, kHandOverAnswer);
    ::close(fd);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received, QStringList{"/in/pieces.qxv"});
}

// No event loop is needed, as nothing listens in the fresh folder and the call has to return by
// itself. Only the failure is checked, not how long it took.
TEST(HandOverWithoutListener, GivesUpAfterItsPatience) {
    QTemporaryDir dir;
    EXPECT_FALSE(HandOverToRunningCopy(dir.path(), "/a.qxv", 300ms));
}

}  // namespace
