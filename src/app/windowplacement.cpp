#include "app/windowplacement.h"

#include <xcb/xcb.h>

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace plenwick {

void ApplyPlayingWindowLook(QWidget& window) {
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The taskbar shows the window's title on Linux; the program's name is what players look for.
    window.setWindowTitle(QStringLiteral("Plenwick"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(11);
    window.setFont(font);
    window.setFocusPolicy(Qt::StrongFocus);
}

QRect WorkAreaFor(const QWidget& window) {
    QScreen* screen = window.isVisible() ? window.screen() : nullptr;
    // A window that is not shown yet goes where the player is looking: with two monitors side
    // by side, the middle of the whole desktop is the seam between them. Asking where the
    // pointer is waits on the display server, and the window is sized several times at start.
    if (!screen && QGuiApplication::screens().size() > 1)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void CentreOnScreen(QWidget& window) {
    const QRect work = WorkAreaFor(window);
    if (work.isEmpty()) return;
    const int left = work.left() + (work.width() - window.width()) / 2;
    const int top = work.top() + (work.height() - window.height()) / 2;
    window.move(std::max(left, work.left()), std::max(top, work.top()));
}

void EnableMoving(QWidget& window) {
    new TDragToMove(window);
    new TServerPosition(window);
}

TDragToMove::TDragToMove(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
}

bool TDragToMove::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            // A press a child ignored (the grid passes every press on, for the context menu)
            // arrives here too; it stays the child's.
            if (press->button() != Qt::LeftButton || window_.childAt(press->position().toPoint()))
                return false;
            QWindow* handle = window_.windowHandle();
            if (handle && handle->startSystemMove()) return true;
            dragging_ = true;
            grab_ = press->globalPosition().toPoint() - window_.pos();
            return true;
        }
        case QEvent::MouseMove:
            if (!dragging_) return false;
            window_.move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - grab_);
            return true;
        case QEvent::MouseButtonRelease:
            if (!dragging_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            dragging_ = false;
            return true;
        default:
            return false;
    }
}

TServerPosition::TServerPosition(QWidget& window) : QObject(&window), window_(window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    // A window manager takes a window in within a few milliseconds.
    settled_.setSingleShot(true);
    settled_.setInterval(200);
    connect(&settled_, &QTimer::timeout, this, [this] { Check(); });
    window.installEventFilter(this);
}

bool TServerPosition::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) return false;
    if (event->type() == QEvent::Show || (event->type() == QEvent::Move && event->spontaneous())) {
        Check();
        settled_.start();
    }
    return false;
}

void TServerPosition::Check() {
    if (!window_.isVisible()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    const auto id = xcb_window_t(window_.winId());
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (!geometry) return;
    xcb_translate_coordinates_reply_t* where = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr);
    if (where && QPoint(where->dst_x, where->dst_y) != window_.pos()) {
        // A synthetic ConfigureNotify carries root coordinates, and Qt takes them as they are.
        xcb_configure_notify_event_t notice{};
        notice.response_type = XCB_CONFIGURE_NOTIFY;
        notice.event = id;
        notice.window = id;
        notice.above_sibling = XCB_NONE;
        notice.x = where->dst_x;
        notice.y = where->dst_y;
        notice.width = geometry->width;
        notice.height = geometry->height;
        char buffer[32] = {};  // the size of every X event
        static_assert(sizeof notice <= sizeof buffer);
        std::memcpy(buffer, &notice, sizeof notice);
        xcb_send_event(connection, 0, id, XCB_EVENT_MASK_STRUCTURE_NOTIFY, buffer);
        xcb_flush(connection);
    }
    std::free(where);
    std::free(geometry);
}

void KeepInsideWorkArea(QWidget& window) {
    const QRect work = WorkAreaFor(window);
    if (work.isEmpty()) return;
    const QRect frame = window.frameGeometry();
    const int left =
        std::max(std::min(frame.left(), work.right() + 1 - frame.width()), work.left());
    const int top = std::max(std::min(frame.top(), work.bottom() + 1 - frame.height()), work.top());
    if (left != frame.left() || top != frame.top()) window.move(left, top);
}

}  // namespace plenwick
