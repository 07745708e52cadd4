#pragma once

// What the window benchmarks share: an application on the offscreen platform and boxes that
// answer themselves.
#include <QFile>
#include <QString>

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

// Writes a puzzle for a benchmark to open; false when it can't.
inline bool WritePuzzleFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace plenwick::bench
