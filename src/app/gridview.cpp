#include "app/gridview.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace plenwick {

TGridView::TGridView(const QImage& image, std::function<void(QPoint)> onPressed, QWidget* parent)
    : QWidget(parent), image_(image), onPressed_(std::move(onPressed)) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGridView::paintEvent(QPaintEvent* event) {
    // Each rectangle is drawn from a view of the image's own pixels: given the whole image and
    // a source rectangle QPainter converts all of it first, and two cursor cells far apart
    // would have their bounding box copied.
    QPainter painter(this);
    for (const QRect& rect : event->region()) {
        const QRect part = rect & image_.rect();
        if (part.isEmpty()) continue;
        const QImage view(image_.constScanLine(part.top()) + part.left() * (image_.depth() / 8),
                          part.width(), part.height(), image_.bytesPerLine(), image_.format());
        painter.drawImage(part.topLeft(), view);
    }
}

void TGridView::mousePressEvent(QMouseEvent* event) {
    onPressed_(event->position().toPoint());
    // The right button goes on to open the context menu.
    event->ignore();
}

void TGridView::mouseMoveEvent(QMouseEvent* event) {
    setCursor(Qt::CrossCursor);
    QWidget::mouseMoveEvent(event);
}

}  // namespace plenwick
