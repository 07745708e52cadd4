/*
 * Looks up and edits values in "[Group]" and "key=value" text, held as bytes so that untouched
 * lines keep their exact form. Lookup and edit both split the text at '\n' and let ParseLine
 * classify each line, so they agree on what a header or a key is. SetKeyFileValue writes its value
 * as given: text that may hold line breaks or end in spaces has to pass through one of the Escape
 * functions first, and through the matching Unescape function after KeyFileValue. ReadSmallFile
 * and WriteFileAtomically move the whole text from and to disk and turn failures into TError.
 */
#include "storage/keyfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStringDecoder>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/error.h"
#include "storage/files.h"
#include "storage/savefile.h"

namespace plenwick {

namespace {

enum class LineKind { kOther, kGroup, kKey };

// A group header leaves `value` empty, and a line of kind kOther leaves both fields empty.
struct TLine {
    LineKind kind = LineKind::kOther;
    QByteArray name;  // of the group or the key
    QByteArray value;
};

TLine ParseLine(QByteArray line, bool first) {
    // Editors on other systems start a text file with a byte-order mark.
    if (first && line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
    // Trimming also drops the '\r' of a CR LF ending, so names and values never carry it.
    const QByteArray t = line.trimmed();
    if (t.isEmpty() || t.startsWith('#')) return {};
    // Tested before the search for '=', so "[a=b]" is a header and not a key.
    if (t.startsWith('[') && t.endsWith(']')) {
        return {LineKind::kGroup, t.mid(1, t.size() - 2), {}};
    }
    // Only the first '=' divides the line: "a=b=c" is key "a" with value "b=c". A line starting
    // with '=' has no key and is passed over.
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0) return {};
    return {LineKind::kKey, t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

// Tells whether the text already ends in an empty line: "a=1\n\n" does, "a=1\n" does not.
bool LastLineIsBlank(const QByteArray& text) {
    // text ends with '\n'
    const QByteArray body = text.chopped(1);
    return body.mid(body.lastIndexOf('\n') + 1).trimmed().isEmpty();
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

}  // namespace

std::optional<QByteArray> KeyFileValue(const QByteArray& text, const QByteArray& group,
                                       const QByteArray& key) {
    std::optional<QByteArray> found;
    QByteArray current;
    bool first = true;
    for (const QByteArray& line : text.split('\n')) {
        const TLine parsed = ParseLine(line, first);
        first = false;
        if (parsed.kind == LineKind::kGroup) {
            current = parsed.name;
        } else if (parsed.kind == LineKind::kKey && current == group && parsed.name == key) {
            // The search goes on after a match, so the last one wins. A key with nothing after its
            // '=' gives an empty value, which differs from no value at all.
            found = parsed.value;
        }
    }
    return found;
}

QByteArray SetKeyFileValue(const QByteArray& text, const QByteArray& group, const QByteArray& key,
                           const QByteArray& value) {
    QList<QByteArray> lines = text.split('\n');
    const QByteArray keyLine = key + '=' + value;
    QByteArray current;
    bool inGroup = false;
    // In "[A]", "x=1", "", "[B]" a new key of A gets index 2: right after "x=1" and ahead of the
    // blank line that sets the groups apart.
    qsizetype insertAt = -1;  // after the last key line of the first group of that name
    bool insertClosed = false;
    bool replaced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TLine parsed = ParseLine(lines[i], i == 0);
        if (parsed.kind == LineKind::kGroup) {
            current = parsed.name;
            inGroup = current == group;
            // Any header after the first matching group ends the search for a place, even one that
            // repeats the group's name; replacing goes on in such later groups.
            if (insertAt >= 0) insertClosed = true;
            if (inGroup && !insertClosed) insertAt = i + 1;
        } else if (parsed.kind == LineKind::kKey && inGroup) {
            if (!insertClosed) insertAt = i + 1;
            // No break after a match: duplicates are set too, so a reader that takes the first
            // line and one that takes the last, as KeyFileValue does, find the same value.
            if (parsed.name == key) {
                // Keep the line's own ending, so a file written with CR LF stays so.
                lines[i] = lines[i].endsWith('\r') ? keyLine + '\r' : keyLine;
                replaced = true;
            }
        }
    }
    if (replaced) return lines.join('\n');
    if (insertAt >= 0) {
        // insertAt is at least 1 whenever it is set, so there is a line before it, and the new
        // line copies that line's ending.
        const bool crlf = lines[insertAt - 1].endsWith('\r');
        lines.insert(insertAt, crlf ? keyLine + '\r' : keyLine);
        return lines.join('\n');
    }
    // The group is missing, so it is appended after one blank line: "x=1" becomes
    // "x=1\n\n[G]\nk=v\n". Empty text gets no blank line and starts with the header.
    QByteArray out = text;
    if (!out.isEmpty() && !out.endsWith('\n')) out += '\n';
    if (!out.isEmpty() && !LastLineIsBlank(out)) out += '\n';
    out += '[' + group + "]\n" + keyLine + '\n';
    return out;
}

namespace {

// Appends `utf8` with the string escapes, as a part of a value that starts the value or ends it
// as told.
void AppendEscaped(QByteArray& out, const QByteArray& utf8, bool startsValue, bool endsValue) {
    // Going byte by byte cannot split a character, because the bytes of a multi-byte UTF-8
    // sequence are all 0x80 or above and fall to the default case.
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            // Reading trims the value, so only spaces at its ends need the escape.
            case ' ':
                out += (i == 0 && startsValue) || (i == utf8.size() - 1 && endsValue) ? "\\s" : " ";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace

// toUtf8 cannot keep a lone surrogate, so file names that may hold one go through
// EscapeKeyFilePath instead.
QByteArray EscapeKeyFileString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    AppendEscaped(out, utf8, true, true);
    return out;
}

namespace {

// The bytes a value stands for. With `hexBytes`, "\\xHH" gives the byte HH from 80 to FF, which
// no UTF-8 text can hold; otherwise, as any other unknown escape, it is kept as it stands.
QByteArray UnescapeBytes(const QByteArray& value, bool hexBytes) {
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A backslash that ends the value has nothing to escape and is kept.
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (value[i + 1]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            case 'x': {
                const QByteArray digits = value.mid(i + 2, 2);
                // Letters sort after digits in ASCII, so comparing the first digit with '8' admits
                // exactly 80 to FF. Near the end of the value `digits` may be shorter than two,
                // hence the size test first.
                const bool isByte = hexBytes && digits.size() == 2 &&
                                    std::isxdigit(uchar(digits[0])) &&
                                    std::isxdigit(uchar(digits[1])) && digits[0] >= '8';
                if (!isByte) {
                    out += c;
                    // Continues the for loop, past the ++i below: only the backslash is written,
                    // and the next round copies the 'x' as plain text, so "\x41" stays as it is.
                    continue;
                }
                out += char(digits.toInt(nullptr, 16));
                // Skips the two digits; the ++i after the switch skips the 'x', and the loop's own
                // step the last place.
                i += 2;
                break;
            }
            default:
                out += c;
                continue;
        }
        ++i;
    }
    return out;
}

std::optional<QString> Utf8Text(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of something held back for a
    // next call. The conversion runs when the result is assigned to the QString, so hasError is
    // asked after that.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<QString> UnescapeKeyFileString(const QByteArray& value) {
    return Utf8Text(UnescapeBytes(value, false));
}

QByteArray EscapeKeyFilePath(const QString& path) {
    QByteArray out;
    // Start of the run of text not yet written. A kept byte flushes the run and then itself: "caf"
    // followed by U+DCE9 becomes "caf\xE9". A backslash in the name is doubled, so a name that
    // really spells out "\xE9" is not mistaken for a byte.
    qsizetype textStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < path.size() &&
            QChar::isLowSurrogate(path[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (u < 0xDC80 || u > 0xDCFF) continue;
        // A \xHH follows this run, so a space at its end is not at the value's end and needs no
        // escape. textStart is 0 only for the run that opens the value.
        AppendEscaped(out, path.mid(textStart, i - textStart).toUtf8(), textStart == 0, false);
        out += "\\x" + QByteArray::number(u - 0xDC00, 16).toUpper();
        textStart = i + 1;
    }
    // A name that is all UTF-8 text is written as any other text.
    AppendEscaped(out, path.mid(textStart).toUtf8(), textStart == 0, true);
    return out;
}

std::optional<QString> UnescapeKeyFilePath(const QByteArray& value) {
    // The check is on the value as written; once unescaped, the bytes may rightly be no UTF-8, and
    // PathFromNative keeps them.
    if (!Utf8Text(value)) return std::nullopt;
    return PathFromNative(UnescapeBytes(value, true));
}

std::optional<QByteArray> ReadSmallFile(const QString& path, qint64 maxSize) {
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        throw TError(
            errorkind::kSettings,
            QStringLiteral("Cannot read the file %1: %2").arg(Native(path), file.errorString()));
    }
    // One byte beyond the limit is enough to tell a file that is too large, without reading the
    // rest of it.
    QByteArray bytes = file.read(maxSize + 1);
    // A failed read can look like an empty file, so the error state is asked as well.
    if (file.error() != QFileDevice::NoError) {
        throw TError(
            errorkind::kSettings,
            QStringLiteral("Cannot read the file %1: %2").arg(Native(path), file.errorString()));
    }
    if (bytes.size() > maxSize) {
        throw TError(errorkind::kSettings,
                     QStringLiteral("Cannot read the file %1: it is larger than %2 bytes")
                         .arg(Native(path))
                         .arg(maxSize));
    }
    return bytes;
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    std::error_code error;
    // With an error_code the call reports failure instead of throwing, and folders that already
    // exist are not an error.
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error) {
        throw TError(errorkind::kSettings,
                     QStringLiteral("Cannot create the folder %1: %2")
                         .arg(Native(folder), QString::fromLocal8Bit(error.message())));
    }
    const QString reason = ReplaceFileWhole(path, bytes);
    if (!reason.isEmpty()) {
        throw TError(errorkind::kSettings,
                     QStringLiteral("Cannot write the file %1: %2").arg(Native(path), reason));
    }
}

}  // namespace plenwick
