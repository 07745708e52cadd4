#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <memory>
#include <optional>

#include "app/commandline.h"
#include "app/dialogs.h"
#include "app/mainform.h"
#include "app/startsteps.h"
#include "platform/displayserver.h"
#include "platform/registration.h"
#include "platform/sessionend.h"
#include "platform/singleinstance.h"
#include "platform/sound.h"
#include "platform/startup.h"
#include "storage/files.h"

using namespace plenwick;

namespace {

// A failure while the first puzzle opens ends the program; the box says what kind of failure
// it was and which program met it.
void ShowApplicationError(const TError& error) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    error.kind() + QStringLiteral(" in ") +
                        QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) +
                        QStringLiteral(":\n") + error.message(),
                    QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace

int main(int argc, char** argv) {
    TraceStartup("main");
    // Help, the version and a mistyped option are answered on the terminal, before any window,
    // lock or hand-over.
    TCommandLine commandLine = ReadCommandLine(argc, argv);
    if (const std::optional<int> answered = AnswerCommandLine(commandLine)) return *answered;
    int qtArgc = int(commandLine.qtArguments.size()) - 1;
    char** const qtArgv = commandLine.qtArguments.data();
    const std::optional<QByteArray>& puzzle = commandLine.puzzle;

    EnsureHomeIsSet();
    LaunchNoSessionBus();
    // Wayland lets no program place its window or keep it on top; XWayland does.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb;wayland");

    const QString runtimeFolder = DefaultLockFolder();
    if (!AcquireSingleInstance(runtimeFolder)) {
        // The running copy opens this launch's puzzle, or only comes to the front. Whether or
        // not it answers, this copy is done.
        HandOverToRunningCopy(runtimeFolder, puzzle ? AbsoluteArgument(*puzzle) : QByteArray());
        return 0;
    }
    TraceStartup("single-instance lock taken");
    TFontConfigWarmUp fontConfig;

    // Without a display Qt would abort the process; a line the player can act on is kinder.
    std::optional<TNoDisplayExit> noDisplayExit(std::in_place, qtArgc, qtArgv);
    QApplication app(qtArgc, qtArgv);
    noDisplayExit.reset();
    QApplication::setApplicationName(QStringLiteral("plenwick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Plenwick"));
    QApplication::setOrganizationName(QStringLiteral("quarnel"));
    TraceStartup("application made");
    // Before anything that may draw text, a box included.
    fontConfig.Finish();
    TraceStartup("fonts' configuration read");

    // Listening from the start, so that a launch in these first moments is not turned away: its
    // message waits in the socket until the event loop reads it. What arrives before the window
    // exists waits here.
    TMainForm* window = nullptr;
    QString handedOverEarly;
    const THandOverListener handOver(runtimeFolder, [&](const QString& path) {
        if (window)
            window->OpenHandedOver(path);
        else if (!path.isEmpty())
            handedOverEarly = path;
    });

    TWindowIcon windowIcon(QStringLiteral(":/icons/quarnel-plenwick-256.png"));
    TDialogs dialogs;
    TMainFormOptions options;
    options.settings = ReadStartSettings(dialogs, QCoreApplication::applicationDirPath());
    TraceStartup("settings read");
    std::unique_ptr<TBackgroundSoundPlayer> sound = CreateSdlSoundPlayer();
    TBackgroundSoundPlayer* soundToOpen = sound.get();
    options.sound = std::move(sound);
    TMainForm form(std::move(options));
    window = &form;
    if (!handedOverEarly.isEmpty()) form.OpenHandedOver(handedOverEarly);
    TraceStartup("window made");
    const TSettingsOnExit keepSettings(form, dialogs);
    const TSessionEnd sessionEnd(form, FormSavingSteps(form));
    TraceStartup("session end prepared");

    // From the bytes: a file name need not be UTF-8, and QCoreApplication::arguments() would
    // lose what is not.
    QStringList arguments;
    if (puzzle) arguments << PathFromNative(*puzzle);
    TOpenResult opened;
    try {
        opened = form.Initialize(arguments);
    } catch (const TError& error) {
        ShowApplicationError(error);
        return 1;
    }
    // A cancelled file dialog ends the program, and so does a missing file once its box is
    // answered.
    if (opened != TOpenResult::Opened) return 0;
    TraceStartup("puzzle opened");

    const QString programPath = QCoreApplication::applicationFilePath();
    FinishStartAfterFirstFrame(
        form, dialogs, [programPath] { RegisterFileType(QStringLiteral("QXV"), programPath); },
        soundToOpen, &windowIcon);
    form.show();
    TraceStartup("window shown");
    return QApplication::exec();
}
