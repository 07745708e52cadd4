#include "storage/clockfile.h"

#include <unistd.h>

#include <QByteArray>

#include "core/error.h"
#include "storage/files.h"
#include "storage/progress.h"
#include "storage/savefile.h"

namespace plenwick {

namespace {

const QString kClockExtension = QStringLiteral(".clock");

// Fifteen digits of milliseconds are thirty thousand years: anything longer is no time of ours.
constexpr int kMaxDigits = 15;

}  // namespace

QString ClockPathFor(const QString& puzzlePath, TPuzzleFormat format) {
    if (puzzlePath.isEmpty()) return {};
    const QString fallback = FallbackProgressPathFor(puzzlePath, format);
    if (fallback.isEmpty()) return {};
    // The clock's extension is shorter than either progress extension, so the name still fits
    // wherever the fallback progress name was shortened to fit.
    const QString name =
        fallback.mid(fallback.lastIndexOf(u'/') + 1).chopped(ProgressExtensionFor(format).size());
    return PlayerDataFolder() + u'/' + name + kClockExtension;
}

std::optional<qint64> ReadClock(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    QByteArray bytes;
    try {
        const TFileHandle file = OpenRegularFile(path, QStringLiteral("clock file"));
        if (!ReadUpTo(file.fd(), kMaxDigits + 2, &bytes)) return std::nullopt;
    } catch (const TError&) {
        return std::nullopt;
    }
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.isEmpty() || bytes.size() > kMaxDigits) return std::nullopt;
    for (char c : bytes) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return bytes.toLongLong();
}

bool WriteClock(const QString& path, qint64 ms) {
    if (path.isEmpty() || ms < 0) return false;
    if (!MakeFolders(path.left(path.lastIndexOf(u'/')), 0700).isEmpty()) return false;
    return ReplaceFileWhole(path, QByteArray::number(ms) + '\n', TLinkAtPath::Refuse).isEmpty();
}

void RemoveClock(const QString& path) {
    if (path.isEmpty()) return;
    // A link goes, not what it leads to; a folder in the way stays.
    unlink(NativePath(path).constData());
}

}  // namespace plenwick
