#pragma once

#include <QString>

namespace plenwick {

// Why the window could not be shown, as one line for standard error, or an empty string when
// it can. Qt ends the whole process with an abort when its platform finds no display server,
// so this is asked before Qt starts.
//
// The platforms looked at are the ones Qt would try: those of a "-platform" argument, else of
// QT_QPA_PLATFORM. Only X ("xcb") and Wayland need a server; any other platform named (such as
// "offscreen") needs none, and no platform named at all leaves the choice to Qt. For X it
// connects to the display of a "-display" argument, else DISPLAY, exactly as Qt would and
// with its authorisation; for Wayland to the compositor's socket named by WAYLAND_DISPLAY
// ("wayland-0" when unset) in XDG_RUNTIME_DIR. Each connection is closed again at once.
QString NoDisplayReason(int argc, const char* const* argv);

}  // namespace plenwick
