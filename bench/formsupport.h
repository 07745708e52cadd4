#pragma once

// What the window benchmarks share: an application on the offscreen platform and boxes that
// answer themselves.
#include "app/dialogs.h"
#include "application.h"

namespace plenwick::bench {

class TQuietDialogs : public IDialogs {
  public:
    QString OpenPuzzle(QWidget*, const QString&, const QString&) override { return {}; }
    bool ConfirmTryAnother(QWidget*) override { return false; }
    void Message(QWidget*, const QString&) override {}
    void Error(QWidget*, const QString&) override {}
    bool RetrySave(QWidget*, const QString&) override { return false; }
};

}  // namespace plenwick::bench
