#include "storage/progress.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/error.h"
#include "storage/files.h"
#include "storage/savefile.h"

namespace plenwick {

namespace {

const QString kExtension = QStringLiteral(".RES_CW");
const QString kOtherFormatsExtension = QStringLiteral(".plenwick");
const QString kWhat = QStringLiteral("progress file");

// Names tried for a damaged file before giving up: NAME.damaged, NAME.damaged-2, ...
constexpr int kMaxKeptAside = 1000;

// What stands at one of the two places of a puzzle's progress.
struct TCopy {
    enum class State { Missing, File, Other, Broken };
    QString path;
    State state = State::Missing;
    bool link = false;    // the name itself is a symbolic link
    timespec modified{};  // File: of the file the name leads to
};

TCopy Look(const QString& path) {
    TCopy copy;
    copy.path = path;
    if (path.isEmpty()) return copy;
    const QByteArray native = NativePath(path);
    struct stat info {};
    auto gone = [&] {
        if (errno != ENOENT && errno != ENOTDIR) copy.state = TCopy::State::Broken;
        return copy;
    };
    if (lstat(native.constData(), &info) != 0) return gone();
    copy.link = S_ISLNK(info.st_mode);
    // A dangling link holds no progress; a loop of links is reported when it is opened.
    if (copy.link && stat(native.constData(), &info) != 0) return gone();
    if (S_ISREG(info.st_mode)) {
        copy.state = TCopy::State::File;
        copy.modified = info.st_mtim;
    } else {
        copy.state = TCopy::State::Other;
    }
    return copy;
}

bool Earlier(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

QString Quoted(const QString& path) {
    return u'"' + ShownPath(path) + u'"';
}

QString FallbackFor(const TPuzzle& p) {
    return p.puzzlePath.isEmpty() ? QString() : FallbackProgressPathFor(p.puzzlePath, p.format);
}

// Entries are kept even when the grid was resized behind our back, so that reading and writing
// never index outside the cells.
void FitEntries(TPuzzle& p) {
    if (p.entries.Rows() != p.rows || p.entries.Columns() != p.columns)
        p.entries.Resize(p.rows, p.columns, kSpace);
}

QByteArray Records(const TPuzzle& p) {
    QByteArray bytes;
    bytes.reserve(2 * qsizetype(p.rows) * qsizetype(p.columns));
    for (int r = 0; r < p.rows; ++r) {
        for (int c = 0; c < p.columns; ++c) {
            const bool held = r < p.entries.Rows() && c < p.entries.Columns();
            const char16_t cell = held ? p.entries[r][c] : kSpace;
            bytes.append(char(cell & 0xFF));
            bytes.append(char(cell >> 8));
        }
    }
    return bytes;
}

QByteArray EmptyRecords(const TPuzzle& p) {
    return QByteArrayLiteral("\x20\x00").repeated(qsizetype(p.rows) * qsizetype(p.columns));
}

// The path by which the puzzle is known whichever way it was reached.
QByteArray CanonicalPath(const QString& path) {
    const QByteArray native = NativePath(path);
    if (char* real = realpath(native.constData(), nullptr)) {
        const QByteArray canonical(real);
        std::free(real);
        return canonical;
    }
    QByteArray absolute = native;
    if (!absolute.startsWith('/')) {
        if (char* cwd = getcwd(nullptr, 0)) {
            absolute = QByteArray(cwd) + '/' + absolute;
            std::free(cwd);
        }
    }
    return NativePath(QDir::cleanPath(PathFromNative(absolute)));
}

// A puzzle read through /dev/stdin or /proc/self/fd/N has no folder of the player's beside it:
// its progress must not land among the system's devices and processes.
QString SystemFolderReason(const QString& progressPath) {
    const qsizetype slash = progressPath.lastIndexOf(u'/');
    const QString folder =
        slash < 0 ? QStringLiteral(".") : progressPath.left(std::max<qsizetype>(slash, 1));
    const QString system = CanonicalSystemFolder(folder);
    if (system.isEmpty()) return {};
    return QStringLiteral("the folder \"%1\" belongs to the system, not to the player")
        .arg(ShownPath(system));
}

QString WriteInFallback(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty()) return QStringLiteral("the system names no folder for the user's data");
    const QString madeFolder = MakeFolders(path.left(path.lastIndexOf(u'/')), 0700);
    if (!madeFolder.isEmpty()) return madeFolder;
    return ReplaceFileWhole(path, bytes, TLinkAtPath::Refuse);
}

// Removes the other place's copy after a save, when it is a whole one the player did not
// protect: a shorter one is damaged, and damaged files are never deleted.
void RemoveStale(const QString& path, qsizetype wholeSize) {
    if (path.isEmpty()) return;
    const QByteArray native = NativePath(path);
    struct stat info {};
    if (lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    if (info.st_size < wholeSize) return;
    if (faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0) return;
    unlink(native.constData());
}

// Renames a damaged progress file to the first free NAME.damaged, NAME.damaged-2, ...; returns
// the new path, or an empty string with `reason` set.
QString KeepAside(const QString& path, QString* reason) {
    const QByteArray native = NativePath(path);
    for (int n = 1; n <= kMaxKeptAside; ++n) {
        QByteArray aside = native + ".damaged";
        if (n > 1) aside += '-' + QByteArray::number(n);
        if (renameat2(AT_FDCWD, native.constData(), AT_FDCWD, aside.constData(),
                      RENAME_NOREPLACE) == 0)
            return PathFromNative(aside);
        if (errno == EEXIST) continue;
        // Where the file system cannot rename without replacing, a new link cannot replace
        // either.
        if (errno == EINVAL || errno == ENOSYS) {
            if (link(native.constData(), aside.constData()) == 0) {
                unlink(native.constData());
                return PathFromNative(aside);
            }
            if (errno == EEXIST) continue;
        }
        *reason = SystemReason(errno);
        return {};
    }
    *reason = QStringLiteral("every name up to .damaged-%1 is taken").arg(kMaxKeptAside);
    return {};
}

void ReadProgress(TPuzzle& p, const TCopy& copy, TDamagedProgress damaged) {
    FitEntries(p);
    const TFileHandle file = OpenRegularFile(copy.path, kWhat);
    const qint64 wanted = 2 * qint64(p.rows) * qint64(p.columns);
    QByteArray bytes;
    if (!ReadUpTo(file.fd(), wanted, &bytes)) {
        const int error = errno;
        throw TError(errorkind::kRead, QStringLiteral("Cannot read progress file %1: %2")
                                           .arg(Quoted(copy.path), SystemReason(error)));
    }

    std::vector<char16_t>& cells = p.entries.Cells();
    const size_t records = std::min(cells.size(), size_t(bytes.size()) / 2);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (size_t i = 0; i < records; ++i) {
        cells[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    }
    if (bytes.size() >= wanted) return;

    // Kept aside, the damaged file can neither be overwritten by the next save nor restored
    // again in place of it.
    QString whatBecameOfIt;
    QString reason;
    if (copy.link) {
        whatBecameOfIt = QStringLiteral("It is a symbolic link and stays as it is.");
    } else if (damaged == TDamagedProgress::LeaveAlone) {
        whatBecameOfIt = QStringLiteral("It stays as it is.");
    } else if (const QString aside = KeepAside(copy.path, &reason); !aside.isEmpty()) {
        whatBecameOfIt =
            QStringLiteral("It is kept as %1, and the next save writes a whole new file.")
                .arg(Quoted(aside));
    } else {
        whatBecameOfIt =
            QStringLiteral("It could not be kept aside under another name (%1) and stays as it is.")
                .arg(reason);
    }
    throw TError(errorkind::kRead,
                 QStringLiteral("Read beyond end of file: progress file %1 holds %2 of the %3 "
                                "entries of the grid. %4")
                     .arg(Quoted(copy.path))
                     .arg(records)
                     .arg(cells.size())
                     .arg(whatBecameOfIt));
}

}  // namespace

QString ProgressPathFor(const QString& puzzlePath, TPuzzleFormat format) {
    if (format != TPuzzleFormat::Qxv) return puzzlePath + kOtherFormatsExtension;
    const qsizetype nameStart = puzzlePath.lastIndexOf(u'/') + 1;
    const qsizetype dot = puzzlePath.lastIndexOf(u'.');
    const qsizetype stemEnd = dot >= nameStart ? dot : puzzlePath.size();
    return puzzlePath.left(stemEnd) + kExtension;
}

QString PlayerDataFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return {};
    return data + QStringLiteral("/plenwick");
}

QString ProgressFallbackFolder() {
    const QString data = PlayerDataFolder();
    if (data.isEmpty()) return {};
    return data + QStringLiteral("/progress");
}

QString ProgressExtensionFor(TPuzzleFormat format) {
    return format == TPuzzleFormat::Qxv ? kExtension : kOtherFormatsExtension;
}

QString FallbackProgressPathFor(const QString& puzzlePath, TPuzzleFormat format) {
    const QString folder = ProgressFallbackFolder();
    if (folder.isEmpty()) return {};
    // Both parts come from the puzzle's own path, so that every way of reaching it, through a
    // linked folder, a link of another name or standard input, finds the same copy.
    const QByteArray canonical = CanonicalPath(puzzlePath);
    const QString prefix =
        QString::fromLatin1(
            QCryptographicHash::hash(canonical, QCryptographicHash::Sha1).toHex().left(8)) +
        u'-';
    const QString extension = ProgressExtensionFor(format);
    const QString progress = ProgressPathFor(PathFromNative(canonical), format);
    QString stem = progress.mid(progress.lastIndexOf(u'/') + 1).chopped(extension.size());
    while (!stem.isEmpty() && NativePath(prefix + stem + extension).size() > NAME_MAX) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
    }
    return folder + u'/' + prefix + stem + extension;
}

bool HasProgress(const TPuzzle& p) {
    return Look(p.progressPath).state != TCopy::State::Missing ||
           Look(FallbackFor(p)).state != TCopy::State::Missing;
}

void RestoreProgress(TPuzzle& p, TDamagedProgress damaged) {
    const TCopy beside = Look(p.progressPath);
    const TCopy fallback = Look(FallbackFor(p));
    using State = TCopy::State;
    const TCopy* from = nullptr;
    if (fallback.state == State::File &&
        (beside.state != State::File || !Earlier(fallback.modified, beside.modified))) {
        from = &fallback;
    } else if (beside.state != State::Missing) {
        from = &beside;
    } else if (fallback.state != State::Missing) {
        from = &fallback;
    } else {
        return;
    }
    ReadProgress(p, *from, damaged);
}

void SaveProgress(const TPuzzle& p) {
    const QByteArray bytes = Records(p);
    const QString fallback = FallbackFor(p);
    QString besideReason = SystemFolderReason(p.progressPath);
    if (besideReason.isEmpty())
        besideReason = ReplaceFileWhole(p.progressPath, bytes, TLinkAtPath::Refuse);
    if (besideReason.isEmpty()) {
        RemoveStale(fallback, bytes.size());
        return;
    }
    QString message = QStringLiteral("Cannot save progress file %1: %2")
                          .arg(Quoted(p.progressPath), besideReason);
    if (!p.puzzlePath.isEmpty()) {
        const QString fallbackReason = WriteInFallback(fallback, bytes);
        if (fallbackReason.isEmpty()) {
            RemoveStale(p.progressPath, bytes.size());
            return;
        }
        const QString place =
            fallback.isEmpty() ? QString() : QStringLiteral(" as ") + Quoted(fallback);
        message += QStringLiteral("; nor in the fallback folder%1: %2").arg(place, fallbackReason);
    }
    throw TError(errorkind::kWrite, message);
}

void DeleteProgress(const TPuzzle& p) {
    QStringList left;
    const QString fallback = FallbackFor(p);
    if (Look(fallback).state == TCopy::State::File &&
        unlink(NativePath(fallback).constData()) != 0) {
        const QString reason = SystemReason(errno);
        left += QStringLiteral("%1 cannot be removed: %2").arg(Quoted(fallback), reason);
    }

    // A link is left alone: what it leads to is not ours to remove.
    const TCopy beside = Look(p.progressPath);
    QString besideReason;
    if (beside.state == TCopy::State::File) {
        if (beside.link) {
            besideReason = QStringLiteral("it is a symbolic link");
        } else if (unlink(NativePath(p.progressPath).constData()) != 0) {
            besideReason = SystemReason(errno);
        }
    }
    if (!besideReason.isEmpty()) {
        QString reason =
            QStringLiteral("%1 cannot be removed: %2").arg(Quoted(p.progressPath), besideReason);
        if (!p.puzzlePath.isEmpty()) {
            const QString emptyReason = WriteInFallback(fallback, EmptyRecords(p));
            if (emptyReason.isEmpty()) {
                reason.clear();
            } else {
                reason += QStringLiteral(
                              ", nor can an empty grid be left in the fallback folder "
                              "in its place: %1")
                              .arg(emptyReason);
            }
        }
        if (!reason.isEmpty()) left += reason;
    }
    if (!left.isEmpty()) {
        throw TError(errorkind::kWrite,
                     QStringLiteral("The letters of the solved puzzle come back when it is opened "
                                    "again: %1")
                         .arg(left.join(QStringLiteral("; "))));
    }
}

}  // namespace plenwick
