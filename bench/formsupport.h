#pragma once

// What the window benchmarks share: an application on the offscreen platform and boxes that
// answer themselves.
#include <QApplication>

#include "app/dialogs.h"

namespace plenwick::bench {

inline void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "plenwick_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the process ends
}

class TQuietDialogs : public IDialogs {
  public:
    QString OpenPuzzle(QWidget*, const QString&, const QString&) override { return {}; }
    bool ConfirmTryAnother(QWidget*) override { return false; }
    void Message(QWidget*, const QString&) override {}
    void Error(QWidget*, const QString&) override {}
};

}  // namespace plenwick::bench
