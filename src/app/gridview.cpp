#include "app/gridview.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/gridaccessible.h"

namespace plenwick {

namespace {

// How far one notch of the wheel pans the view.
constexpr int kCellsPerWheelNotch = 3;
// How many cells, at most, the view keeps between the cursor and its edge.
constexpr int kCursorMarginCells = 2;
// Fewer device pixel rows than QPainter copies on several threads.
constexpr int kRowsPerCopy = 64;

int Ceil(double value) {
    return int(std::ceil(value - 1e-9));
}

int Floor(double value) {
    return int(std::floor(value + 1e-9));
}

}  // namespace

TGridView::TGridView(const TPuzzle& puzzle, std::function<void(QPoint)> onPressed, QWidget* parent)
    : QWidget(parent), puzzle_(puzzle), onPressed_(std::move(onPressed)) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The keyboard focus rests on the grid, so that assistive technology follows its cursor
    // cell; the keys it does not take go on to the window.
    setFocusPolicy(Qt::StrongFocus);
}

QSize TGridView::DeviceGridSize() const {
    return scale_.GridSize(puzzle_.columns, puzzle_.rows);
}

QSize TGridView::GridSize() const {
    const TGridScale scale = TGridScale::ForRatio(devicePixelRatioF());
    if (scale.IsUnscaled()) return GridBitmapSize(puzzle_);
    const QSize device = scale.GridSize(puzzle_.columns, puzzle_.rows);
    return {Ceil(device.width() / scale.ratio), Ceil(device.height() / scale.ratio)};
}

void TGridView::SetViewSize(QSize size, bool afresh) {
    scale_ = TGridScale::ForRatio(devicePixelRatioF());
    size = size.boundedTo(GridSize()).expandedTo(QSize(0, 0));
    whole_ = scale_.IsUnscaled() && size == GridBitmapSize(puzzle_);
    resize(size);
    // The device pixels wholly inside the widget. Where the screen is not a whole number of
    // widget pixels wide, a window as wide as the screen reaches part of a device pixel past its
    // edge; an image rounded up to that pixel would put the grid's far edge there, off screen.
    // A widget GridSize() wide still holds the whole grid.
    const QSize device =
        whole_ ? size
               : QSize(Floor(size.width() * scale_.ratio), Floor(size.height() * scale_.ratio));
    const qreal ratio = whole_ ? 1.0 : scale_.ratio;
    if (afresh || image_.size() != device || image_.devicePixelRatio() != ratio) {
        image_ = QImage();  // never two grid images at once
        // A view of a large grid is a screenful of pixels, which the bitmap's huge pages make
        // far quicker to touch first; white until the next Draw paints it.
        image_ = TGridRenderer::NewBitmap(device);
        image_.setDevicePixelRatio(ratio);
    }
    MoveTo(whole_ ? QPoint() : origin_);
    drawnOrigin_ = origin_;
    dirty_ = rect();
}

void TGridView::MoveTo(QPoint origin) {
    const QSize room = DeviceGridSize() - image_.size();
    origin_ = QPoint(std::clamp(origin.x(), 0, std::max(room.width(), 0)),
                     std::clamp(origin.y(), 0, std::max(room.height(), 0)));
}

void TGridView::Draw(int windowWidth, int windowHeight) {
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    if (image_.isNull() || !puzzle_.IsInside(puzzle_.cursor.column, puzzle_.cursor.row)) return;
    // Moved to a screen of another ratio: the same view, at the new one.
    if (!(TGridScale::ForRatio(devicePixelRatioF()) == scale_)) SetViewSize(size(), true);
    if (whole_) {
        dirty_ += renderer_.Redraw(image_, puzzle_, windowWidth, windowHeight);
        return;
    }
    const QRegion painted = renderer_.DrawView(image_, puzzle_, origin_, scale_);
    if (drawnOrigin_ != origin_) ShiftShown(drawnOrigin_ - origin_);
    drawnOrigin_ = origin_;
    for (const QRect& rect : painted) dirty_ += ToWidget(rect);
}

void TGridView::ShiftShown(QPoint devicePixels) {
    // The pixels the view kept are moved where they are shown, so that only the strip the image
    // had painted afresh is repainted; a repaint of all of it would copy the whole view. A move
    // that is not a whole number of widget pixels, or goes past the view, repaints it all.
    const qreal ratio = image_.devicePixelRatio();
    const int wholeRatio = int(std::lround(ratio));
    const QPoint shift = devicePixels / wholeRatio;
    const bool exact = ratio == wholeRatio && shift * wholeRatio == devicePixels;
    if (!exact || std::abs(shift.x()) >= width() || std::abs(shift.y()) >= height() ||
        WhollyDirty()) {
        dirty_ = rect();
        shift_ = QPoint();
        return;
    }
    dirty_.translate(shift);
    dirty_ &= rect();
    shift_ += shift;
}

bool TGridView::WhollyDirty() const {
    return (QRegion(rect()) - dirty_).isEmpty();
}

void TGridView::Repaint() {
    // Qt moves the pixels it shows and the parts still waiting for a repaint alike, and repaints
    // what came into sight, or all of it when the move would take pixels not yet painted.
    if (!shift_.isNull() && !WhollyDirty()) scroll(shift_.x(), shift_.y());
    shift_ = QPoint();
    update(dirty_);
    dirty_ = QRegion();
}

QRect TGridView::ToWidget(const QRect& devicePixels) const {
    const qreal ratio = image_.devicePixelRatio();
    return QRectF(devicePixels.x() / ratio, devicePixels.y() / ratio, devicePixels.width() / ratio,
                  devicePixels.height() / ratio)
        .toAlignedRect();
}

QRect TGridView::DeviceCell(int column, int row) const {
    // From the cell's left and top edges through the next cells'; the grid's bottom edge is the
    // clue panel's separator line, below the view.
    const QRect cell(column * scale_.cell + scale_.edge, row * scale_.cell + scale_.edge,
                     scale_.cell + scale_.line, scale_.cell + scale_.line);
    return cell & QRect(QPoint(), DeviceGridSize());
}

QRect TGridView::CursorCell() const {
    return DeviceCell(puzzle_.cursor.column, puzzle_.cursor.row);
}

QRect TGridView::CellRect(int column, int row) const {
    return ToWidget(DeviceCell(column, row).translated(-origin_));
}

bool TGridView::ShowsCursor() const {
    return whole_ || QRect(origin_, image_.size()).contains(CursorCell());
}

bool TGridView::FollowCursor() {
    if (whole_ || !puzzle_.IsInside(puzzle_.cursor.column, puzzle_.cursor.row)) return false;
    const QRect cell = CursorCell();
    // One axis at a time: the cell kept a margin inside the view where the view is large
    // enough for it.
    const auto follow = [&](int start, int end, int origin, int view) {
        const int margin =
            std::clamp((view - scale_.cell - scale_.line) / 2, 0, kCursorMarginCells * scale_.cell);
        if (start - margin < origin) return start - margin;
        if (end + margin > origin + view) return end + margin - view;
        return origin;
    };
    const QPoint before = origin_;
    MoveTo({follow(cell.left(), cell.right() + 1, origin_.x(), image_.width()),
            follow(cell.top(), cell.bottom() + 1, origin_.y(), image_.height())});
    return origin_ != before;
}

QPoint TGridView::CellAt(QPoint pixel) const {
    if (whole_) return {CellAtPixel(pixel.x()), CellAtPixel(pixel.y())};
    const auto device = [&](int logical, int origin) {
        return scale_.CellAt(int(std::floor(logical * scale_.ratio)) + origin);
    };
    return {device(pixel.x(), origin_.x()), device(pixel.y(), origin_.y())};
}

void TGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!whole_) {
        // The image is a ring at the screen's ratio (see TGridRenderer::DrawView): each part is
        // copied pixel for pixel from where the ring keeps it.
        const qreal ratio = image_.devicePixelRatio();
        const QRect shown(origin_, image_.size());
        // The part of a device pixel past the image, at the right and the bottom, is white; the
        // image is drawn over whatever of the strips it covers.
        const int coveredWidth = int(image_.width() / ratio);
        const int coveredHeight = int(image_.height() / ratio);
        painter.fillRect(QRect(coveredWidth, 0, width() - coveredWidth, height()), Qt::white);
        painter.fillRect(QRect(0, coveredHeight, width(), height() - coveredHeight), Qt::white);
        for (const QRect& rect : event->region()) {
            const QRect inGrid = QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio,
                                        rect.height() * ratio)
                                     .toAlignedRect()
                                     .translated(origin_) &
                                 shown;
            ForEachRingPiece(inGrid, image_.size(), [&](QPoint base, const QRect& piece) {
                // In bands: QPainter shares a taller copy out among threads and waits for them,
                // which costs a strip far more than the copy itself when the cores are busy.
                for (int top = piece.top(); top <= piece.bottom(); top += kRowsPerCopy) {
                    const int rows = std::min(kRowsPerCopy, piece.bottom() + 1 - top);
                    QImage part(image_.constScanLine(top) + piece.left() * 4, piece.width(), rows,
                                image_.bytesPerLine(), image_.format());
                    part.setDevicePixelRatio(ratio);
                    painter.drawImage(QPointF(QPoint(piece.left(), top) + base - origin_) / ratio,
                                      part);
                }
            });
        }
        return;
    }
    // Each rectangle is drawn from a view of the image's own pixels: given the whole image and
    // a source rectangle QPainter converts all of it first, and two cursor cells far apart
    // would have their bounding box copied.
    for (const QRect& rect : event->region()) {
        const QRect part = rect & image_.rect();
        if (part.isEmpty()) continue;
        const QImage view(image_.constScanLine(part.top()) + part.left() * (image_.depth() / 8),
                          part.width(), part.height(), image_.bytesPerLine(), image_.format());
        painter.drawImage(part.topLeft(), view);
    }
}

void TGridView::focusInEvent(QFocusEvent*) {
    // The grid shows no focus of its own: where Qt would repaint the widget, nothing is. Qt
    // tells of the grid as a whole taking the focus after this; a listener then wants to hear
    // the cell it lands on.
    if (QAccessible::isActive())
        QTimer::singleShot(0, this, [this] { TellGridCursor(*this, true); });
}

void TGridView::focusOutEvent(QFocusEvent*) {
    // Nor when it loses the focus.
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

void TGridView::wheelEvent(QWheelEvent* event) {
    if (whole_) return QWidget::wheelEvent(event);
    // A touchpad reports pixels, a wheel notches of 120.
    QPointF delta = QPointF(event->pixelDelta()) * scale_.ratio;
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) * (kCellsPerWheelNotch * scale_.cell) / 120.0;
    if (event->modifiers() & Qt::ShiftModifier && delta.x() == 0) delta = QPointF(delta.y(), 0);
    const QPoint before = origin_;
    MoveTo(origin_ - delta.toPoint());
    event->accept();
    if (origin_ == before) return;
    // Panning may leave the cursor out of view; the next key, command or click brings it back.
    Draw(windowWidth_, windowHeight_);
    Repaint();
}

}  // namespace plenwick
