#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace plenwick {

class TMainForm;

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

// While it lives, a call of exit() writes the window's letters and settings first. Qt's X11
// platform calls exit() itself when the connection to the display breaks (the X server ended,
// the session was logged out), so no close of the window ever comes. Only one may live at a time.
class TSaveOnProcessExit {
  public:
    explicit TSaveOnProcessExit(TMainForm& form);
    ~TSaveOnProcessExit();
    TSaveOnProcessExit(const TSaveOnProcessExit&) = delete;
    TSaveOnProcessExit& operator=(const TSaveOnProcessExit&) = delete;
};

// What main keeps for the window's lifetime, so that every way the session can end keeps the
// player's letters and settings. A stop signal closes the window as Exit does and ends the
// event loop with code 0; the settings are then written on main's way out.
class TSessionEnd {
  public:
    explicit TSessionEnd(TMainForm& form);

  private:
    TSaveOnProcessExit saveOnExit_;
    TStopSignals signals_;
};

}  // namespace plenwick
