#include "platform/singleinstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "storage/files.h"

namespace plenwick {

namespace {

constexpr qsizetype kHeaderSize = kHandOverMagic.size() + 4;

// The socket address of `path`, or nothing when the path is too long for one.
bool SocketAddress(const QByteArray& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

using TClock = std::chrono::steady_clock;

int MillisecondsLeft(TClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, TClock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// One attempt: connect, send, wait for the answer.
bool SendOnce(const sockaddr_un& address, const QByteArray& message, TClock::time_point deadline,
              bool* tryAgain) {
    *tryAgain = false;
    const TFileHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) return false;
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // No socket yet, or a stale one: the running copy may not be listening yet. A full
        // backlog clears as it reads.
        *tryAgain = errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN;
        if (errno != EINPROGRESS) return false;
        if (!WaitFor(socket.fd(), POLLOUT, deadline)) return false;
    }
    for (qsizetype sent = 0; sent < message.size();) {
        const ssize_t n = ::send(socket.fd(), message.constData() + sent,
                                 size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!WaitFor(socket.fd(), POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    for (;;) {
        if (!WaitFor(socket.fd(), POLLIN, deadline)) return false;
        char answer = 0;
        const ssize_t n = ::recv(socket.fd(), &answer, 1, 0);
        if (n == 1) return answer == kHandOverAnswer;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return false;
    }
}

}  // namespace

QString DefaultLockFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}

bool AcquireSingleInstance(const QString& lockFolder) {
    QDir().mkpath(lockFolder);
    const QByteArray path =
        QFile::encodeName(lockFolder + QStringLiteral("/Quarnel Plenwick.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without a lock file we cannot tell; running beats refusing to start.
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The descriptor is deliberately never closed: the lock lives as long as the process.
    return true;
}

// --- the message -------------------------------------------------------------------------------

QString HandOverSocketPath(const QString& folder) {
    return folder + QStringLiteral("/Quarnel Plenwick.socket");
}

QByteArray HandOverMessage(const QByteArray& path) {
    QByteArray message = kHandOverMagic.toByteArray();
    char length[4];
    qToBigEndian(quint32(path.size()), length);
    message.append(length, 4);
    message.append(path);
    return message;
}

THandOverReader::TStatus THandOverReader::Fail() {
    header_.clear();
    path_.clear();
    return status_ = TStatus::Invalid;
}

THandOverReader::TStatus THandOverReader::Take(QByteArrayView bytes) {
    if (bytes.isEmpty() || status_ == TStatus::Invalid) return status_;
    if (status_ == TStatus::Complete) return Fail();  // nothing may follow the message
    if (length_ < 0) {
        const qsizetype wanted = std::min(kHeaderSize - header_.size(), bytes.size());
        header_.append(bytes.first(wanted));
        bytes = bytes.sliced(wanted);
        // A wrong beginning is known at its first wrong byte.
        const qsizetype magicPart = std::min(header_.size(), kHandOverMagic.size());
        if (QByteArrayView(header_).first(magicPart) != kHandOverMagic.first(magicPart))
            return Fail();
        if (header_.size() < kHeaderSize) return status_;
        const quint32 length = qFromBigEndian<quint32>(header_.constData() + kHandOverMagic.size());
        if (length >= quint32(kMaxHandOverPath)) return Fail();
        length_ = qsizetype(length);
        path_.reserve(length_);
    }
    if (bytes.size() > length_ - path_.size()) return Fail();
    path_.append(bytes);
    if (path_.size() < length_) return status_;
    if (!path_.isEmpty() && (path_[0] != '/' || path_.contains('\0'))) return Fail();
    return status_ = TStatus::Complete;
}

// --- the later launch --------------------------------------------------------------------------

QByteArray AbsoluteArgument(const QByteArray& argument) {
    if (argument.isEmpty()) return {};
    QByteArray path = argument;
    if (!path.startsWith('/')) {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return path;  // the running copy says it can't find it
        path = QByteArray(cwd) + '/' + path;
        std::free(cwd);
    }
    const qsizetype slash = path.lastIndexOf('/');
    if (IsSystemFolder(PathFromNative(slash > 0 ? path.left(slash) : QByteArray("/")))) {
        if (char* real = ::realpath(path.constData(), nullptr)) {
            path = QByteArray(real);
            std::free(real);
        }
    }
    return path;
}

bool HandOverToRunningCopy(const QString& folder, const QByteArray& path,
                           std::chrono::milliseconds patience) {
    const TClock::time_point deadline = TClock::now() + patience;
    sockaddr_un address;
    if (!SocketAddress(QFile::encodeName(HandOverSocketPath(folder)), &address)) return false;
    const QByteArray message = HandOverMessage(path);
    for (;;) {
        bool tryAgain = false;
        if (SendOnce(address, message, deadline, &tryAgain)) return true;
        if (!tryAgain || MillisecondsLeft(deadline) == 0) return false;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min(50, MillisecondsLeft(deadline))));
    }
}

// --- the running copy --------------------------------------------------------------------------

class THandOverListener::TPeer {
  public:
    TPeer(int fd, THandOverListener& listener) : fd_(fd) {
        notifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, &listener);
        QObject::connect(notifier_, &QSocketNotifier::activated, &listener,
                         [this, &listener] { Read(listener); });
        // A peer that connects and then sends nothing, or dribbles, is not waited for.
        deadline_ = new QTimer(&listener);
        deadline_->setSingleShot(true);
        QObject::connect(deadline_, &QTimer::timeout, &listener,
                         [fd, &listener] { listener.Drop(fd); });
        deadline_->start(kPeerPatience);
    }

    ~TPeer() {
        // Deleted later: this may run inside the notifier's own signal.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        deadline_->stop();
        deadline_->deleteLater();
        ::close(fd_);
    }

    TPeer(const TPeer&) = delete;
    TPeer& operator=(const TPeer&) = delete;

  private:
    void Read(THandOverListener& listener) {
        char buffer[1024];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            // The end before a whole message, an error or garbage: nothing to do for this peer.
            if (n <= 0) return listener.Drop(fd_);
            const THandOverReader::TStatus status =
                reader_.Take(QByteArrayView(buffer, qsizetype(n)));
            if (status == THandOverReader::TStatus::Invalid) return listener.Drop(fd_);
            if (status == THandOverReader::TStatus::Complete) {
                // The answer is one byte into an empty socket buffer; it can't block.
                ::send(fd_, &kHandOverAnswer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                return listener.Finish(fd_, reader_.Path());
            }
        }
    }

    int fd_;
    QSocketNotifier* notifier_;
    QTimer* deadline_;
    THandOverReader reader_;
};

THandOverListener::THandOverListener(const QString& folder, TReceived received)
    : received_(std::move(received)), socketPath_(QFile::encodeName(HandOverSocketPath(folder))) {
    sockaddr_un address;
    if (!SocketAddress(socketPath_, &address)) return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // Whoever holds the lock owns the name; a socket left there belongs to a copy that ended.
    ::unlink(socketPath_.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(socketPath_.constData(), 0600) != 0 || ::listen(fd, kMaxPeers) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    auto* notifier = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { Accept(); });
    notifier_ = notifier;
}

THandOverListener::~THandOverListener() {
    peers_.clear();
    if (fd_ < 0) return;
    delete notifier_;
    ::close(fd_);
    ::unlink(socketPath_.constData());
}

void THandOverListener::Accept() {
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // EAGAIN: none left; anything else: try again on the next wake-up
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        const bool sameUser = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
                              size == sizeof peer && peer.uid == ::geteuid();
        if (!sameUser || int(peers_.size()) >= kMaxPeers) {
            ::close(fd);
            continue;
        }
        peers_[fd] = std::make_unique<TPeer>(fd, *this);
    }
}

void THandOverListener::Drop(int fd) {
    peers_.erase(fd);
}

void THandOverListener::Finish(int fd, const QByteArray& path) {
    const QString shown = PathFromNative(path);
    peers_.erase(fd);
    // From the event loop, not from inside the socket's signal: opening a puzzle may show boxes.
    QTimer::singleShot(0, this, [this, shown] { received_(shown); });
}

}  // namespace plenwick
