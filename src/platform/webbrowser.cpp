#include "platform/webbrowser.h"

#include <QObject>
#include <QPointer>
#include <QProcess>

namespace plenwick {

void OpenInWebBrowser(const QUrl& page, QObject* context, std::function<void()> failed) {
    // Without a parent: xdg-open may wait on the browser it started for as long as the browser
    // runs, and a QProcess destroyed with the window would kill it and print a warning. One
    // still running when the program ends is left to run.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({page.toString(QUrl::FullyEncoded)});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    const QPointer<QObject> alive(context);
    auto fail = [alive, failed = std::move(failed)] {
        if (alive && failed) failed();
    };
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, fail](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status != QProcess::NormalExit || code != 0) fail();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, fail](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         opener->deleteLater();
                         fail();
                     });
    opener->start();
}

}  // namespace plenwick
