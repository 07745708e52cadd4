#include "storage/savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <climits>

#include "storage/files.h"

namespace plenwick {

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    if (slash == 0) return QByteArrayLiteral("/");
    return path.left(slash);
}

// The path the chain of links at the end of `path` leads to, which may not exist yet.
bool FollowLinks(QByteArray* path, int* error) {
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (lstat(path->constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        if (hops == kMaxLinks) {
            *error = ELOOP;
            return false;
        }
        QByteArray target(qsizetype(PATH_MAX), '\0');
        const ssize_t n = readlink(path->constData(), target.data(), size_t(target.size()));
        if (n < 0) {
            *error = errno;
            return false;
        }
        target.truncate(qsizetype(n));
        if (target.startsWith('/')) {
            *path = target;
        } else {
            const qsizetype slash = path->lastIndexOf('/');
            *path = slash < 0 ? target : path->left(slash + 1) + target;
        }
    }
}

// The temporary file's name starts with the file's own, so that anything a killed save leaves
// behind is plainly the file's; it is cut short where the name would grow too long.
QByteArray TemporaryName(const QByteArray& target) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int kSuffix = 7;  // a dot and six letters
    const qsizetype nameStart = target.lastIndexOf('/') + 1;
    QByteArray name =
        target.left(nameStart) + target.mid(nameStart).left(qsizetype(NAME_MAX) - kSuffix) + '.';
    for (int i = 0; i < kSuffix - 1; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return name;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += qsizetype(n);
    }
    return true;
}

}  // namespace

QString ReplaceFileWhole(const QString& path, const QByteArray& bytes, TLinkAtPath atLink) {
    QByteArray target = NativePath(path);
    struct stat info {};
    bool exists = lstat(target.constData(), &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
        if (atLink == TLinkAtPath::Refuse)
            return QStringLiteral("a symbolic link of that name is in the way");
        int error = 0;
        if (!FollowLinks(&target, &error)) return SystemReason(error);
        exists = lstat(target.constData(), &info) == 0;
    }
    if (exists) {
        if (S_ISDIR(info.st_mode)) return QStringLiteral("a folder of that name is in the way");
        if (!S_ISREG(info.st_mode))
            return QStringLiteral("%1 of that name is in the way").arg(KindOfFile(info.st_mode));
        // The folder alone would let a protected file be replaced; the player's protection wins.
        if (faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0 &&
            (errno == EACCES || errno == EPERM))
            return QStringLiteral("the existing file is not writable");
    }

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName(target);
        fd = open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                  exists ? 0600 : 0644);
        if (fd < 0 && errno != EEXIST) return SystemReason(errno);
    }
    if (fd < 0) return SystemReason(EEXIST);
    auto abandon = [&](int error) {
        if (fd >= 0) close(fd);
        unlink(temporary.constData());
        return SystemReason(error);
    };
    if (exists && fchmod(fd, info.st_mode & 0777) != 0) {
        // The new file stays private to its owner, which loses nothing.
    }
    if (!WriteAll(fd, bytes) || fsync(fd) != 0) return abandon(errno);
    const int closed = close(fd);
    fd = -1;
    if (closed != 0) return abandon(errno);
    if (rename(temporary.constData(), target.constData()) != 0) return abandon(errno);

    // The rename itself reaches the disk only with the folder; when the folder cannot be synced
    // the new file is in place all the same, so that is no failure.
    const int folder = open(FolderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return {};
}

}  // namespace plenwick
