#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "app/dialogs.h"
#include "storage/files.h"

using namespace plenwick;

namespace {

// The file dialog opens in the folder it is given, also one whose name is not UTF-8, which
// Qt's own file classes cannot name, and a file chosen there comes back under its own name.
// Disabled: answering Qt's own file dialog from a timer is not reliable on the offscreen
// platform; on a fresh machine the dialog's loop never ended and stalled the run.
TEST(PuzzleDialog, DISABLED_OpensInTheGivenFolderWhateverItsNameAndReturnsTheChosenFileByItsName) {
    const struct {
        const char* name;
        QByteArray folder;
        bool lastFileThere;  // a file chosen there before is selected, which also sets the folder
    } kCases[] = {
        {"UTF-8", "caf\xC3\xA9 dir", false},
        {"Latin-1", "caf\xE9 dir", false},
        {"Latin-1, chosen there before", "caf\xE9 dir", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QByteArray folderBytes = QFile::encodeName(root.path()) + '/' + c.folder;
        ASSERT_EQ(mkdir(folderBytes.constData(), 0700), 0);
        const QByteArray fileBytes = folderBytes + "/Starter.qxv";
        const int fd = open(fileBytes.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
        const QString folder = PathFromNative(folderBytes);

        QStringList listed;
        QString shownFolder;
        bool answered = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || answered) return;
            answered = true;
            shownFolder = dialog->directory().path();
            listed = dialog->directory().entryList(QDir::Files);
            dialog->selectFile(QStringLiteral("Starter.qxv"));
            static_cast<QDialog*>(dialog)
                ->accept();  // QFileDialog hides it, yet it is the one called
        });
        answer.start(10);
        TDialogs dialogs;
        QString chosen;
        // From inside the application's own loop, as in the program: a loop that an earlier
        // test asked to quit would end the dialog's loop at once.
        QTimer::singleShot(0, [&] {
            chosen = dialogs.OpenPuzzle(nullptr, folder,
                                        c.lastFileThere ? PathFromNative(fileBytes) : QString());
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        EXPECT_EQ(listed, QStringList{QStringLiteral("Starter.qxv")}) << shownFolder.toStdString();
        EXPECT_EQ(NativePath(chosen), fileBytes);
        // Qt's own classes could not name them to remove them.
        unlink(fileBytes.constData());
        rmdir(folderBytes.constData());
    }
}

}  // namespace
