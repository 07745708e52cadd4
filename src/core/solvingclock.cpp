/*
 * Adds up solving time as a counted sum plus the stretch since the last event. Setters and Finish
 * bank that stretch before changing their flag, so it is judged by the old state; Open starts
 * afresh.
 */
#include "core/solvingclock.h"

#include <algorithm>

namespace plenwick {

void TSolvingClock::CountUpTo(qint64 now) {
    // Elapsed reads since_, so it must run before since_ moves, or the stretch would be lost.
    counted_ = Elapsed(now);
    since_ = now;
}

void TSolvingClock::Open(qint64 keptMs, qint64 now) {
    counted_ = std::max<qint64>(keptMs, 0);
    since_ = now;
    started_ = false;
    finished_ = false;
}

void TSolvingClock::LettersChanged(qint64 now) {
    if (started_ || !aidsOn_) return;
    // The clock is not running yet, so this adds nothing and only moves since_ to now, keeping the
    // wait before the first letter out of the count.
    CountUpTo(now);
    started_ = true;
}

void TSolvingClock::SetAidsOn(bool on, qint64 now) {
    CountUpTo(now);
    aidsOn_ = on;
}

void TSolvingClock::SetWindowShown(bool shown, qint64 now) {
    CountUpTo(now);
    shown_ = shown;
}

void TSolvingClock::SetBoxOpen(bool open, qint64 now) {
    CountUpTo(now);
    boxOpen_ = open;
}

void TSolvingClock::Finish(qint64 now) {
    CountUpTo(now);
    finished_ = true;
}

bool TSolvingClock::Running() const {
    return aidsOn_ && started_ && shown_ && !boxOpen_ && !finished_;
}

qint64 TSolvingClock::Elapsed(qint64 now) const {
    // A steady clock never goes back; a caller's mistake must not take time off.
    return counted_ + (Running() ? std::max<qint64>(now - since_, 0) : 0);
}

QString ClockText(qint64 ms) {
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    const qint64 hours = seconds / 3600;
    const QLatin1Char zero('0');
    if (hours == 0) return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

}  // namespace plenwick
