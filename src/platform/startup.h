#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <thread>

#include "app/dialogs.h"
#include "app/settings.h"

class QWidget;

namespace plenwick {

class TBackgroundSoundPlayer;
class TMainForm;

// What main does beside the window: the steps before it is built, those that wait until it has
// been drawn, and the one on every way out. Their failures are shown in the standard error box
// and end nothing.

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

// Grows the heap once by about what a start needs and maps its pages in one go (see
// model/pages.h), so that the window's first frame does not wait on a fault for every fresh
// page. From here on the heap keeps that much room at its top when it grows or shrinks.
void PrepareHeapForStart();

// Sets HOME to the account's home folder when it is unset or empty, so that the settings and
// the desktop's files never land below "/". Called before anything reads HOME.
void EnsureHomeIsSet();

// When no D-Bus session bus can be found and none can be launched either (dbus-launch is not
// installed), says so in the environment. Without it, every user of the bus in the process
// (Qt's accessibility as the window shows, SDL's audio) would first try to launch one, each
// time at the cost of a new process, to the same end: no bus. Where a bus is reachable or could
// be launched, nothing changes. Called before any thread starts.
void SkipHopelessBusLaunch();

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

// Reads the last run's settings; a failure is shown in a box and stops neither the window nor
// the file type's registration. Settings that could not be read are returned with what was
// read by then, the rest at their initial values, and are not written over at exit (see
// ReadSettings).
TSettings ReadStartSettings(IDialogs& dialogs, const QString& programDir);

// Runs `registerFileType`; a failure is shown in a box over `parent` and ends nothing.
void RegisterFileTypeShowingFailure(IDialogs& dialogs, QWidget* parent,
                                    const std::function<void()>& registerFileType);

// The application's window icon, which the desktop's task list shows and no frame of the main
// window needs: Set() sets it, and so does any other window that shows before then, such as the
// file dialog or a box, as it shows.
class TWindowIcon : public QObject {
  public:
    explicit TWindowIcon(QString file);
    // Sets it the first time; later calls do nothing.
    void Set();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString file_;
    bool set_ = false;
};

// The start-up work the first frame does not need, done just after it (see AfterFirstFrame):
// the window icon is set, the sound device starts opening in the background, then the file type
// is registered, its failure shown over the window.
void FinishStartAfterFirstFrame(QWidget& window, IDialogs& dialogs,
                                std::function<void()> registerFileType,
                                TBackgroundSoundPlayer* sound, TWindowIcon* icon);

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
