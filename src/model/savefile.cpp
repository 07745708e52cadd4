#include "model/savefile.h"

#include <QSaveFile>

namespace plenwick {

QString ReplaceFileWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // Qt 6.4's commit() can report success after a short write on a full disk, so every step is
    // checked here. A write that stops part-way sets no error; writing the rest gets the
    // system's reason ("No space left on device").
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) break;
        done += n;
    }
    if (done != bytes.size() || !file.flush()) {
        QString reason = file.errorString();
        file.cancelWriting();
        file.commit();  // removes the temporary file
        return reason;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace plenwick
