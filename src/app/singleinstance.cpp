#include "app/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace plenwick {

QString DefaultLockFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}

bool AcquireSingleInstance(const QString& lockFolder) {
    QDir().mkpath(lockFolder);
    const QByteArray path =
        QFile::encodeName(lockFolder + QStringLiteral("/Quarnel Plenwick.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without a lock file we cannot tell; running beats refusing to start.
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The descriptor is deliberately never closed: the lock lives as long as the process.
    return true;
}

}  // namespace plenwick
