/*
 * Carries file names between their raw bytes and QString without loss, and looks up, opens, reads
 * and creates things under those names through POSIX calls. A QString path goes through NativePath
 * right before a system call, and bytes from the system come back through PathFromNative;
 * ShownPath is for messages only, since its result cannot be turned back into the name. Opening
 * and reading are separate steps: OpenRegularFile yields an owned descriptor, and ReadUpTo takes
 * bytes from it. Failures travel differently: OpenRegularFile throws TError, ReadUpTo leaves errno
 * set and MakeFolders returns the reason as text.
 */
#include "storage/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/error.h"

namespace plenwick {

namespace {

// A byte b from 0x80 to 0xFF is kept as 0xDC00 + b, so 0x80 becomes U+DC80 and 0xFF becomes
// U+DCFF. ASCII bytes need no escape.
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;
constexpr char16_t kReplacement = 0xFFFD;

// The code point of the valid UTF-8 sequence at s[0..available), or -1. `length` gets its
// length. Overlong forms, encoded surrogates and values beyond U+10FFFF are not valid: their
// bytes must come back as they were, so they are kept as escapes.
int32_t DecodeOne(const unsigned char* s, qsizetype available, int* length) {
    // ASCII is the caller's to handle: a lead below 0x80 gives -1 here, just like a stray
    // continuation byte. For E2 82 AC, cp goes 0x2, 0x82, 0x20AC.
    const unsigned char lead = s[0];
    int32_t cp = 0;
    int32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        *length = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        *length = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        *length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    // Checked before the loop, so that a sequence cut off by the end of the name is not read past
    // it.
    if (*length > available) return -1;
    for (int k = 1; k < *length; ++k) {
        if ((s[k] & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    // C0 AF decodes to 0x2F, below the 0x80 that a two-byte form must reach. Accepted as '/', it
    // would be written back as one byte instead of two.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

void AppendUtf8(QByteArray& out, char32_t cp) {
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

bool IsPairAt(const QString& s, qsizetype i) {
    return s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
}

}  // namespace

QString PathFromNative(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (s[i] < 0x80) {
            out.append(QChar(s[i++]));
            continue;
        }
        int length = 0;
        const int32_t cp = DecodeOne(s + i, n - i, &length);
        if (cp < 0) {
            // Only one byte is given up, so the next one may still start a character of its own:
            // E2 41 becomes U+DCE2 and then 'A'.
            out.append(QChar(char16_t(0xDC00 + s[i++])));
            continue;
        }
        const char32_t ucs4 = char32_t(cp);
        out.append(QString::fromUcs4(&ucs4, 1));
        i += length;
    }
    return out;
}

QByteArray NativePath(const QString& path) {
    QByteArray out;
    // Three bytes for each UTF-16 unit is the most that can come out: a pair gives four bytes for
    // its two units, and an escape gives one.
    out.reserve(path.size() * 3);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path[i].unicode();
        // Pairs must be tested before escapes, because the low half of a real pair can lie in the
        // escape range: U+1F480 is D83D DC80, and its DC80 is no kept byte.
        if (IsPairAt(path, i)) {
            AppendUtf8(out, QChar::surrogateToUcs4(u, path[i + 1].unicode()));
            ++i;
        } else if (u >= kFirstEscape && u <= kLastEscape) {
            out.append(char(u - 0xDC00));
        } else if (QChar::isSurrogate(u)) {
            // No byte of a file name gives such a character, so no file can have this name.
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

QString ShownPath(const QString& path) {
    QString shown = path;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (IsPairAt(shown, i)) {
            ++i;
        } else if (shown[i].isSurrogate()) {
            shown[i] = QChar(kReplacement);
        }
    }
    return QDir::toNativeSeparators(shown);
}

QString SystemReason(int error) {
    return qt_error_string(error);
}

// MakeFolders and OpenRegularFile pass modes from stat and fstat, which follow links, so the link
// case does not arise from them.
QString KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISLNK(mode)) return QStringLiteral("a symbolic link");
    if (S_ISREG(mode)) return QStringLiteral("a file");
    return QStringLiteral("something other than a file");
}

// Errors other than the two tested, such as a folder that may not be searched, count as existing,
// which leaves the real reason to be reported by the open.
bool PathExists(const QString& path) {
    struct stat info {};
    return stat(NativePath(path).constData(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

QString CanonicalSystemFolder(const QString& folder) {
    // With a null buffer realpath allocates the result itself, so it is copied and then released
    // with free. The prefixes compared below end in a slash, so that a folder named /process does
    // not pass for /proc.
    char* real = realpath(NativePath(folder).constData(), nullptr);
    if (!real) return {};
    const QByteArray canonical(real);
    std::free(real);
    // Folders below /dev, such as /dev/shm, may hold anyone's files.
    const bool system = canonical == "/dev" || canonical == "/proc" ||
                        canonical.startsWith("/proc/") || canonical == "/sys" ||
                        canonical.startsWith("/sys/");
    return system ? PathFromNative(canonical) : QString();
}

TFileHandle::~TFileHandle() {
    if (fd_ >= 0) close(fd_);
}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
    // Without this test, moving a handle onto itself would close its descriptor and leave it
    // empty.
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

TFileHandle OpenRegularFile(const QString& path, const QString& what) {
    const QByteArray native = NativePath(path);
    auto refused = [&](mode_t mode) {
        return TError(
            errorkind::kFileOpen,
            QStringLiteral("\"%1\" is %2, not a %3").arg(ShownPath(path), KindOfFile(mode), what));
    };
    auto failed = [&](int error) {
        const QString reason = error == ELOOP
                                   ? QStringLiteral("its symbolic links lead round in a loop (%1)")
                                         .arg(SystemReason(error))
                                   : SystemReason(error);
        return TError(
            errorkind::kFileOpen,
            QStringLiteral("Cannot open %1 \"%2\": %3").arg(what, ShownPath(path), reason));
    };

    struct stat info {};
    // Looking first means a device is never opened at all; a failure here is left to open().
    if (stat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode)) throw refused(info.st_mode);
    // Non-blocking, so that a named pipe swapped in since the look cannot wait for a writer.
    TFileHandle file(open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // errno is read as the argument, before building the message can change it.
    if (file.fd() < 0) throw failed(errno);
    // The path may lead elsewhere by the time it is opened, so the type is checked again on the
    // descriptor, and this answer is the one that counts. A throw from here on closes the file
    // through its handle.
    if (fstat(file.fd(), &info) != 0) throw failed(errno);
    if (!S_ISREG(info.st_mode)) throw refused(info.st_mode);
    return file;
}

// True with exactly `limit` bytes does not tell whether the file went on, so a caller that must
// notice an overlong file asks for more than it accepts, as ReadClock does. After a failure
// `bytes` holds what was read before it.
bool ReadUpTo(int fd, qint64 limit, QByteArray* bytes) {
    bytes->clear();
    struct stat info {};
    // The size only saves reallocations; it may be zero or out of date, and the loop below goes by
    // what read returns.
    if (fstat(fd, &info) == 0 && info.st_size > 0)
        bytes->reserve(qsizetype(std::min<qint64>(info.st_size, limit)));
    char buffer[65536];
    while (bytes->size() < limit) {
        const size_t wanted =
            size_t(std::min<qint64>(qint64(sizeof buffer), limit - bytes->size()));
        const ssize_t n = read(fd, buffer, wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        bytes->append(buffer, qsizetype(n));
    }
    return true;
}

QString MakeFolders(const QString& folder, mode_t mode) {
    const QByteArray native = NativePath(folder);
    // Tries the prefix before each slash and then the whole path: "/a/b" gives "/a", then "/a/b".
    // Starting at 1 skips the empty prefix before a leading slash. An empty `folder` does nothing
    // and counts as success, and folders made before a failure stay.
    for (qsizetype end = 1; end <= native.size(); ++end) {
        if (end < native.size() && native[end] != '/') continue;
        const QByteArray part = native.left(end);
        struct stat info {};
        if (stat(part.constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) continue;
            return QStringLiteral("\"%1\" is %2, not a folder")
                .arg(ShownPath(PathFromNative(part)), KindOfFile(info.st_mode));
        }
        // Another process may have made the folder since the stat, so EEXIST is not a failure.
        if (mkdir(part.constData(), mode) != 0 && errno != EEXIST) {
            // Saved first, because the calls that build the message may change errno.
            const int error = errno;
            return QStringLiteral("cannot create the folder \"%1\": %2")
                .arg(ShownPath(PathFromNative(part)), SystemReason(error));
        }
    }
    return {};
}

}  // namespace plenwick
