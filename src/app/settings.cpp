/*
 * Keeps the player's preferences in a key file that may also hold other lines. ReadSettings and
 * WriteSettings share a per-process set of paths whose reading failed: a read enters its path
 * first and takes it out only on success, and a write does nothing while the path is there.
 * Writing edits the file's current text key by key, so lines it doesn't know survive. The folder
 * is escaped on the way out and unescaped on the way in.
 */
#include "app/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <optional>

#include "core/error.h"
#include "storage/keyfile.h"

// Where the installed sample puzzles lie, seen from the program's folder; the install rules
// set it from the configured layout.
#ifndef PLENWICK_DATA_FROM_PROGRAM
#define PLENWICK_DATA_FROM_PROGRAM "../share/plenwick/Data"
#endif

namespace plenwick {

namespace {

// Far more than three settings need; a larger file is not ours.
constexpr qint64 kMaxSettingsSize = 1024 * 1024;

// These names are the file's format: renaming one would make a value already stored under the old
// name go unread.
const QByteArray kGeneral = QByteArrayLiteral("General");
const QByteArray kMarkCorrect = QByteArrayLiteral("Mark correct");
const QByteArray kSounds = QByteArrayLiteral("Sounds");
const QByteArray kSolvingAids = QByteArrayLiteral("Solving aids");
const QByteArray kFolders = QByteArrayLiteral("Folders");
const QByteArray kSolve = QByteArrayLiteral("Solve");

// The settings files this run could not read, which WriteSettings must not replace.
QSet<QString>& UnreadFiles() {
    static QSet<QString> files;
    return files;
}

bool ReadBool(const QByteArray& text, const QByteArray& group, const QByteArray& key,
              bool fallback) {
    // A missing key and text that is no decimal number both give the fallback; otherwise 0 is
    // false and any other number, such as 2 or -1, is true.
    const std::optional<QByteArray> value = KeyFileValue(text, group, key);
    if (!value) return fallback;
    bool isNumber = false;
    const qlonglong number = value->toLongLong(&isNumber, 10);
    return isNumber ? number != 0 : fallback;
}

}  // namespace

QString SettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quarnel/crossword.conf");
}

QString DefaultPuzzleFolder(const QString& programDir) {
    const QString beside = QDir::cleanPath(programDir + QStringLiteral("/Data"));
    if (QFileInfo(beside).isDir()) return beside;
    // Cleaning folds the "..": with the default layout, a program in /usr/bin gives
    // /usr/share/plenwick/Data.
    const QString installed =
        QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(PLENWICK_DATA_FROM_PROGRAM));
    if (QFileInfo(installed).isDir()) return installed;
    return beside;
}

// /home/ann/puzzles// becomes /home/ann/puzzles, while the length check keeps / whole.
QString FolderForSettings(const QString& folder) {
    QString stored = folder;
    while (stored.size() > 1 && stored.endsWith(QLatin1Char('/'))) stored.chop(1);
    return stored;
}

void ReadSettings(TSettings& settings, const QString& programDir) {
    const QString path = SettingsFilePath();
    // Entered before the read, so that an exception from any step below leaves the path marked.
    UnreadFiles().insert(path);
    const QByteArray text = ReadSmallFile(path, kMaxSettingsSize).value_or(QByteArray());
    settings.markCorrect = ReadBool(text, kGeneral, kMarkCorrect, false);
    settings.sounds = ReadBool(text, kGeneral, kSounds, true);
    settings.solvingAids = ReadBool(text, kGeneral, kSolvingAids, false);
    const std::optional<QByteArray> solve = KeyFileValue(text, kFolders, kSolve);
    // Only a missing key brings the default folder; an empty value goes on below and stays empty.
    if (!solve) {
        settings.solveFolder = DefaultPuzzleFolder(programDir);
        UnreadFiles().remove(path);
        return;
    }
    const std::optional<QString> folder = UnescapeKeyFilePath(*solve);
    if (!folder) {
        // The three switches are already set at this point, solveFolder is untouched and the path
        // stays marked as unread.
        throw TError(errorkind::kSettings,
                     QStringLiteral("Cannot read the settings file %1: the value of \"%2\" in "
                                    "[%3] is not UTF-8 text")
                         .arg(QDir::toNativeSeparators(path), QString::fromLatin1(kSolve),
                              QString::fromLatin1(kFolders)));
    }
    settings.solveFolder = *folder;
    UnreadFiles().remove(path);
}

void WriteSettings(const TSettings& settings) {
    const QString path = SettingsFilePath();
    if (UnreadFiles().contains(path)) return;
    // Read again rather than remembered from the start, so changes made to the file in the
    // meantime are kept.
    const std::optional<QByteArray> old = ReadSmallFile(path, kMaxSettingsSize);
    QByteArray text = old.value_or(QByteArray());
    text = SetKeyFileValue(text, kGeneral, kMarkCorrect, settings.markCorrect ? "1" : "0");
    text = SetKeyFileValue(text, kGeneral, kSounds, settings.sounds ? "1" : "0");
    if (settings.solvingAidsChosen)
        text = SetKeyFileValue(text, kGeneral, kSolvingAids, settings.solvingAids ? "1" : "0");
    text = SetKeyFileValue(text, kFolders, kSolve,
                           EscapeKeyFilePath(FolderForSettings(settings.solveFolder)));
    // Identical text is not written again. A file that doesn't exist has no old text and so is
    // always created.
    if (old && *old == text) return;
    WriteFileAtomically(path, text);
}

}  // namespace plenwick
