// What main does beside the window: the file type and the settings before it, the settings again
// on every way out, and the window taking the settings it is given.

#include "app/startup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <optional>

#include "app/mainform.h"
#include "fake_dialogs.h"
#include "model/error.h"
#include "xdg_sandbox.h"

namespace plenwick {
namespace {

using testing::XdgSandbox;

class StartUpTest : public ::testing::Test {
  protected:
    QString ConfPath() const {
        return sandbox_.config() + QStringLiteral("/quarnel/crossword.conf");
    }
    QString ProgramDir() const { return sandbox_.root() + QStringLiteral("/bin"); }

    XdgSandbox sandbox_;
    TScriptedDialogs::TLog log_;
    TScriptedDialogs dialogs_{{}, {}, &log_};
};

TEST_F(StartUpTest, RegistersThenReadsAndAFailureSkipsWhatIsLeft) {
    const QByteArray kReadable = "[General]\nMark correct=1\nSounds=0\n[Folders]\nSolve=/p\n";
    // The booleans come before the folder, which is not UTF-8 text.
    const QByteArray kBrokenFolder =
        "[General]\nMark correct=1\nSounds=0\n[Folders]\nSolve=/\xC3(\n";
    struct Case {
        const char* name;
        bool registrationFails;
        QByteArray settingsFile;
        TSettings expected;
        const char* error;  // part of the one box shown; none when empty
    } cases[] = {
        {"both succeed", false, kReadable, {true, false, "/p"}, ""},
        {"the registration fails: no settings are read", true, kReadable, {}, "no mimeapps.list."},
        {"the folder is not text", false, kBrokenFolder, {true, false, ""}, "crossword.conf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_ = {};
        XdgSandbox::Write(ConfPath(), c.settingsFile);
        int registrations = 0;
        const TSettings read = PrepareStart(
            dialogs_,
            [&] {
                ++registrations;
                if (c.registrationFails)
                    throw TError(errorkind::kSettings, QStringLiteral("no mimeapps.list"));
            },
            ProgramDir());
        EXPECT_EQ(registrations, 1);
        EXPECT_EQ(read.markCorrect, c.expected.markCorrect);
        EXPECT_EQ(read.sounds, c.expected.sounds);
        EXPECT_EQ(read.solveFolder, c.expected.solveFolder);
        if (*c.error == 0) {
            EXPECT_TRUE(log_.errors.isEmpty()) << log_.errors.join('\n').toStdString();
        } else {
            ASSERT_EQ(log_.errors.size(), 1);
            EXPECT_TRUE(log_.errors[0].contains(c.error)) << log_.errors[0].toStdString();
            EXPECT_TRUE(log_.errors[0].endsWith('.')) << log_.errors[0].toStdString();
        }
    }
}

TEST_F(StartUpTest, TheWindowStartsWithTheSettingsItIsGiven) {
    for (const TSettings& settings :
         {TSettings{true, false, QStringLiteral("/a")}, TSettings{false, true, QString()}}) {
        TMainFormOptions options;
        options.dialogs =
            std::make_unique<TScriptedDialogs>(std::deque<QString>{}, std::deque<bool>{}, &log_);
        options.settings = settings;
        TMainForm form(std::move(options));
        EXPECT_EQ(form.Action(TCommand::MarkEntries)->isChecked(), settings.markCorrect);
        EXPECT_EQ(form.Action(TCommand::Sounds)->isChecked(), settings.sounds);
        EXPECT_EQ(form.Initialize({}), TOpenResult::Cancelled);
        EXPECT_EQ(log_.lastFolder, settings.solveFolder);
    }
}

TEST_F(StartUpTest, LeavingMainByAnyReturnWritesTheWindowsSettings) {
    TMainFormOptions options;
    options.dialogs =
        std::make_unique<TScriptedDialogs>(std::deque<QString>{}, std::deque<bool>{}, &log_);
    options.settings = {false, true, QStringLiteral("/a")};
    TMainForm form(std::move(options));
    {
        const TSettingsOnExit keep(form, dialogs_);
        form.Action(TCommand::MarkEntries)->trigger();
        form.Action(TCommand::Sounds)->trigger();
        // A cancelled dialog is one of the early ways out of main.
        ASSERT_EQ(form.Initialize({}), TOpenResult::Cancelled);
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
    ASSERT_TRUE(QDir().mkpath(ConfPath()));  // a folder where the file should be
    TMainForm form;
    { const TSettingsOnExit keep(form, dialogs_); }
    ASSERT_EQ(log_.errors.size(), 1);
    EXPECT_TRUE(log_.errors[0].contains(ConfPath())) << log_.errors[0].toStdString();
    EXPECT_TRUE(log_.errors[0].endsWith('.')) << log_.errors[0].toStdString();
}

}  // namespace
}  // namespace plenwick
