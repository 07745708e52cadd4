#pragma once

#include <QByteArray>
#include <QString>

namespace plenwick {

// What ReplaceFileWhole does when `path` is a symbolic link.
enum class TLinkAtPath {
    Follow,  // the link's target is replaced and the link stays, as an editor would do
    Refuse,  // nothing is written, and the link and its target stay as they are
};

// Replaces the file at `path` with `bytes`, or leaves it exactly as it was: the new content is
// written to a new file beside it, synced, and renamed over it only once every byte is on disk.
// A file that is not writable, a folder or any other non-regular file in its place is left
// alone, and a failure leaves no temporary file behind. The new file keeps the old one's
// permissions; a file made afresh gets 0644 less the umask. Returns an empty string on success,
// else the reason for the failure in the system's words where it has them ("No space left on
// device").
QString ReplaceFileWhole(const QString& path, const QByteArray& bytes,
                         TLinkAtPath atLink = TLinkAtPath::Follow);

}  // namespace plenwick
