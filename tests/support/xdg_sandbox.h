/*
 * Gives a test throwaway per-user folders and helpers to fill and inspect them. The constructor
 * saves both variables before replacing them, and the destructor puts them back. The environment
 * belongs to the whole process, so sandboxes may nest but not otherwise overlap, and code under
 * test must look the folders up while one lives.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <ostream>

namespace plenwick::testing {

// Points XDG_CONFIG_HOME and XDG_DATA_HOME at folders of a fresh temporary folder while it
// lives, so tests never touch the real per-user files.
class XdgSandbox {
  public:
    XdgSandbox() : oldConfig_(Get("XDG_CONFIG_HOME")), oldData_(Get("XDG_DATA_HOME")) {
        // Only the paths are set here; the two folders do not exist until something creates them.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data()));
    }
    // Runs before the members are destroyed, so the variables no longer name the folder when dir_
    // deletes it.
    ~XdgSandbox() {
        Restore("XDG_CONFIG_HOME", oldConfig_);
        Restore("XDG_DATA_HOME", oldData_);
    }
    XdgSandbox(const XdgSandbox&) = delete;
    XdgSandbox& operator=(const XdgSandbox&) = delete;

    QString root() const { return dir_.path(); }
    QString config() const { return dir_.path() + QStringLiteral("/config"); }
    QString data() const { return dir_.path() + QStringLiteral("/data"); }

    static void Write(const QString& path, const QByteArray& bytes) {
        // QFile creates no folders, so the missing parents are made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        // A missing file and an empty one both read as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Sets the file's modification time far in the past, so any rewrite shows in it.
    static void Age(const QString& path) {
        QFile file(path);
        // Setting a time needs an open file; read-only leaves the contents alone.
        if (file.open(QIODevice::ReadOnly)) {
            file.setFileTime(kOld, QFileDevice::FileModificationTime);
        }
    }
    static bool IsAged(const QString& path) {
        return QFileInfo(path).lastModified().toUTC() == kOld;
    }

  private:
    static inline const QDateTime kOld = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

    static std::optional<QByteArray> Get(const char* name) {
        // Keeps an unset variable apart from an empty one, so Restore can unset it again.
        if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
        return qgetenv(name);
    }
    static void Restore(const char* name, const std::optional<QByteArray>& value) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }

    QTemporaryDir dir_;
    std::optional<QByteArray> oldConfig_;
    std::optional<QByteArray> oldData_;
};

}  // namespace plenwick::testing

// Readable failure messages for Qt strings in these tests.
static inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
static inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (const QString& text : list) {
        PrintTo(text, os);
        *os << ' ';
    }
    *os << '}';
}
