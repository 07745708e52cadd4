// What main does beside the window: the settings before it, the file type and the sound device
// once it has been drawn, the settings again on every way out, and the window taking the
// settings it is given.

#include "platform/startup.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <optional>
#include <thread>

#include "app/mainform.h"
#include "app/startsteps.h"
#include "core/error.h"
#include "fake_dialogs.h"
#include "fake_sound.h"
#include "platform/registration.h"
#include "platform/sound.h"
#include "storage/keyfile.h"
#include "unprivileged_files.h"
#include "xdg_sandbox.h"

namespace plenwick {
namespace {

using testing::TUnprivilegedFiles;
using testing::XdgSandbox;

// gtest builds this fixture anew for each test, so the sandbox and the log start fresh there. A
// test that runs several cases in a loop has to clear log_ itself before each one.
class StartUpTest : public ::testing::Test {
  protected:
    static constexpr QFileDevice::Permissions kReadByAll =
        QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The player's own folder, which an unprivileged player reaches when the tests run as root.
    static constexpr QFileDevice::Permissions kReachable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadOther | QFileDevice::ExeOther;

    // Follows sandbox_ alone. A test that makes its own XdgSandbox inside a loop has to build the
    // path from that one instead.
    QString ConfPath() const {
        return sandbox_.config() + QStringLiteral("/quarnel/crossword.conf");
    }
    QString ProgramDir() const { return sandbox_.root() + QStringLiteral("/bin"); }

    XdgSandbox sandbox_;
    // Declared before dialogs_, which is given its address, so it is destroyed after it. Clearing
    // it by assignment keeps that address good.
    TScriptedDialogs::TLog log_;
    // Both answer queues are empty: a test here can count the boxes shown but has no file to
    // choose, so a file dialog ends cancelled.
    TScriptedDialogs dialogs_{{}, {}, &log_};
};

TEST_F(StartUpTest, SettingsAndRegistrationEachShowTheirOwnFailure) {
    // In the second text the byte C3 opens a two-byte UTF-8 sequence, which "(" cannot complete,
    // so only the folder's value is bad.
    const QByteArray kReadable = "[General]\nMark correct=1\nSounds=0\n[Folders]\nSolve=/p\n";
    // The booleans come before the folder, which is not UTF-8 text.
    const QByteArray kBrokenFolder =
        "[General]\nMark correct=1\nSounds=0\n[Folders]\nSolve=/\xC3(\n";
    // A bad folder costs only the folder: with kBrokenFolder the expected settings keep true and
    // false from the file, and solveFolder stays empty.
    struct Case {
        const char* name;
        bool registrationFails;
        QByteArray settingsFile;
        TSettings expected;
        QStringList errors;  // a part of each box shown, in order
    } cases[] = {
        {"both succeed", false, kReadable, {true, false, "/p"}, {}},
        {"the registration fails: the settings are read all the same",
         true,
         kReadable,
         {true, false, "/p"},
         {"no mimeapps.list."}},
        {"the folder is not text", false, kBrokenFolder, {true, false, ""}, {"crossword.conf"}},
        {"both fail: the settings first, as they are read before the window",
         true,
         kBrokenFolder,
         {true, false, ""},
         {"crossword.conf", "no mimeapps.list."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_ = {};
        XdgSandbox::Write(ConfPath(), c.settingsFile);
        // Reading comes before registering, and that order alone puts the settings box ahead of
        // the registration box in the last case.
        const TSettings read = ReadStartSettings(dialogs_, ProgramDir());
        int registrations = 0;
        // The callable's TError must be caught inside and turned into a box. An exception that got
        // out would fail the test before the checks below.
        RegisterFileTypeShowingFailure(dialogs_, nullptr, [&] {
            ++registrations;
            if (c.registrationFails)
                throw TError(errorkind::kSettings, QStringLiteral("no mimeapps.list"));
        });
        // The registration is tried exactly once, also after the settings failed to read.
        EXPECT_EQ(registrations, 1);
        EXPECT_EQ(read.markCorrect, c.expected.markCorrect);
        EXPECT_EQ(read.sounds, c.expected.sounds);
        EXPECT_EQ(read.solveFolder, c.expected.solveFolder);
        // Stops here on a wrong count, since the loop below indexes log_.errors by the number of
        // expected boxes.
        ASSERT_EQ(log_.errors.size(), c.errors.size()) << log_.errors.join('\n').toStdString();
        for (qsizetype i = 0; i < c.errors.size(); ++i) {
            EXPECT_TRUE(log_.errors[i].contains(c.errors[i])) << log_.errors[i].toStdString();
            // The box ends the sentence itself: the error is thrown as "no mimeapps.list", and the
            // expected part is "no mimeapps.list." with its full stop.
            EXPECT_TRUE(log_.errors[i].endsWith('.')) << log_.errors[i].toStdString();
        }
    }
}

// Real registrations over mimeapps.list files as players have them, some read-only as a
// configuration manager leaves them. The player's settings are read whatever becomes of the
// registration, and the player's default opener is never replaced.
TEST_F(StartUpTest, RegistrationNeverStopsTheSettingsAndLeavesThePlayersDefault) {
    const QByteArray kNoDefault = "[Default Applications]\ntext/plain=gedit.desktop\n";
    const QByteArray kOurs = "[Default Applications]\napplication/x-qxv=quarnel-plenwick.desktop\n";
    const QByteArray kOther = "[Default Applications]\napplication/x-qxv=other.desktop\n";
    // A box is due only when the default has to be added and the file refuses it, as in the first
    // row. Where an opener is already named, ours or another, there is nothing to write, so a
    // read-only file does no harm.
    const struct {
        const char* name;
        std::optional<QByteArray> mimeApps;  // nothing: no file
        bool readOnly;
        const char* error;  // a part of the one box shown; none when empty
        bool becomesOurs;   // else the file stays as it was
    } cases[] = {
        {"read-only, without a default", kNoDefault, true, "mimeapps.list", false},
        {"read-only, naming us already", kOurs, true, "", false},
        {"read-only, naming another opener", kOther, true, "", false},
        {"naming another opener", kOther, false, "", false},
        {"naming us already", kOurs, false, "", false},
        {"without a default", kNoDefault, false, "", true},
        {"no mimeapps.list", std::nullopt, false, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sandbox for each case, so that a registration left by one row cannot decide the
        // next. The settings are then read from this one, not from sandbox_.
        const XdgSandbox sandbox;
        // Run twice in each case: once directly to set the scene, and once through
        // RegisterFileTypeShowingFailure as the step under test. The callback passed in does
        // nothing.
        const auto registerFileType = [&sandbox] {
            RegisterFileType(
                QStringLiteral("QXV"), QStringLiteral("/opt/plenwick/plenwick"),
                [](const QString&, const QStringList&) {}, sandbox.root() + "/icon.png");
        };
        // Everything else as an earlier start left it, where the unprivileged player reaches it.
        QFile::setPermissions(sandbox.root(), kReachable);
        XdgSandbox::Write(sandbox.root() + "/icon.png", "\x89PNG pretend icon");
        registerFileType();
        XdgSandbox::Write(sandbox.data() + "/mime/mime.cache", "cache");
        XdgSandbox::Write(sandbox.data() + "/applications/mimeinfo.cache", "cache");
        const QString conf = sandbox.config() + "/quarnel/crossword.conf";
        XdgSandbox::Write(conf, "[General]\nMark correct=1\nSounds=0\n[Folders]\nSolve=/p\n");
        const QString mimeApps = sandbox.config() + "/mimeapps.list";
        // The registration just run can have created this file, as the last row expects of it, so
        // it is removed before the case's own content goes in.
        QFile::remove(mimeApps);
        if (c.mimeApps) {
            XdgSandbox::Write(mimeApps, *c.mimeApps);
            // Ageing follows the write, which would renew the file's time. It lets the IsAged
            // check below tell an untouched file from one rewritten with the same bytes.
            XdgSandbox::Age(mimeApps);
        }
        // Comes last, after the content is written and aged, because from here on the file is
        // closed to writing.
        if (c.readOnly) QFile::setPermissions(mimeApps, QFileDevice::ReadOwner | kReadByAll);
        log_ = {};

        TSettings read;
        {
            // Root may write a read-only file whatever its permissions say, so these cases need
            // the unprivileged state. It ends with this block, before the results are read back
            // and the sandbox is removed.
            std::optional<TUnprivilegedFiles> asPlayer;
            if (c.readOnly) asPlayer.emplace();
            // Here the registration runs first, unlike in the test above, so a failure in it would
            // have its chance to keep the settings from being read.
            RegisterFileTypeShowingFailure(dialogs_, nullptr, registerFileType);
            read = ReadStartSettings(dialogs_, ProgramDir());
        }
        EXPECT_TRUE(read.markCorrect);
        EXPECT_FALSE(read.sounds);
        EXPECT_EQ(read.solveFolder, QStringLiteral("/p"));
        if (*c.error == 0) {
            EXPECT_TRUE(log_.errors.isEmpty()) << log_.errors.join('\n').toStdString();
        } else {
            ASSERT_EQ(log_.errors.size(), 1);
            EXPECT_TRUE(log_.errors[0].contains(c.error)) << log_.errors[0].toStdString();
        }
        const QByteArray after = XdgSandbox::Read(mimeApps);
        if (c.becomesOurs) {
            EXPECT_EQ(KeyFileValue(after, "Default Applications", "application/x-qxv"),
                      QByteArray("quarnel-plenwick.desktop"));
            // The player's lines must stay in front, with ours added after them:
            // text/plain=gedit.desktop is still there ahead of the new entry. With no earlier file
            // the prefix is empty and the check holds by itself.
            EXPECT_TRUE(after.startsWith(c.mimeApps.value_or(QByteArray()).trimmed()));
        } else {
            // Reading the optional is allowed here, because the one row without a file has
            // becomesOurs set and takes the other branch.
            EXPECT_EQ(after, *c.mimeApps);
            EXPECT_TRUE(XdgSandbox::IsAged(mimeApps));
        }
    }
}

// Settings read partly or not at all are not the player's: writing them at exit would put the
// initial values over the player's choices.
TEST_F(StartUpTest, SettingsThatCouldNotBeReadAreNotWrittenAtExit) {
    const QByteArray kPlayers = "# mine\n[General]\nMark correct=0\nSounds=0\n";
    // The flag written also decides the boxes: a file that was read in full gives none, and each
    // of the others gives one. The second row adds 2 * 1024 * 1024 = 2097152 bytes of "#", a
    // comment in form, so only the size is wrong with it.
    const struct {
        const char* name;
        QByteArray file;
        bool unreadable;
        bool written;
    } cases[] = {
        {"unreadable", kPlayers, true, false},
        {"larger than a settings file", kPlayers + QByteArray(2 * 1024 * 1024, '#'), false, false},
        {"a folder that is not text", kPlayers + "[Folders]\nSolve=/\xC3(\n", false, false},
        {"readable", kPlayers, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const XdgSandbox sandbox;
        QFile::setPermissions(sandbox.root(), kReachable);
        const QString conf = sandbox.config() + "/quarnel/crossword.conf";
        XdgSandbox::Write(conf, c.file);
        // Only reading is taken away. The owner may still write, so an unchanged file at the end
        // means that the write was held back, not that it was refused.
        if (c.unreadable) QFile::setPermissions(conf, QFileDevice::WriteOwner);
        log_ = {};

        TMainFormOptions options;
        options.dialogs =
            std::make_unique<TScriptedDialogs>(std::deque<QString>{}, std::deque<bool>{}, &log_);
        {
            std::optional<TUnprivilegedFiles> asPlayer;
            if (c.unreadable) asPlayer.emplace();
            // The window gets the settings just as they were read. TSettingsOnExit below is handed
            // only the window and the dialogs, not the outcome of the reading.
            options.settings = ReadStartSettings(dialogs_, ProgramDir());
        }
        EXPECT_EQ(log_.errors.size(), c.written ? 0 : 1) << log_.errors.join('\n').toStdString();
        TMainForm form(std::move(options));
        {
            // The settings are written when keep is destroyed at the end of this block, while the
            // window still exists.
            const TSettingsOnExit keep(form, dialogs_);
            // Turns Mark correct from the file's 0 to 1, so a write at exit would show in the
            // file.
            form.Action(TCommand::MarkEntries)->trigger();
        }
        // Gives back the read permission taken away above, without which the comparison could not
        // read the file.
        QFile::setPermissions(conf, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QByteArray after = XdgSandbox::Read(conf);
        if (c.written) {
            // The player's own comment line survives and the value changes in its place, so the
            // file is edited rather than written from nothing.
            EXPECT_TRUE(after.startsWith("# mine\n[General]\nMark correct=1\n")) << after.data();
        } else {
            EXPECT_EQ(after, c.file);
            EXPECT_EQ(log_.errors.size(), 1) << "a box at exit too";
        }
    }
}

TEST(StartUp, HomeComesFromTheAccountWhenUnsetOrEmpty) {
    // Null when the user has no account entry. The test ends there, as it would have no folder to
    // compare with.
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    // An empty optional means unset, which is kept apart from set but empty, so that the guard can
    // restore either.
    const std::optional<QByteArray> home = qEnvironmentVariableIsSet("HOME")
                                               ? std::optional<QByteArray>(qgetenv("HOME"))
                                               : std::nullopt;
    // The environment belongs to the whole process and later tests see it, so it is put back even
    // when an assertion leaves the test early.
    const auto restore = qScopeGuard([&home] {
        if (home) {
            qputenv("HOME", *home);
        } else {
            qunsetenv("HOME");
        }
    });
    for (const std::optional<QByteArray>& before :
         {std::optional<QByteArray>(), std::optional<QByteArray>("")}) {
        if (before) {
            qputenv("HOME", *before);
        } else {
            qunsetenv("HOME");
        }
        EnsureHomeIsSet();
        EXPECT_EQ(qgetenv("HOME"), QByteArray(account->pw_dir));
    }
    // A value that is set and not empty stays as it is, even if it is not the account's folder.
    qputenv("HOME", "/home/someone else");
    EnsureHomeIsSet();
    EXPECT_EQ(qgetenv("HOME"), QByteArray("/home/someone else"));
}

// Only where no session bus runs does the environment say so, whether or not dbus-launch could
// start one; wherever one runs, nothing changes.
TEST(StartUp, NoSessionBusIsLaunchedWhereNoneRuns) {
    const char* const kNames[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
    std::vector<std::optional<QByteArray>> saved;
    for (const char* name : kNames)
        saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                        : std::nullopt);
    // Works by reference on kNames and saved, which match index by index. Both are declared
    // earlier and so still exist when the guard runs.
    const auto restore = qScopeGuard([&] {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (saved[i]) {
                qputenv(kNames[i], *saved[i]);
            } else {
                qunsetenv(kNames[i]);
            }
        }
    });

    const QTemporaryDir withBus, withoutBus, withAFileNamedBus;
    // The socket is bound but never listens. Binding already creates the socket file, and a
    // connection would be refused, so the second case can pass only if the file itself is enough.
    const int bus = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto closeBus = qScopeGuard([bus] { close(bus); });
    // Zeroed first, so the path copied in without its terminator still ends in a zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray busPath = QFile::encodeName(withBus.path() + QStringLiteral("/bus"));
    std::memcpy(address.sun_path, busPath.constData(), size_t(busPath.size()));
    ASSERT_EQ(bind(bus, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    XdgSandbox::Write(withAFileNamedBus.path() + QStringLiteral("/bus"), "");

    // A given address wins even when the runtime folder has no bus. Without one, a socket named
    // bus there leaves the variable unset, and anything else, a plain file included, gives
    // "disabled:". An empty address counts as none.
    const struct {
        const char* name;
        const char* address;           // nothing: unset
        const QTemporaryDir* runtime;  // nothing: unset
        const char* expected;          // nothing: unset
    } cases[] = {
        {"an address given", "unix:path=/run/bus", &withoutBus, "unix:path=/run/bus"},
        {"a bus in the runtime folder", nullptr, &withBus, nullptr},
        {"no bus in the runtime folder", nullptr, &withoutBus, "disabled:"},
        {"a plain file named bus there", nullptr, &withAFileNamedBus, "disabled:"},
        {"an empty address and no runtime folder", "", nullptr, "disabled:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.address) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
        } else {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        if (c.runtime) {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime->path()));
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
        LaunchNoSessionBus();
        if (c.expected) {
            EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray(c.expected));
        } else {
            // Asks whether the variable exists, because qgetenv returns an empty value both for an
            // unset variable and for an empty one.
            EXPECT_FALSE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
        }
    }
}

TEST_F(StartUpTest, TheWindowStartsWithTheSettingsItIsGiven) {
    // The two sets differ in every field, so a window that ignored its settings and kept fixed
    // initial values would fail at least one pass.
    for (const TSettings& settings :
         {TSettings{true, false, QStringLiteral("/a")}, TSettings{false, true, QString()}}) {
        TMainFormOptions options;
        options.dialogs =
            std::make_unique<TScriptedDialogs>(std::deque<QString>{}, std::deque<bool>{}, &log_);
        options.settings = settings;
        TMainForm form(std::move(options));
        EXPECT_EQ(form.Action(TCommand::MarkEntries)->isChecked(), settings.markCorrect);
        EXPECT_EQ(form.Action(TCommand::Sounds)->isChecked(), settings.sounds);
        // Without a file to open, the window asks for one. The dialog is cancelled, but the log
        // has noted the folder it was to start in.
        EXPECT_EQ(form.Initialize({}), TOpenResult::Cancelled);
        EXPECT_EQ(log_.lastFolder, settings.solveFolder);
    }
}

TEST_F(StartUpTest, LeavingMainByAnyReturnWritesTheWindowsSettings) {
    TMainFormOptions options;
    options.dialogs =
        std::make_unique<TScriptedDialogs>(std::deque<QString>{}, std::deque<bool>{}, &log_);
    // Both switches are flipped below, so {false, true} must come back from the file as {true,
    // false}, while the folder stays "/a" because the dialog is cancelled.
    options.settings = {false, true, QStringLiteral("/a")};
    TMainForm form(std::move(options));
    {
        const TSettingsOnExit keep(form, dialogs_);
        form.Action(TCommand::MarkEntries)->trigger();
        form.Action(TCommand::Sounds)->trigger();
        // A cancelled dialog is one of the early ways out of main.
        ASSERT_EQ(form.Initialize({}), TOpenResult::Cancelled);
        // Nothing is on disk yet: triggering an action changes only the window, and the write
        // waits for the end of the block.
        EXPECT_FALSE(QFile::exists(ConfPath()));
    }
    TSettings written;
    ReadSettings(written, ProgramDir());
    EXPECT_TRUE(written.markCorrect);
    EXPECT_FALSE(written.sounds);
    EXPECT_EQ(written.solveFolder, QStringLiteral("/a"));
    EXPECT_TRUE(log_.errors.isEmpty());
}

TEST_F(StartUpTest, SettingsThatCannotBeWrittenAreReportedAndEndNothing) {
    // A folder in the file's place makes the write fail for root too, which a missing write
    // permission would not.
    ASSERT_TRUE(QDir().mkpath(ConfPath()));  // a folder where the file should be
    TMainForm form;
    { const TSettingsOnExit keep(form, dialogs_); }
    // One box, and the test still running: the failure is dealt with inside the destructor, as an
    // exception leaving it would end the program.
    ASSERT_EQ(log_.errors.size(), 1);
    EXPECT_TRUE(log_.errors[0].contains(ConfPath())) << log_.errors[0].toStdString();
    EXPECT_TRUE(log_.errors[0].endsWith('.')) << log_.errors[0].toStdString();
}

// A window that counts the frames it has drawn.
class TCountingWindow : public QWidget {
  public:
    int frames = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++frames; }
};

// Neither the file type nor the sound device holds up the first frame: both wait until the
// window has drawn it, and the device then opens off the window's thread.
TEST_F(StartUpTest, TheFileTypeAndTheSoundDeviceWaitForTheFirstFrame) {
    for (const bool registrationFails : {false, true}) {
        SCOPED_TRACE(registrationFails ? "the registration fails" : "the registration succeeds");
        log_ = {};
        TCountingWindow window;
        // Here -1 means not registered yet, while 0 would mean registered before any frame was
        // drawn.
        int framesAtRegistration = -1;
        std::thread::id openedOn;
        TRecordingSound::TLog played;
        // Declared after openedOn and played, which its opening thread writes to, so the player
        // goes first and they outlive it.
        TBackgroundSoundPlayer sound([&] {
            openedOn = std::this_thread::get_id();
            return std::make_unique<TRecordingSound>(&played);
        });
        // Only arranges the work. The window is still hidden, so the callable must not run during
        // this call.
        FinishStartAfterFirstFrame(
            window, dialogs_,
            [&] {
                framesAtRegistration = window.frames;
                if (registrationFails)
                    throw TError(errorkind::kSettings, QStringLiteral("no mimeapps.list"));
            },
            &sound, nullptr);

        // Gives work that was merely queued a chance to run too early, which the check after
        // show() would then reveal.
        QCoreApplication::processEvents();
        window.show();
        EXPECT_EQ(framesAtRegistration, -1) << "registered before the window was drawn";
        ASSERT_TRUE(QTest::qWaitFor([&] { return framesAtRegistration >= 0; }));
        EXPECT_GE(framesAtRegistration, 1);
        EXPECT_EQ(log_.errors.size(), registrationFails ? 1 : 0);

        // The opening was started along with the registration; a cue then reaches the device.
        sound.FinishOpening();
        // A default id belongs to no thread, so this shows that the opening ran at all, also in
        // the pass where the registration failed. The next check shows that it ran elsewhere.
        EXPECT_NE(openedOn, std::thread::id());
        EXPECT_NE(openedOn, std::this_thread::get_id());
        sound.PlayCue(TCue::EndOfLine, TPlayMode::Async);
        EXPECT_EQ(played.size(), 1u);
    }
}

// The main window shows without the icon, which comes once it has been drawn; a box or the file
// dialog that shows first gets it as it shows.
TEST_F(StartUpTest, TheWindowIconWaitsForTheMainWindowButNotForAnotherWindow) {
    const QString kIcon = QStringLiteral(":/icons/quarnel-plenwick-256.png");
    // The icon is shared by the whole application, so it is cleared first. Otherwise one set
    // earlier would hide whether TWindowIcon did anything.
    QApplication::setWindowIcon(QIcon());
    {
        TWindowIcon icon(kIcon);
        TMainForm form;
        form.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(QApplication::windowIcon().isNull());
        // The main window was shown and its events handled without bringing the icon, so it takes
        // this explicit call.
        icon.Set();
        EXPECT_FALSE(QApplication::windowIcon().isNull());
    }
    QApplication::setWindowIcon(QIcon());
    {
        TWindowIcon icon(kIcon);
        QWidget box;
        box.show();
        // No events are processed after show(), so the icon has to be set while the box is being
        // shown.
        EXPECT_FALSE(QApplication::windowIcon().isNull());
    }
    QApplication::setWindowIcon(QIcon());
}

TEST(AfterFirstFrame, AWindowNeverDrawnGetsItsWorkLaterAndAWindowGoneNone) {
    int done = 0;
    TCountingWindow hidden;
    // The last argument is the latest time to wait. This window is never shown, so the work can
    // come only from that 1 ms limit, with frames still 0.
    AfterFirstFrame(
        hidden, [&] { ++done; }, std::chrono::milliseconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }));
    EXPECT_EQ(hidden.frames, 0);

    auto gone = std::make_unique<TCountingWindow>();
    AfterFirstFrame(
        *gone, [&] { ++done; }, std::chrono::milliseconds(1));
    gone->show();
    // The window is destroyed before the event loop runs again, with both its frame and its time
    // limit still to come. Neither may run the work afterwards, so done stays 1.
    gone.reset();
    // Long enough for both the frame and the latest time to have come.
    QTest::qWait(50);
    EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace plenwick
