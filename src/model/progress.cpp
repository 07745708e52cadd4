/*
 * Stores the player's entries as a bare run of 16-bit cells and reads them back. The file holds no
 * header or grid size, so p.rows and p.columns decide how many cells are read or written and must
 * be set first. File failures are thrown as TError with the path and a reason.
 */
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
    // Resize refills every cell, so a grid of the wrong shape loses its entries while a matching
    // one keeps them.
    if (p.entries.Rows() != p.rows || p.entries.Columns() != p.columns) p.entries.Resize(p.rows, p.columns, kSpace);
}

}  // namespace

QString ProgressPathFor(const QString& puzzlePath) {
    // A dot in a folder name must not count as the extension: for "a.b/c" nameStart is 4 and dot
    // is 1, so the whole path is kept before the suffix.
    const qsizetype nameStart = puzzlePath.lastIndexOf(u'/') + 1;
    const qsizetype dot = puzzlePath.lastIndexOf(u'.');
    const qsizetype stemEnd = dot >= nameStart ? dot : puzzlePath.size();
    return puzzlePath.left(stemEnd) + QStringLiteral(".RES_CW");
}

void RestoreProgress(TPuzzle& p) {
    if (!QFileInfo::exists(p.progressPath)) return;
    FitEntries(p);

    // Read-only is enough: a progress file the player protected still restores.
    QFile file(p.progressPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw TError(errorkind::kFileOpen, QStringLiteral("Cannot open progress file %1: %2")
                                               .arg(Shown(p.progressPath), file.errorString()));
    }
    // Two bytes per cell, so a 15x15 grid asks for 450; anything beyond that in the file is
    // ignored.
    const qint64 wanted = 2 * qint64(p.rows) * qint64(p.columns);
    const QByteArray bytes = file.read(wanted);
    // An empty file without a read error passes here and is reported as too short below.
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError) {
        throw TError(errorkind::kRead, QStringLiteral("Cannot read progress file %1: %2")
                                           .arg(Shown(p.progressPath), file.errorString()));
    }

    std::vector<char16_t>& cells = p.entries.Cells();
    // Halving drops an odd last byte: 7 bytes give 3 records.
    const size_t records = std::min(cells.size(), size_t(bytes.size()) / 2);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (size_t i = 0; i < records; ++i) {
        cells[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    }
    // Checked after the copy, so the cells past the last record keep what they held before.
    if (bytes.size() < wanted) {
        throw TError(errorkind::kRead,
                     QStringLiteral("Read beyond end of file: progress file %1 holds %2 of the "
                                    "%3 entries of the grid")
                         .arg(Shown(p.progressPath))
                         .arg(records)
                         .arg(cells.size()));
    }
}

void SaveProgress(const TPuzzle& p) {
    QByteArray bytes;
    bytes.reserve(2 * qsizetype(p.rows) * qsizetype(p.columns));
    for (int r = 0; r < p.rows; ++r) {
        for (int c = 0; c < p.columns; ++c) {
            // The puzzle is const and cannot be refitted here, so cells that entries lacks are
            // written as spaces and the file still gets its full length.
            const bool held = r < p.entries.Rows() && c < p.entries.Columns();
            const char16_t cell = held ? p.entries[r][c] : kSpace;
            bytes.append(char(cell & 0xFF));
            bytes.append(char(cell >> 8));
        }
    }

    auto fail = [&p](const QString& reason) {
        throw TError(errorkind::kWrite,
                     QStringLiteral("Cannot save progress file %1: %2").arg(Shown(p.progressPath), reason));
    };

    if (QFileInfo(p.progressPath).isDir()) fail(QStringLiteral("a folder of that name is in the way"));
    const QString reason = ReplaceFileWhole(p.progressPath, bytes);
    if (!reason.isEmpty()) fail(reason);
}

void DeleteProgress(const TPuzzle& p) {
    if (!QFileInfo::exists(p.progressPath)) return;
    QFile file(p.progressPath);
    if (!file.remove()) {
        throw TError(errorkind::kWrite, QStringLiteral("Cannot delete progress file %1: %2")
                                            .arg(Shown(p.progressPath), file.errorString()));
    }
}

}  // namespace plenwick
