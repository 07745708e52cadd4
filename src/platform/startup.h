#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <thread>

class QWidget;

namespace plenwick {

// What a start does beside the window, below the window's own code: tracing, the wait for the
// first frame, and the process's environment and warm-ups made before Qt starts.

// With PLENWICK_TRACE_STARTUP set, prints on standard error how long the process has been
// running when it reaches `stage`: once as the kernel counts it (to the clock tick, so the
// loading of the libraries shows), then to the tenth of a millisecond from the first stage.
// Unset, it tests one flag and prints nothing.
void TraceStartup(const char* stage);

// Runs `work` once from the event loop just after `window` has drawn its first frame, so that
// nothing the first frame does not need holds it up. A window that is never drawn (one its
// desktop keeps unmapped) gets it `latest` after this call all the same. Nothing runs once the
// window is gone.
void AfterFirstFrame(QWidget& window, std::function<void()> work,
                     std::chrono::milliseconds latest = std::chrono::seconds(1));

// Sets HOME to the account's home folder when it is unset or empty, so that the settings and
// the desktop's files never land below "/". Called before anything reads HOME.
void EnsureHomeIsSet();

// Where no D-Bus session bus is running (no address in the environment and no "bus" socket in
// the runtime folder), makes sure that nothing in the process, nor any program it starts, launches
// one: Qt's accessibility bridge and platform theme, SDL and xdg-open would each run dbus-launch,
// leaving a daemon behind. Where a bus runs, nothing changes. Called before any thread starts.
void LaunchNoSessionBus();

// Reads the fonts' configuration (fontconfig) on a thread of its own while Qt connects to the
// display, for the first frame's clues need it and the bare reading of some sixty files is
// more work than anything else on the way there. Qt later finds it read. Made before the
// QApplication, as Qt changes the locale and may change the environment that fontconfig reads
// meanwhile: it sets the locale Qt will set first, and it does nothing when the environment
// holds what Qt takes out of it (a desktop's start-up notification).
class TFontConfigWarmUp {
  public:
    TFontConfigWarmUp();
    ~TFontConfigWarmUp() { Finish(); }
    TFontConfigWarmUp(const TFontConfigWarmUp&) = delete;
    TFontConfigWarmUp& operator=(const TFontConfigWarmUp&) = delete;
    // Waits until the reading is done, so that Qt's first font does not read it all again.
    void Finish();

  private:
    std::thread thread_;
};

}  // namespace plenwick
