#pragma once

#include <QString>
#include <chrono>
#include <functional>

#include "app/dialogs.h"
#include "app/settings.h"

class QWidget;

namespace plenwick {

class TMainForm;

// What main does beside the window: the steps before it is built, and the one on every way out.
// Their failures are shown in the standard error box and end nothing.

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

// Runs `registerFileType`, then reads the last run's settings; a failure of either is shown in
// a box of its own and stops neither the other nor the window. Settings that could not be
// read are returned with what was read by then, the rest at their initial values, and are not
// written over at exit (see ReadSettings).
TSettings PrepareStart(IDialogs& dialogs, const std::function<void()>& registerFileType,
                       const QString& programDir);

// Writes the window's settings (marking, sounds, the file dialog's folder) when it goes out of
// scope, so that every return from main keeps them: the early ones after a cancelled dialog or a
// first puzzle that could not be opened too. Made after the window, it writes before the window
// goes.
class TSettingsOnExit {
  public:
    TSettingsOnExit(TMainForm& form, IDialogs& dialogs) : form_(form), dialogs_(dialogs) {}
    ~TSettingsOnExit();
    TSettingsOnExit(const TSettingsOnExit&) = delete;
    TSettingsOnExit& operator=(const TSettingsOnExit&) = delete;

  private:
    TMainForm& form_;
    IDialogs& dialogs_;
};

}  // namespace plenwick
