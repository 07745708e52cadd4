#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "core/puzzle.h"
#include "core/solvingclock.h"

namespace plenwick {

// The open puzzle's solving clock, read from a steady clock, and its file. The time kept for a
// puzzle is read only once the aids are on for it, and written only with its letters and only
// when it changed, so that with the aids off no clock file is read or made. Nothing here ever
// reports a failure: a time that can't be kept is simply not kept.
class TClockKeeper : public QObject {
    Q_OBJECT
  public:
    explicit TClockKeeper(QObject* parent = nullptr);

    // A puzzle opened; `progressFound` when its progress was there to restore. A clock whose
    // progress is gone starts at zero.
    void Opened(const TPuzzle& p, bool progressFound);
    void LettersChanged();
    void SetAidsOn(bool on);
    void SetWindowShown(bool shown);
    void SetBoxOpen(bool open);
    // The puzzle is solved: the clock stops, and its file goes as the progress does.
    void Solved();
    // The letters were just written: the time goes with them when it changed.
    void Save();

    QString Text() const { return ClockText(ElapsedMs()); }
    qint64 ElapsedMs() const { return clock_.Elapsed(steady_.elapsed()); }
    bool Running() const { return clock_.Running(); }

  signals:
    // Each second while it runs, and whenever the time shown changes otherwise (a puzzle
    // opened, the aids switched on).
    void TextChanged(const QString& text);

  private:
    // The kept time, the first time it is needed for the open puzzle.
    void LoadKept();
    // Shows the time when it changed, and waits for the next whole second while it runs.
    void Follow(bool always = false);

    QElapsedTimer steady_;
    QTimer tick_;
    TSolvingClock clock_;
    QString puzzlePath_;
    TPuzzleFormat format_ = TPuzzleFormat::Qxv;
    bool aidsOn_ = false;
    bool progressFound_ = false;
    bool loaded_ = false;
    std::optional<qint64> written_;  // what the file holds, as far as we know
    QString shown_;
};

}  // namespace plenwick
