#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "app/mainform.h"
#include "app/singleinstance.h"
#include "app/sound.h"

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

    TMainFormOptions options;
    options.sound = CreateSdlSoundPlayer();
    options.programDir = QCoreApplication::applicationDirPath();
    options.programPath = QCoreApplication::applicationFilePath();
    TMainForm form(std::move(options));

    try {
        form.Initialize(QCoreApplication::arguments().mid(1));
    } catch (const TExitRequest& request) {
        return request.code;
    } catch (const TError& error) {
        ShowApplicationError(error);
        return 1;
    }
    form.show();
    return QApplication::exec();
}
