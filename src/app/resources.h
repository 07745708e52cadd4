#pragma once

#include <QImage>
#include <QImageReader>
#include <QString>
#include <QtGlobal>

// Makes sure the compiled-in sounds and icons are registered before one is read. Their resource
// object is named by nothing else; naming it here keeps it in every program that reads them.
// (Q_INIT_RESOURCE cannot stand inside a namespace.)
inline void InitPlenwickResources() {
    Q_INIT_RESOURCE(plenwick);
}

namespace plenwick {

// A compiled-in PNG icon, or a transparent 16x16 one in its place when it cannot be read. Read
// by Qt's own PNG reader alone: left to guess, Qt loads every image format plugin (and JPEG's
// library) to ask each whether it reads the file, on the way to the first frame.
inline QImage LoadIcon(const QString& resource) {
    QImageReader reader(resource, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) {
        image = QImage(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    return image;
}

}  // namespace plenwick
