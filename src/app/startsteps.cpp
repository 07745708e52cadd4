#include "app/startsteps.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QWidget>
#include <utility>

#include "app/mainform.h"
#include "core/error.h"
#include "platform/sound.h"
#include "platform/startup.h"

namespace plenwick {

TSettings ReadStartSettings(IDialogs& dialogs, const QString& programDir) {
    TSettings settings;
    try {
        ReadSettings(settings, programDir);
    } catch (const TError& error) {
        ShowError(dialogs, nullptr, error);
    }
    return settings;
}

void RegisterFileTypeShowingFailure(IDialogs& dialogs, QWidget* parent,
                                    const std::function<void()>& registerFileType) {
    // A desktop that cannot learn the file type is no reason to trouble the game.
    try {
        registerFileType();
    } catch (const TError& error) {
        ShowError(dialogs, parent, error);
    }
}

TWindowIcon::TWindowIcon(QString file) : file_(std::move(file)) {
    qApp->installEventFilter(this);
}

void TWindowIcon::Set() {
    if (std::exchange(set_, true)) return;
    qApp->removeEventFilter(this);
    QApplication::setWindowIcon(QIcon(file_));
}

bool TWindowIcon::eventFilter(QObject* watched, QEvent* event) {
    // Shown, but not yet mapped: the icon is there when the desktop first sees the window.
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && !qobject_cast<TMainForm*>(watched))
        Set();
    return false;
}

void FinishStartAfterFirstFrame(QWidget& window, IDialogs& dialogs,
                                std::function<void()> registerFileType,
                                TBackgroundSoundPlayer* sound, TWindowIcon* icon) {
    AfterFirstFrame(
        window, [&window, &dialogs, registerFileType = std::move(registerFileType), sound, icon] {
            TraceStartup("first frame drawn");
            if (icon) icon->Set();
            // On its own thread, so it goes on while the file type is registered.
            if (sound) sound->StartOpening();
            RegisterFileTypeShowingFailure(dialogs, &window, registerFileType);
            TraceStartup("file type registered");
        });
}

TSettingsOnExit::~TSettingsOnExit() {
    try {
        WriteSettings(form_.CurrentSettings());
    } catch (const TError& error) {
        ShowError(dialogs_, form_.isVisible() ? &form_ : nullptr, error);
    }
}

TSavingSteps FormSavingSteps(TMainForm& form) {
    // Made now, before exit() could need it: what Qt makes on first use after the handler is
    // registered would be destroyed before the handler runs.
    (void)SettingsFilePath();
    return {[&form] { form.SaveLetters(); }, [&form] { WriteSettings(form.CurrentSettings()); }};
}

}  // namespace plenwick
