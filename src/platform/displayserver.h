#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

namespace plenwick {

// Why the window could not be shown, as one line for standard error, or an empty string when
// it can. Qt ends the whole process with an abort when its platform finds no display server,
// so TNoDisplayExit asks this when Qt is about to.
//
// The platforms looked at are the ones Qt would try: those of a "-platform" argument, else of
// QT_QPA_PLATFORM. Only X ("xcb") and Wayland need a server; any other platform named (such as
// "offscreen") needs none, and no platform named at all leaves the choice to Qt. For X it
// connects to the display of a "-display" argument, else DISPLAY, exactly as Qt would and
// with its authorisation; for Wayland to the compositor's socket named by WAYLAND_DISPLAY
// ("wayland-0" when unset) in XDG_RUNTIME_DIR. Each connection is closed again at once.
QString NoDisplayReason(int argc, const char* const* argv);

// Made just before the QApplication and dropped just after it, it turns Qt's giving up for want
// of a display server into the one line of NoDisplayReason on standard error and exit code 1,
// in place of Qt's abort. A start that has a display so pays for no connection of its own. What
// Qt says meanwhile is held back, to be passed on as usual once the application is made, or
// dropped for that one line. Only one may live at a time.
class TNoDisplayExit {
  public:
    // `argv` as main got it, before Qt takes its options out.
    TNoDisplayExit(int argc, const char* const* argv);
    ~TNoDisplayExit();
    TNoDisplayExit(const TNoDisplayExit&) = delete;
    TNoDisplayExit& operator=(const TNoDisplayExit&) = delete;

  private:
    static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text);
    void PassOnHeld();

    struct THeld {
        QtMsgType type;
        int line;
        const char* file;
        const char* function;
        const char* category;
        QString text;
    };
    std::vector<const char*> argv_;
    QtMessageHandler previous_;
    std::vector<THeld> held_;
};

}  // namespace plenwick
