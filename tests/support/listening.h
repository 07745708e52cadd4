#pragma once

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <QAccessible>

namespace plenwick {

// Makes the program behave as when a screen reader listens, on any platform, as Qt's own tests
// do. QAccessible::setActive alone only tells Qt's observers: whether anyone listens
// (QAccessible::isActive()) is the platform's to say, and a bridge says it only when a screen
// reader runs. False when the platform has no accessibility at all.
inline bool SetScreenReaderListening(bool listening) {
    QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility* accessibility = platform ? platform->accessibility() : nullptr;
    if (!accessibility) return false;
    accessibility->setActive(listening);  // which calls QAccessible::setActive
    return QAccessible::isActive() == listening;
}

}  // namespace plenwick
