#pragma once

#include <QByteArray>
#include <QString>

namespace plenwick {

// Replaces the file at `path` with `bytes`, or leaves it exactly as it was: the new content is
// written beside it and renamed over it only once every byte is on disk. Returns an empty string
// on success, else the system's reason for the failure.
QString ReplaceFileWhole(const QString& path, const QByteArray& bytes);

}  // namespace plenwick
