#pragma once

// Paths as the system has them, and opening a file for reading only when it is a plain file.
//
// A Linux file name is a string of bytes that need not be UTF-8. PathFromNative keeps every
// byte of such a name: each byte outside a valid UTF-8 sequence becomes a lone surrogate
// U+DC80 + byte, and NativePath turns it back into that byte. Qt's own file classes would turn
// those surrogates into '?', so the core reaches puzzle and progress files through POSIX calls
// on NativePath(path).

#include <sys/types.h>

#include <QByteArray>
#include <QString>

namespace plenwick {

QString PathFromNative(const QByteArray& bytes);
QByteArray NativePath(const QString& path);

// The path for a message: a byte kept as a lone surrogate is shown as U+FFFD.
QString ShownPath(const QString& path);

// The system's wording of an errno value, e.g. "No space left on device".
QString SystemReason(int error);

// "a folder", "a named pipe", ...: what a non-regular file is, from its st_mode.
QString KindOfFile(mode_t mode);

// Whether something is at `path` for opening to find or to report on: false only for a path
// that leads nowhere (a missing file, or a link to one). A loop of symbolic links is there, so
// that opening it reports the loop rather than a missing file.
bool PathExists(const QString& path);

// The canonical path of `folder` when, once its links are followed, it is one of the system's
// own: /dev, or /proc or /sys or a folder below them. A puzzle read through /dev/stdin or
// /proc/self/fd/N lies there, but no player keeps files there. Empty for any other folder, and
// for one that cannot be resolved.
QString CanonicalSystemFolder(const QString& folder);
inline bool IsSystemFolder(const QString& folder) {
    return !CanonicalSystemFolder(folder).isEmpty();
}

// A file descriptor, closed with the object.
class TFileHandle {
  public:
    explicit TFileHandle(int fd = -1) : fd_(fd) {}
    ~TFileHandle();
    TFileHandle(TFileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    int fd() const { return fd_; }

  private:
    int fd_;
};

// Opens `path` for reading. Anything but a regular file (after following links) is refused at
// once, without waiting for a writer at a named pipe: a TError of kind "File open error" names
// the file and what it is, e.g. "... is a named pipe, not a puzzle file". `what` is what the file
// should be ("puzzle file", "progress file").
TFileHandle OpenRegularFile(const QString& path, const QString& what);

// Reads from `fd` until the end or until `limit` bytes. Returns false with errno set on failure.
bool ReadUpTo(int fd, qint64 limit, QByteArray* bytes);

// Creates `folder` and its missing parents, each with `mode`. Returns an empty string on success,
// else the reason, naming the part that could not be made.
QString MakeFolders(const QString& folder, mode_t mode);

}  // namespace plenwick
