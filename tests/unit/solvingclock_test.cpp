/*
 * Feeds a solving clock scripted events at made-up moments and checks how much time it has counted
 * and whether it is running. Each helper wraps one call on the clock as a TEvent, and a table row
 * lists such events, a moment to read the clock and the values expected. No row waits for real
 * time, since moments are passed in as numbers. A second table checks how milliseconds are written
 * as text.
 */
#include "core/solvingclock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace plenwick;

namespace {

// One thing that happens to the clock at a moment, in milliseconds.
struct TEvent {
    qint64 at;
    std::function<void(TSolvingClock&, qint64)> happen;
};

// The flag is captured by value because the lambda runs after this function has returned, when a
// reference to the parameter would dangle.
TEvent Aids(qint64 at, bool on) {
    return {at, [on](TSolvingClock& c, qint64 now) { c.SetAidsOn(on, now); }};
}
TEvent Shown(qint64 at, bool shown) {
    return {at, [shown](TSolvingClock& c, qint64 now) { c.SetWindowShown(shown, now); }};
}
TEvent Box(qint64 at, bool open) {
    return {at, [open](TSolvingClock& c, qint64 now) { c.SetBoxOpen(open, now); }};
}
TEvent Letter(qint64 at) {
    return {at, [](TSolvingClock& c, qint64 now) { c.LettersChanged(now); }};
}
TEvent Solved(qint64 at) {
    return {at, [](TSolvingClock& c, qint64 now) { c.Finish(now); }};
}
// Opening replaces the counted time and waits for a new letter, but the aids and window states
// carry over: after Opened(0, 60000) and Letter(1000), a reading at 3000 gives 60000 + 2000.
TEvent Opened(qint64 at, qint64 kept) {
    return {at, [kept](TSolvingClock& c, qint64 now) { c.Open(kept, now); }};
}

}  // namespace

// A letter must have started the count, and then the aids must be on, the window shown and no box
// open. Pauses may overlap: with a letter at 0, a box open from 1000 to 3000 and the window hidden
// from 2000 to 4000, a reading at 5000 gives 1000 + 1000.
TEST(SolvingClock, CountsOnlyWhileThePlayerCanBeSolving) {
    struct Case {
        const char* name;
        std::vector<TEvent> events;
        qint64 readAt;
        qint64 expected;
        bool running;
    } cases[] = {
        {"waits for the first letter after opening",
         {Aids(0, true), Shown(0, true), Letter(5000)},
         8000,
         3000,
         true},
        {"never started: no letter changed", {Aids(0, true), Shown(0, true)}, 9000, 0, false},
        {"later letters change nothing",
         {Aids(0, true), Shown(0, true), Letter(1000), Letter(2000), Letter(4000)},
         6000,
         5000,
         true},
        {"a letter with the aids off starts nothing",
         {Shown(0, true), Letter(1000), Aids(2000, true)},
         7000,
         0,
         false},
        {"the aids switched on after a letter wait for the next one",
         {Shown(0, true), Letter(1000), Aids(2000, true), Letter(3000)},
         7000,
         4000,
         true},
        {"the aids switched off and on again pause it",
         {Aids(0, true), Shown(0, true), Letter(0), Aids(2000, false), Aids(5000, true)},
         6000,
         3000,
         true},
        {"stands while the window is minimised or hidden",
         {Aids(0, true), Shown(0, true), Letter(0), Shown(1000, false), Shown(4000, true)},
         5000,
         2000,
         true},
        {"starts only once the window shows",
         {Aids(0, true), Letter(1000), Shown(3000, true)},
         4000,
         1000,
         true},
        {"stands while a box waits",
         {Aids(0, true), Shown(0, true), Letter(0), Box(1000, true), Box(9000, false)},
         9500,
         1500,
         true},
        {"a box and a minimised window together",
         {Aids(0, true), Shown(0, true), Letter(0), Box(1000, true), Shown(2000, false),
          Box(3000, false), Shown(4000, true)},
         5000,
         2000,
         true},
        {"stops when solved",
         {Aids(0, true), Shown(0, true), Letter(0), Solved(2500), Letter(3000), Shown(3500, true)},
         10000,
         2500,
         false},
        {"a kept time goes on from where it was",
         {Aids(0, true), Shown(0, true), Opened(0, 60000), Letter(1000)},
         3000,
         62000,
         true},
        {"opening another puzzle starts from its own time and waits",
         {Aids(0, true), Shown(0, true), Letter(0), Opened(4000, 700)},
         9000,
         700,
         false},
        {"opening after solving counts again",
         {Aids(0, true), Shown(0, true), Letter(0), Solved(1000), Opened(2000, 0), Letter(3000)},
         4000,
         1000,
         true},
        {"a moment before the last one takes no time off",
         {Aids(0, true), Shown(0, true), Letter(2000)},
         1000,
         0,
         true},
    };
    for (const Case& c : cases) {
        // Rows that leave out Aids or Shown rely on a new clock beginning with the aids off and
        // the window not shown.
        TSolvingClock clock;
        for (const TEvent& e : c.events) e.happen(clock, e.at);
        EXPECT_EQ(clock.Elapsed(c.readAt), c.expected) << c.name;
        EXPECT_EQ(clock.Running(), c.running) << c.name;
    }
}

// Part seconds are dropped, not rounded, so 59999 still reads 0:59. Minutes are padded only once
// there are hours: 3723000 ms is 3600 + 120 + 3 seconds, or 1:02:03. Hours run on past 99, and a
// negative time reads as zero.
TEST(SolvingClock, TextShowsMinutesAndSecondsAndHoursOnceThere) {
    struct Case {
        qint64 ms;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {999, "0:00"},
        {7000, "0:07"},
        {59999, "0:59"},
        {60000, "1:00"},
        {754000, "12:34"},
        {3599999, "59:59"},
        {3600000, "1:00:00"},
        {3723000, "1:02:03"},
        {36000000, "10:00:00"},
        {360000000, "100:00:00"},
        {-5, "0:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(ClockText(c.ms), QString::fromLatin1(c.text)) << c.ms;
}
