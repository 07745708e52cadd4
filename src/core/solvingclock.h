#pragma once

#include <QString>
#include <QtGlobal>

namespace plenwick {

// The time spent solving the open puzzle. It counts only while the player can be solving: the
// solving aids on, a letter changed since the puzzle opened, the window on screen, no box of
// ours waiting for an answer, and the puzzle not yet solved. Times are milliseconds of a steady
// clock that the caller reads and passes in, so that the rules are tested without waiting.
class TSolvingClock {
  public:
    // A puzzle opened with `keptMs` from its earlier sessions. It waits for the first change to
    // the letters; the aids, the window and the boxes stay as they were.
    void Open(qint64 keptMs, qint64 now);
    // The first change after the puzzle opened starts the count; with the aids off it does not.
    void LettersChanged(qint64 now);
    void SetAidsOn(bool on, qint64 now);
    void SetWindowShown(bool shown, qint64 now);
    void SetBoxOpen(bool open, qint64 now);
    // The puzzle is solved: the time stands until another puzzle opens.
    void Finish(qint64 now);

    qint64 Elapsed(qint64 now) const;
    bool Running() const;
    bool Started() const { return started_; }
    bool Finished() const { return finished_; }

  private:
    // Counts the time up to `now` under the state that held until then.
    void CountUpTo(qint64 now);

    qint64 counted_ = 0;  // up to `since_`
    qint64 since_ = 0;
    bool aidsOn_ = false;
    bool shown_ = false;
    bool boxOpen_ = false;
    bool started_ = false;
    bool finished_ = false;
};

// "0:07", "12:34", and with hours "1:02:03"; parts of a second are not shown.
QString ClockText(qint64 ms);

}  // namespace plenwick
