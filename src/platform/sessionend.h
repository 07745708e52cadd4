#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace plenwick {

// What is written when the session ends, in order. Each step runs on its own: a failure of one
// is told on standard error, and the next still runs.
using TSavingSteps = std::vector<std::function<void()>>;

// Turns SIGTERM (logout, shutdown, kill), SIGHUP (the terminal went away) and SIGINT (Ctrl+C)
// into a call of `onSignal` from the event loop, where it may do anything: the handler itself
// only writes a byte into a pipe. While it lives it is the only handler of those signals; the
// previous ones come back when it goes.
class TStopSignals : public QObject {
  public:
    explicit TStopSignals(std::function<void()> onSignal);
    ~TStopSignals() override;
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

  private:
    void Drain();

    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// While it lives, a call of exit() runs the saving steps first. Qt's X11 platform calls exit()
// itself when the connection to the display breaks (the X server ended, the session was logged
// out), so no close of the window ever comes. The steps run inside exit(), perhaps with the
// display gone: they may use the writers of the files, but no Qt GUI call. Only one may live at a
// time.
class TSaveOnProcessExit {
  public:
    explicit TSaveOnProcessExit(TSavingSteps steps);
    ~TSaveOnProcessExit();
    TSaveOnProcessExit(const TSaveOnProcessExit&) = delete;
    TSaveOnProcessExit& operator=(const TSaveOnProcessExit&) = delete;

  private:
    TSavingSteps steps_;
};

// What main keeps for the window's lifetime, so that every way the session can end keeps the
// player's letters and settings. A stop signal closes `window` as Exit does and ends the event
// loop with code 0 (main then writes the settings on its way out); exit() runs `atExit`.
class TSessionEnd {
  public:
    TSessionEnd(QWidget& window, TSavingSteps atExit);

  private:
    TSaveOnProcessExit saveOnExit_;
    TStopSignals signals_;
};

}  // namespace plenwick
