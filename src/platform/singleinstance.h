#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace plenwick {

// Takes the per-user lock that lets one copy of the program run. Returns false when another
// copy holds it. The lock is held until the process ends (also after a crash or kill -9,
// since the kernel drops it with the process).
bool AcquireSingleInstance(const QString& lockFolder);

// The folder the lock lives in: the per-user runtime folder.
QString DefaultLockFolder();

// --- handing a puzzle over to the copy that runs ----------------------------------------------
//
// A later launch passes its puzzle to the running copy through a local socket beside the lock.
// One message a connection: the 8 bytes "PLNWKOPN", the length of the path in 4 bytes (most
// significant first), then the path's bytes as the system has them, so a name that is not UTF-8
// arrives as it is. An empty path only asks the running copy to come to the front. The running
// copy answers a whole message with one byte, kHandOverAnswer, and then closes the connection.

inline constexpr QByteArrayView kHandOverMagic = "PLNWKOPN";
inline constexpr char kHandOverAnswer = '+';
// Linux's PATH_MAX, the trailing NUL included; no longer path can be opened.
inline constexpr qsizetype kMaxHandOverPath = 4096;

// The socket's path in `folder`.
QString HandOverSocketPath(const QString& folder);

// The message that hands `path` (absolute, raw bytes; empty to only raise the window) over.
QByteArray HandOverMessage(const QByteArray& path);

// Reads one message from bytes that come in pieces of any size. What a peer sends is not
// trusted: a wrong beginning, a length over kMaxHandOverPath, a relative path, a NUL inside the
// path or bytes after the message make it Invalid, and then it stays Invalid. The buffer never
// holds more than one message.
class THandOverReader {
  public:
    enum class TStatus { Incomplete, Complete, Invalid };

    TStatus Take(QByteArrayView bytes);
    TStatus Status() const { return status_; }
    // The path of a Complete message; empty for any other.
    QByteArray Path() const { return status_ == TStatus::Complete ? path_ : QByteArray(); }

  private:
    TStatus Fail();

    TStatus status_ = TStatus::Incomplete;
    QByteArray header_;
    qsizetype length_ = -1;  // known once the header is in
    QByteArray path_;
};

// `argument` as an absolute path, from the bytes a launch was given. A path into /dev or /proc,
// such as /dev/stdin, names something of this process, so it is resolved to what it leads to.
QByteArray AbsoluteArgument(const QByteArray& argument);

// Sends `path` to the copy listening in `folder` and waits for its answer, trying to connect
// again while that copy may still be starting. True when it answered within `patience`.
bool HandOverToRunningCopy(const QString& folder, const QByteArray& path,
                           std::chrono::milliseconds patience = std::chrono::milliseconds(1000));

// Listens in `folder` for later launches and calls `received` from the event loop with each
// handed-over path (read by PathFromNative, so no byte is lost; empty for "only come to the
// front"). Only processes of the same user are heard: the socket is the user's alone (mode
// 0600, normally in the 0700 runtime folder) and each peer's credentials are checked. Peers
// are read without ever blocking; one that sends nothing whole within kPeerPatience, sends
// garbage or is one too many is dropped.
class THandOverListener : public QObject {
  public:
    using TReceived = std::function<void(const QString& path)>;

    THandOverListener(const QString& folder, TReceived received);
    ~THandOverListener() override;
    THandOverListener(const THandOverListener&) = delete;
    THandOverListener& operator=(const THandOverListener&) = delete;

    // False when the socket could not be made; the program then runs as before, alone.
    bool IsListening() const { return fd_ >= 0; }

    static constexpr std::chrono::milliseconds kPeerPatience{2000};
    static constexpr int kMaxPeers = 8;

  private:
    class TPeer;

    void Accept();
    void Drop(int fd);
    void Finish(int fd, const QByteArray& path);

    TReceived received_;
    QByteArray socketPath_;
    int fd_ = -1;
    QObject* notifier_ = nullptr;
    std::map<int, std::unique_ptr<TPeer>> peers_;
};

}  // namespace plenwick
