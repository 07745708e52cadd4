#include "app/windowplacement.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <algorithm>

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

void CentreOnWorkArea(QWidget& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect work = screen->availableGeometry();
    window.move((work.width() - window.width()) / 2, (work.height() - window.height()) / 2);
}

void CentreOnDesktop(QWidget& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect desk = screen->virtualGeometry();
    const int left = desk.width() / 2 + desk.left() - window.width() / 2;
    const int top = desk.height() / 2 + desk.top() - window.height() / 2;
    window.move(std::max(left, desk.left()), std::max(top, desk.top()));
}

QRect WorkArea(const QWidget& window) {
    QScreen* screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void KeepInsideWorkArea(QWidget& window) {
    const QRect work = WorkArea(window);
    if (work.isEmpty()) return;
    const QRect frame = window.frameGeometry();
    const int left =
        std::max(std::min(frame.left(), work.right() + 1 - frame.width()), work.left());
    const int top = std::max(std::min(frame.top(), work.bottom() + 1 - frame.height()), work.top());
    if (left != frame.left() || top != frame.top()) window.move(left, top);
}

}  // namespace plenwick
