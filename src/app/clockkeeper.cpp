#include "app/clockkeeper.h"

#include "storage/clockfile.h"

namespace plenwick {

namespace {

constexpr qint64 kSecond = 1000;

}  // namespace

TClockKeeper::TClockKeeper(QObject* parent) : QObject(parent) {
    steady_.start();
    tick_.setObjectName(QStringLiteral("clockTimer"));
    tick_.setSingleShot(true);
    // A coarse timer may fire a little early, and the text would then lag a second behind.
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, [this] { Follow(true); });
}

void TClockKeeper::Opened(const TPuzzle& p, bool progressFound) {
    puzzlePath_ = p.puzzlePath;
    format_ = p.format;
    progressFound_ = progressFound;
    loaded_ = false;
    written_.reset();
    clock_.Open(0, steady_.elapsed());
    if (aidsOn_) LoadKept();
    Follow(true);
}

void TClockKeeper::LoadKept() {
    if (loaded_) return;
    loaded_ = true;
    const QString path = ClockPathFor(puzzlePath_, format_);
    if (progressFound_) {
        written_ = ReadClock(path);
    } else {
        // Left from letters that are gone: it must not be taken for the time of new ones.
        RemoveClock(path);
    }
    clock_.Open(written_.value_or(0), steady_.elapsed());
}

void TClockKeeper::LettersChanged() {
    // Every keystroke comes here: only the first one with the aids on starts anything.
    if (!aidsOn_ || clock_.Started()) return;
    clock_.LettersChanged(steady_.elapsed());
    Follow();
}

void TClockKeeper::SetAidsOn(bool on) {
    if (on == aidsOn_) return;
    aidsOn_ = on;
    if (on) LoadKept();
    clock_.SetAidsOn(on, steady_.elapsed());
    Follow(on);
}

void TClockKeeper::SetWindowShown(bool shown) {
    clock_.SetWindowShown(shown, steady_.elapsed());
    Follow();
}

void TClockKeeper::SetBoxOpen(bool open) {
    clock_.SetBoxOpen(open, steady_.elapsed());
    Follow();
}

void TClockKeeper::Solved() {
    clock_.Finish(steady_.elapsed());
    // Also when the aids were off: a time left from earlier would belong to no letters.
    RemoveClock(ClockPathFor(puzzlePath_, format_));
    written_.reset();
    Follow();
}

void TClockKeeper::Save() {
    if (!loaded_ || clock_.Finished()) return;
    const qint64 ms = ElapsedMs();
    if (ms == written_.value_or(0)) return;
    if (WriteClock(ClockPathFor(puzzlePath_, format_), ms)) written_ = ms;
}

void TClockKeeper::Follow(bool always) {
    const qint64 ms = ElapsedMs();
    const QString text = ClockText(ms);
    if (always || text != shown_) {
        shown_ = text;
        emit TextChanged(text);
    }
    if (clock_.Running()) {
        tick_.start(int(kSecond - ms % kSecond));
    } else {
        tick_.stop();
    }
}

}  // namespace plenwick
