#include "platform/registration.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <optional>

#include "platform/resources.h"
#include "storage/keyfile.h"

namespace plenwick {

namespace {

const QString kBaseName = QStringLiteral("quarnel-plenwick");

// The other crossword files the program opens. Debian's shared-mime-info (2.2) knows none of
// them, so the program declares them beside its own type. It offers to open them but never
// makes itself their default: the player's other crossword programs keep theirs.
struct TOtherPuzzleType {
    const char* mimeType;
    const char* extension;
    const char* comment;
};
constexpr TOtherPuzzleType kOtherPuzzleTypes[] = {
    {"application/x-puz", "puz", "Across Lite crossword puzzle"},
    {"application/x-ipuz", "ipuz", "ipuz crossword puzzle"},
    {"application/x-jpz", "jpz", "Crossword Compiler puzzle"},
};

QString MimeTypeElement(const QString& type, const QString& comment, const QString& extension) {
    return QStringLiteral(
               "  <mime-type type=\"%1\">\n"
               "    <comment>%2</comment>\n"
               "    <glob pattern=\"*.%3\"/>\n"
               "  </mime-type>\n")
        .arg(type.toHtmlEscaped(), comment.toHtmlEscaped(), extension.toLower().toHtmlEscaped());
}

// mimeapps.list is shared with every other program; a file this large is not one to rewrite.
constexpr qint64 kMaxMimeAppsSize = 4 * 1024 * 1024;

// True when the file was written.
bool WriteIfChanged(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (info.isFile() && info.size() == bytes.size()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes) return false;
    }
    WriteFileAtomically(path, bytes);
    return true;
}

// The player's own mimeapps.list files, in the order desktops read them: those of the current
// desktops, then the common one, in the config folder, then in the older data folder.
QStringList PlayersMimeAppsLists(const QString& config, const QString& data) {
    QStringList names;
    for (const QString& desktop :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts)) {
        names << desktop.toLower() + QStringLiteral("-mimeapps.list");
    }
    names << QStringLiteral("mimeapps.list");
    QStringList lists;
    for (const QString& folder : {config, data + QStringLiteral("/applications")}) {
        for (const QString& name : names) lists << folder + u'/' + name;
    }
    return lists;
}

// A default that names any desktop file is the player's choice, even one that no longer
// exists; only an empty value, or none, leaves the type without a default.
bool NamesADesktopFile(const std::optional<QByteArray>& value) {
    if (!value) return false;
    for (const QByteArray& id : value->split(';')) {
        if (!id.trimmed().isEmpty()) return true;
    }
    return false;
}

}  // namespace

void StartDesktopTool(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
}

QString QuoteExecArgument(const QString& argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    // The Exec value is itself a string with escapes, and '%' starts a field code.
    QString escaped;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
            case u'\\':
                escaped += QStringLiteral("\\\\");
                break;
            case u'\n':
                escaped += QStringLiteral("\\n");
                break;
            case u'\t':
                escaped += QStringLiteral("\\t");
                break;
            case u'\r':
                escaped += QStringLiteral("\\r");
                break;
            case u'%':
                escaped += QStringLiteral("%%");
                break;
            default:
                escaped += c;
        }
    }
    return u'"' + escaped + u'"';
}

QString MimeTypeName(const QString& extension) {
    return QStringLiteral("application/x-") + extension.toLower();
}

QByteArray MimeDefinition(const QString& extension) {
    QString types =
        MimeTypeElement(MimeTypeName(extension), QStringLiteral("Crossword puzzle"), extension);
    for (const TOtherPuzzleType& other : kOtherPuzzleTypes)
        types +=
            MimeTypeElement(QString::fromLatin1(other.mimeType), QString::fromLatin1(other.comment),
                            QString::fromLatin1(other.extension));
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n") +
            types + QStringLiteral("</mime-info>\n"))
        .toUtf8();
}

QStringList OpenedMimeTypes(const QString& extension) {
    QStringList types{MimeTypeName(extension)};
    for (const TOtherPuzzleType& other : kOtherPuzzleTypes)
        types << QString::fromLatin1(other.mimeType);
    return types;
}

QByteArray DesktopEntry(const QString& extension, const QString& programPath) {
    return QByteArrayLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Version=1.4\n"
               "Name=Plenwick\n"
               "GenericName=Crossword Player\n"
               "Comment=Solve crossword puzzles\n"
               "Icon=quarnel-plenwick\n"
               "TryExec=") +
           EscapeKeyFileString(programPath) + "\nExec=" + QuoteExecArgument(programPath).toUtf8() +
           " %f\n"
           "Terminal=false\n"
           "MimeType=" +
           OpenedMimeTypes(extension).join(u';').toUtf8() +
           ";\n"
           "Categories=Game;LogicGame;\n"
           "Keywords=crossword;puzzle;\n";
}

void RegisterFileType(const QString& extension, const QString& programPath) {
    InitPlenwickResources();
    RegisterFileType(extension, programPath, StartDesktopTool, QString::fromLatin1(kIconResource));
}

void RegisterFileType(const QString& extension, const QString& programPath,
                      const TToolRunner& runTool, const QString& iconSource) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);

    const QString mime = data + QStringLiteral("/mime");
    const bool mimeChanged =
        WriteIfChanged(mime + QStringLiteral("/packages/") + kBaseName + QStringLiteral(".xml"),
                       MimeDefinition(extension));
    if (mimeChanged || !QFileInfo::exists(mime + QStringLiteral("/mime.cache"))) {
        runTool(QStringLiteral("update-mime-database"), {mime});
    }

    const QString applications = data + QStringLiteral("/applications");
    const bool entryChanged = WriteIfChanged(applications + u'/' + QString::fromLatin1(kDesktopId),
                                             DesktopEntry(extension, programPath));
    if (entryChanged || !QFileInfo::exists(applications + QStringLiteral("/mimeinfo.cache"))) {
        runTool(QStringLiteral("update-desktop-database"), {applications});
    }

    // A build without the compiled-in icon still registers; the desktop shows a generic one.
    QFile icon(iconSource);
    if (icon.open(QIODevice::ReadOnly)) {
        WriteIfChanged(data + QStringLiteral("/icons/hicolor/48x48/apps/") + kBaseName +
                           QStringLiteral(".png"),
                       icon.readAll());
    }

    // The desktop entry already makes the program an opener of the type; it becomes the
    // default only where the player has chosen none, and a default of theirs is never touched.
    const QByteArray defaults = QByteArrayLiteral("Default Applications");
    const QByteArray type = MimeTypeName(extension).toUtf8();
    const QString mimeApps = config + QStringLiteral("/mimeapps.list");
    std::optional<QByteArray> old;
    for (const QString& list : PlayersMimeAppsLists(config, data)) {
        const std::optional<QByteArray> text = ReadSmallFile(list, kMaxMimeAppsSize);
        if (list == mimeApps) old = text;
        if (text && NamesADesktopFile(KeyFileValue(*text, defaults, type))) return;
    }
    const QByteArray updated =
        SetKeyFileValue(old.value_or(QByteArray()), defaults, type, QByteArray(kDesktopId));
    if (!old || *old != updated) WriteFileAtomically(mimeApps, updated);
}

}  // namespace plenwick
