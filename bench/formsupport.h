#pragma once

// What the window benchmarks share: an application on the offscreen platform and boxes that
// answer themselves.
#include <benchmark/benchmark.h>

#include <QEvent>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/dialogs.h"
#include "app/mainform.h"
#include "application.h"
#include "puzzlegen.h"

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

// A window with a generated size x size puzzle, written in `dir`, opened as a player opens it
// but not shown yet. Null, with the benchmark marked as failed, when the puzzle can't be written.
inline std::unique_ptr<TMainForm> OpenGeneratedPuzzle(benchmark::State& state,
                                                      const QTemporaryDir& dir, int size) {
    EnsureApplication();
    const QString path = dir.filePath(QStringLiteral("bench.qxv"));
    if (!WritePuzzleFile(path, GeneratePuzzleJson(size, size))) {
        state.SkipWithError("cannot write the puzzle");
        return nullptr;
    }
    TMainFormOptions options;
    options.dialogs = std::make_unique<TQuietDialogs>();
    auto form = std::make_unique<TMainForm>(std::move(options));
    form->Initialize({path});
    return form;
}

// Counts a widget's paint events, to be sure that what was timed reached the screen.
class TPaintCounter : public QObject {
  public:
    long paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace plenwick::bench
