#pragma once

// One application for every benchmark in the program, on the offscreen platform unless one is
// named. Fonts need a GUI application; the window's benchmarks need it to be a widget one.
#include <QCoreApplication>

#if __has_include(<QApplication>)
#include <QApplication>
#else
#include <QGuiApplication>
#endif

namespace plenwick::bench {

inline void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // On a real display a window repaints from a timer that waits 5 ms by default; without the
    // wait, a benchmark can time its keystrokes up to the paint they cause.
    if (qEnvironmentVariableIsEmpty("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    static int argc = 1;
    static char name[] = "plenwick_bench";
    static char* argv[] = {name, nullptr};
#if __has_include(<QApplication>)
    new QApplication(argc, argv);  // lives until the process ends
#else
    new QGuiApplication(argc, argv);
#endif
}

}  // namespace plenwick::bench
