#include "model/progress.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "model/error.h"
#include "model/savefile.h"

namespace plenwick {

namespace {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Entries are kept even when the grid was resized behind our back, so that reading and writing
// never index outside the cells.
void FitEntries(TPuzzle& p) {
    if (p.res.Rows() != p.mx || p.res.Cols() != p.my) p.res.Resize(p.mx, p.my, kSpace);
}

}  // namespace

QString ProgressPathFor(const QString& puzzlePath) {
    const qsizetype nameStart = puzzlePath.lastIndexOf(u'/') + 1;
    const qsizetype dot = puzzlePath.lastIndexOf(u'.');
    const qsizetype stemEnd = dot >= nameStart ? dot : puzzlePath.size();
    return puzzlePath.left(stemEnd) + QStringLiteral(".RES_CW");
}

void RestoreProgress(TPuzzle& p) {
    if (!QFileInfo::exists(p.rfn)) return;
    FitEntries(p);

    // Read-only is enough: a progress file the player protected still restores.
    QFile file(p.rfn);
    if (!file.open(QIODevice::ReadOnly)) {
        throw TError(errorkind::kFileOpen, QStringLiteral("Cannot open progress file %1: %2")
                                               .arg(Shown(p.rfn), file.errorString()));
    }
    const qint64 wanted = 2 * qint64(p.mx) * qint64(p.my);
    const QByteArray bytes = file.read(wanted);
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError) {
        throw TError(errorkind::kRead, QStringLiteral("Cannot read progress file %1: %2")
                                           .arg(Shown(p.rfn), file.errorString()));
    }

    std::vector<char16_t>& cells = p.res.Cells();
    const size_t records = std::min(cells.size(), size_t(bytes.size()) / 2);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (size_t i = 0; i < records; ++i) {
        cells[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    }
    if (bytes.size() < wanted) {
        throw TError(errorkind::kRead,
                     QStringLiteral("Read beyond end of file: progress file %1 holds %2 of the "
                                    "%3 entries of the grid")
                         .arg(Shown(p.rfn))
                         .arg(records)
                         .arg(cells.size()));
    }
}

void SaveProgress(const TPuzzle& p) {
    QByteArray bytes;
    bytes.reserve(2 * qsizetype(p.mx) * qsizetype(p.my));
    for (int r = 0; r < p.mx; ++r) {
        for (int c = 0; c < p.my; ++c) {
            const bool held = r < p.res.Rows() && c < p.res.Cols();
            const char16_t cell = held ? p.res[r][c] : kSpace;
            bytes.append(char(cell & 0xFF));
            bytes.append(char(cell >> 8));
        }
    }

    auto fail = [&p](const QString& reason) {
        throw TError(errorkind::kWrite,
                     QStringLiteral("Cannot save progress file %1: %2").arg(Shown(p.rfn), reason));
    };

    if (QFileInfo(p.rfn).isDir()) fail(QStringLiteral("a folder of that name is in the way"));
    const QString reason = ReplaceFileWhole(p.rfn, bytes);
    if (!reason.isEmpty()) fail(reason);
}

void DeleteProgress(const TPuzzle& p) {
    if (!QFileInfo::exists(p.rfn)) return;
    QFile file(p.rfn);
    if (!file.remove()) {
        throw TError(errorkind::kWrite, QStringLiteral("Cannot delete progress file %1: %2")
                                            .arg(Shown(p.rfn), file.errorString()));
    }
}

}  // namespace plenwick
