#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "app/dialogs.h"
#include "app/settings.h"
#include "platform/sessionend.h"

class QWidget;

namespace plenwick {

class TBackgroundSoundPlayer;
class TMainForm;

// The steps main takes beside the window that need the window's own kinds: the settings read
// before it, the work left until its first frame, and what every way out writes. Their failures
// are shown in the standard error box and end nothing.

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

// What every end of the session writes, in this order: the window's letters, then its settings.
// Runs inside exit() too (see TSaveOnProcessExit), so it uses only the writers and no Qt GUI call.
TSavingSteps FormSavingSteps(TMainForm& form);

}  // namespace plenwick
