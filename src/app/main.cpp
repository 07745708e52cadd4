#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "app/dialogs.h"
#include "app/mainform.h"
#include "app/registration.h"
#include "app/sessionend.h"
#include "app/singleinstance.h"
#include "app/sound.h"
#include "app/startup.h"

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
    box.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Wayland lets no program place its window or keep it on top; XWayland does.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb;wayland");

    if (!AcquireSingleInstance(DefaultLockFolder())) return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plenwick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Plenwick"));
    QApplication::setOrganizationName(QStringLiteral("quarnel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quarnel-plenwick-256.png")));

    TDialogs dialogs;
    const QString programPath = QCoreApplication::applicationFilePath();
    TMainFormOptions options;
    options.settings = PrepareStart(
        dialogs, [&] { RegisterFileType(QStringLiteral("QXV"), programPath); },
        QCoreApplication::applicationDirPath());
    options.sound = CreateSdlSoundPlayer();
    TMainForm form(std::move(options));
    const TSettingsOnExit keepSettings(form, dialogs);
    const TSessionEnd sessionEnd(form);

    TOpenResult opened;
    try {
        opened = form.Initialize(QCoreApplication::arguments().mid(1));
    } catch (const TError& error) {
        ShowApplicationError(error);
        return 1;
    }
    // A cancelled file dialog ends the program, and so does a missing file once its box is
    // answered.
    if (opened != TOpenResult::Opened) return 0;
    form.show();
    return QApplication::exec();
}
