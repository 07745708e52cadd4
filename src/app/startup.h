#pragma once

#include <QString>
#include <functional>

#include "app/dialogs.h"
#include "app/settings.h"

namespace plenwick {

class TMainForm;

// What main does beside the window: the steps before it is built, and the one on every way out.
// Their failures are shown in the standard error box and end nothing.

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
