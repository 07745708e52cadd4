/*
 * Catches each TError around the window's life where it arises and shows it in a box, so a failed
 * step neither stops the next one nor keeps the caller from its result.
 */
#include "app/startup.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "app/mainform.h"
#include "model/error.h"

namespace plenwick {

void EnsureHomeIsSet() {
    if (!qEnvironmentVariableIsEmpty("HOME")) return;
    const passwd* account = getpwuid(getuid());
    // The last argument makes setenv replace a HOME that is set but empty; with 0 the empty value
    // would stay.
    if (account && account->pw_dir && *account->pw_dir) setenv("HOME", account->pw_dir, 1);
}

TSettings PrepareStart(IDialogs& dialogs, const std::function<void()>& registerFileType,
                       const QString& programDir) {
    // A desktop that cannot learn the file type is no reason to forget the player's choices.
    try {
        registerFileType();
    } catch (const TError& error) {
        ShowError(dialogs, nullptr, error);
    }
    TSettings settings;
    try {
        ReadSettings(settings, programDir);
    } catch (const TError& error) {
        ShowError(dialogs, nullptr, error);
    }
    return settings;
}

TSettingsOnExit::~TSettingsOnExit() {
    try {
        // A TError that left this destructor would end the program.
        WriteSettings(form_.CurrentSettings());
    } catch (const TError& error) {
        ShowError(dialogs_, form_.isVisible() ? &form_ : nullptr, error);
    }
}

}  // namespace plenwick
