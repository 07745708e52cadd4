// Which file opening a puzzle reaches, whatever the bytes of its name, and which folder the
// file dialog keeps for the next time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "core/error.h"
#include "fake_dialogs.h"
#include "storage/files.h"
#include "storage/progress.h"
#include "xdg_sandbox.h"

namespace plenwick {
namespace {

using testing::XdgSandbox;

// 1 row x 2 columns.
const QByteArray kPuzzle =
    R"({mx:1, my:2, pattern:"AB", cs:0, title:"t", DotV:[], DotH:[], words:[]})";

// No case creates this folder, so a solveFolder that still equals it after an opening shows that
// the setting was left alone.
const QString kStartFolder = QStringLiteral("/the/folder/of/the/last/run");

// Writes through the system's own calls, so that a name's bytes stay as they are.
bool WriteBytes(const QByteArray& path, const QByteArray& bytes) {
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // A short write counts as a failure too. The descriptor is closed before the result is looked
    // at, so it is released whether or not all the bytes went out.
    const bool written = write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return close(fd) == 0 && written;
}

// Each test gets a temporary folder and a window whose scripted dialogs have empty queues and
// report to log_. The members are public because the lambdas of the case table reach folder_, fds_
// and ThroughDescriptor through an OpeningTest& from outside the class.
class OpeningTest : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = QFile::encodeName(dir_.path());
        MakeForm();
    }
    void TearDown() override {
        for (const int fd : fds_) close(fd);
        // Qt's own removal cannot reach names that are not UTF-8.
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed removal cannot end the test
        // run from TearDown.
        std::filesystem::remove_all(folder_.toStdString(), ignored);
    }

    // A window as main makes it, with the folder of the last run for the file dialog.
    void MakeForm() {
        TMainFormOptions options;
        options.dialogs =
            std::make_unique<TScriptedDialogs>(std::deque<QString>{}, std::deque<bool>{}, &log_);
        options.settings.solveFolder = kStartFolder;
        // Also called in the middle of a test: the new window is built first, and the assignment
        // then destroys the one before it.
        form_ = std::make_unique<TMainForm>(std::move(options));
    }

    // How opening ended: "opened", "missing", or the error's message.
    QString Open(const QString& path) {
        // A thrown TError is turned into text, so that one substring check in the tests serves
        // both for results and for error messages.
        try {
            switch (form_->Initialize({path})) {
                case TOpenResult::Opened:
                    return QStringLiteral("opened");
                case TOpenResult::Missing:
                    return QStringLiteral("missing");
                case TOpenResult::Cancelled:
                    return QStringLiteral("cancelled");
            }
        } catch (const TError& error) {
            return error.message();
        }
        // Reached only with a result outside the three cases. An empty string contains none of the
        // expected outcomes, so the check then fails.
        return {};
    }

    // "/proc/self/fd/N" for a descriptor kept open until the test ends.
    QString ThroughDescriptor(int fd) {
        fds_.push_back(fd);
        return QStringLiteral("/proc/self/fd/%1").arg(fd);
    }

    XdgSandbox sandbox_;
    QTemporaryDir dir_;
    QByteArray folder_;
    std::vector<int> fds_;
    TScriptedDialogs::TLog log_;
    // Declared last and so destroyed first, while the log its dialogs write to and the folder
    // still exist.
    std::unique_ptr<TMainForm> form_;
};

TEST_F(OpeningTest, ReachesTheFileNamedAndKeepsOnlyTheFolderOfAPuzzleThatOpened) {
    const struct {
        const char* name;
        std::function<QString(OpeningTest&)> path;
        const char* outcome;  // "opened", "missing", or a part of the error's message
        bool folderKept;      // the file dialog then starts in the puzzle's folder
    } cases[] = {
        {"a plain puzzle",
         [](OpeningTest& t) {
             WriteBytes(t.folder_ + "/plain.qxv", kPuzzle);
             return PathFromNative(t.folder_ + "/plain.qxv");
         },
         "opened", true},
        {"a name with a byte that is not UTF-8",
         [](OpeningTest& t) {
             // A hex escape takes every hex digit that follows it; here the dot ends it. A name
             // going on with a letter from a to f would need the literal split in two.
             WriteBytes(t.folder_ + "/caf\xE9.qxv", kPuzzle);
             return PathFromNative(t.folder_ + "/caf\xE9.qxv");
         },
         "opened", true},
        {"a folder with a byte that is not UTF-8",
         [](OpeningTest& t) {
             mkdir((t.folder_ + "/\xFF").constData(), 0755);
             WriteBytes(t.folder_ + "/\xFF/p.qxv", kPuzzle);
             return PathFromNative(t.folder_ + "/\xFF/p.qxv");
         },
         "opened", true},
        {"a loop of links",
         [](OpeningTest& t) {
             // Each link names the other, so following either one never arrives at a file.
             symlink("loop-b.qxv", (t.folder_ + "/loop-a.qxv").constData());
             symlink("loop-a.qxv", (t.folder_ + "/loop-b.qxv").constData());
             return PathFromNative(t.folder_ + "/loop-a.qxv");
         },
         "loop", false},
        {"a link to nothing",
         [](OpeningTest& t) {
             symlink("gone.qxv", (t.folder_ + "/dangling.qxv").constData());
             return PathFromNative(t.folder_ + "/dangling.qxv");
         },
         "missing", false},
        {"a missing file", [](OpeningTest& t) { return PathFromNative(t.folder_ + "/no.qxv"); },
         "missing", false},
        {"a broken puzzle",
         [](OpeningTest& t) {
             // The JSON breaks off after the first field. The expected outcome is the file's name,
             // so the error message has to say which file failed.
             WriteBytes(t.folder_ + "/broken.qxv", "{mx:1,");
             return PathFromNative(t.folder_ + "/broken.qxv");
         },
         "broken.qxv", false},
        {"a puzzle read through a descriptor, as from standard input",
         [](OpeningTest& t) {
             WriteBytes(t.folder_ + "/piped.qxv", kPuzzle);
             return t.ThroughDescriptor(
                 open((t.folder_ + "/piped.qxv").constData(), O_RDONLY | O_CLOEXEC));
         },
         "opened", false},
        {"a pipe as standard input",
         [](OpeningTest& t) {
             int ends[2] = {-1, -1};
             // Without a pipe the path stays empty, and the check for an empty path in the loop
             // stops the test there.
             if (pipe2(ends, O_CLOEXEC) != 0) return QString();
             // The writing end stays open as well, so the pipe is one that still has a writer when
             // it is opened.
             t.fds_.push_back(ends[1]);
             return t.ThroughDescriptor(ends[0]);
         },
         "named pipe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that a folder kept by one case cannot pass for the result
        // of the next.
        MakeForm();
        const QString path = c.path(*this);
        ASSERT_FALSE(path.isEmpty());
        const QString outcome = Open(path);
        EXPECT_TRUE(outcome.contains(QLatin1String(c.outcome))) << outcome.toStdString();
        // The folder is the path up to its last slash: "/tmp/x/plain.qxv" gives "/tmp/x". It is
        // compared as PathFromNative spelled it, the byte that is not UTF-8 included.
        EXPECT_EQ(form_->CurrentSettings().solveFolder,
                  c.folderKept ? path.left(path.lastIndexOf(u'/')) : kStartFolder);
        if (QLatin1String(c.outcome) == QLatin1String("missing")) {
            ASSERT_EQ(log_.messages.size(), 1);
            EXPECT_TRUE(log_.messages[0].contains(ShownPath(path)));
        }
        // Emptied for the next case, which counts the messages from zero.
        log_ = {};
        for (const int fd : fds_) close(fd);
        // Without this TearDown would close the same numbers again, and by then they could belong
        // to other open files.
        fds_.clear();
    }
}

TEST_F(OpeningTest, ProgressOfANameWithAByteThatIsNotUtf8KeepsThatByte) {
    const QByteArray puzzle = folder_ + "/caf\xE9.qxv";
    ASSERT_TRUE(WriteBytes(puzzle, kPuzzle));
    ASSERT_EQ(Open(PathFromNative(puzzle)), QStringLiteral("opened"));
    form_->show();
    form_->TypeCharacter(u'A');
    form_->close();
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.toStdString()))
        names.insert(entry.path().filename().string());
    // The whole set is compared, so a progress file under an altered name fails the test even if
    // the right one is there too.
    EXPECT_EQ(names, (std::set<std::string>{"caf\xE9.qxv", "caf\xE9.RES_CW"}));

    // The letters come back from the same bytes.
    MakeForm();
    ASSERT_EQ(Open(PathFromNative(puzzle)), QStringLiteral("opened"));
    EXPECT_EQ(form_->Puzzle().entries[0][0], u'A');
}

}  // namespace
}  // namespace plenwick
