#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace plenwick {

// Text of "[Group]" headers and "key=value" lines, the layout of desktop entries, of the
// desktop's mimeapps.list and of our own settings file. Only whole lines are looked at:
// comments ('#'), blank lines and anything that is neither a header nor a key line are passed
// over, so an edit keeps every other line byte for byte. Keys and values are trimmed of the
// spaces around them; names are compared exactly.

// The value of the last `key` line in any group named `group`, or nothing when there is none.
std::optional<QByteArray> KeyFileValue(const QByteArray& text, const QByteArray& group,
                                       const QByteArray& key);

// `text` with every `key` line of the groups named `group` set to `value`. A missing key goes
// after the last key line of the first such group; a missing group is appended at the end.
QByteArray SetKeyFileValue(const QByteArray& text, const QByteArray& group, const QByteArray& key,
                           const QByteArray& value);

// The string escapes of desktop entries (\s \n \t \r \\), so that any text, spaces at its ends
// and line breaks included, survives a round trip through one value.
QByteArray EscapeKeyFileString(const QString& text);
// Nothing when the value is not UTF-8 text. A backslash before any other character is kept.
std::optional<QString> UnescapeKeyFileString(const QByteArray& value);

// A file name (as PathFromNative keeps it) as a value: its UTF-8 text as EscapeKeyFileString
// writes it, and "\xHH" for each byte that is not part of UTF-8 text, so that a name in another
// encoding survives the round trip byte for byte while the file stays UTF-8 text.
QByteArray EscapeKeyFilePath(const QString& path);
// The name EscapeKeyFilePath wrote; nothing when the value is not UTF-8 text.
std::optional<QString> UnescapeKeyFilePath(const QByteArray& value);

// The whole of a small file, or nothing when there is no file at `path`. A file that exists
// but cannot be read, or that is larger than `maxSize` bytes, raises a TError of the settings
// kind naming the file and the reason.
std::optional<QByteArray> ReadSmallFile(const QString& path, qint64 maxSize);

// Replaces the file at `path` (creating its folders) so that a failure or a crash mid-write
// leaves the old file, never a shorter or mixed one. Failures raise a TError of the settings
// kind naming the file or folder and the reason.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace plenwick
