#include "platform/resources.h"

#include <png.h>

#include <QFile>

namespace plenwick {

// Decoded by libpng, which Qt's own PNG reader uses as well: a QImageReader first reads the
// descriptions of every image format plugin installed, to learn whether one of them claims PNG,
// and these icons are on the way to the first frame.
QImage LoadIcon(const QString& resource) {
    QImage image;
    QFile file(resource);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size()))) {
            // QImage's ARGB32 is a native-endian word per pixel, alpha not premultiplied.
            png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
            QImage decoded(int(png.width), int(png.height), QImage::Format_ARGB32);
            if (!decoded.isNull() && png_image_finish_read(&png, nullptr, decoded.bits(),
                                                           int(decoded.bytesPerLine()), nullptr))
                image = decoded;
            png_image_free(&png);
        }
    }
    if (image.isNull()) {
        image = QImage(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    return image;
}

}  // namespace plenwick
