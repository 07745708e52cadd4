#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace plenwick {

// The file names the desktop knows the program by.
inline constexpr char kDesktopId[] = "quarnel-plenwick.desktop";
inline constexpr char kIconResource[] = ":/icons/hicolor/48x48/apps/quarnel-plenwick.png";

// Starts one of the desktop's cache tools ("update-mime-database", "update-desktop-database").
using TToolRunner = std::function<void(const QString& program, const QStringList& arguments)>;

// Starts the tool found on PATH without waiting for it or showing its output; does nothing
// when it is not installed.
void StartDesktopTool(const QString& program, const QStringList& arguments);

// One argument of a desktop entry's Exec line, as the Desktop Entry specification quotes it,
// with the value's string escapes applied: ready to follow "Exec=".
QString QuoteExecArgument(const QString& argument);

// "application/x-qxv" for "QXV".
QString MimeTypeName(const QString& extension);

// The shared-mime-info package that declares the puzzle files: the program's own type and
// the other crossword files it opens.
QByteArray MimeDefinition(const QString& extension);

// The MIME types the desktop entry opens: the program's own type first, then the other
// crossword files.
QStringList OpenedMimeTypes(const QString& extension);

// The desktop entry that opens puzzle files with the program at `programPath`.
QByteArray DesktopEntry(const QString& extension, const QString& programPath);

// Makes the program the current user's opener of *.extension files (any case) and an opener of
// the other crossword files: the MIME types, the desktop entry, its icon under the XDG data
// folder, and, when none of the player's own mimeapps.list files names a default for its own
// type, the default-application line of the one in the XDG config folder; it never becomes the
// default of the other crossword files. Each file is written only when its content differs,
// and a cache tool runs only after its file changed (or when its cache is missing), so a start
// that changes nothing writes nothing and starts nothing, even where the files are read-only.
// Failures raise a TError of the settings kind naming the file; the steps after it are
// skipped.
void RegisterFileType(const QString& extension, const QString& programPath);
void RegisterFileType(const QString& extension, const QString& programPath,
                      const TToolRunner& runTool, const QString& iconSource);

}  // namespace plenwick
