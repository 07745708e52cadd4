/*
 * Checks that typed letters and settings reach the disk when the program is ended from outside, by
 * a stop signal or by an exit with the window still open. The first tests raise signals against
 * TStopSignals alone. The fixture then opens a form on a three-cell puzzle, types into it and
 * compares the progress file byte for byte. The exit cases run in a child process, so their
 * results come back through files in the sandbox.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdlib>

#include "app/mainform.h"
#include "app/settings.h"
#include "app/startsteps.h"
#include "fake_dialogs.h"
#include "platform/sessionend.h"
#include "storage/progress.h"
#include "xdg_sandbox.h"

using namespace plenwick;
using plenwick::testing::XdgSandbox;

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// One row of three letter cells.
const char* kRow = R"({mx:1, my:3, pattern:"ABC", cs:0, title:"Row", DotV:[], DotH:[],
  words:[{h:true,x:0,y:0,length:3,txt:"the row"}]})";

// Members are destroyed in reverse order, so the form goes before the log its dialogs were given
// and before the folder and sandbox it may still write to.
struct TSessionFixture : public ::testing::Test {
    XdgSandbox xdg;
    QTemporaryDir dir;
    TScriptedDialogs::TLog log;
    std::unique_ptr<TMainForm> form;
    QString puzzle;

    void SetUp() override {
        puzzle = dir.filePath("row.qxv");
        XdgSandbox::Write(puzzle, kRow);
        TMainFormOptions options;
        options.dialogs =
            std::make_unique<TScriptedDialogs>(std::deque<QString>{}, std::deque<bool>{}, &log);
        options.settings.solveFolder = dir.path();
        form = std::make_unique<TMainForm>(std::move(options));
        form->Initialize({puzzle});
        form->show();
    }

    // The events go straight to the form, so no window focus is needed. The key code is 0 and only
    // the event's text carries the letter.
    void Type(const QString& text) {
        for (QChar c : text) {
            QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, QString(c));
            QCoreApplication::sendEvent(form.get(), &event);
        }
    }
    QByteArray Progress() const { return XdgSandbox::Read(ProgressPathFor(puzzle)); }
};

}  // namespace

TEST(StopSignals, EachReachesTheEventLoopRatherThanRunningInTheHandler) {
    for (const int signal : kStopSignals) {
        int calls = 0;
        const TStopSignals stop([&] { ++calls; });
        // raise returns only after the handler has run, so a count still at 0 shows that the
        // callback was put off to the event loop.
        ASSERT_EQ(std::raise(signal), 0) << signal;
        EXPECT_EQ(calls, 0) << signal;
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 10000)) << signal;
        // Two signals before the loop looks are one request to stop.
        std::raise(signal);
        std::raise(signal);
        QTest::qWait(20);
        // One call came from the first signal and one from the pair; a third would mean that each
        // signal of the pair was counted.
        EXPECT_EQ(calls, 2) << signal;
    }
}

TEST(StopSignals, ThePreviousHandlersComeBack) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before[std::size(kStopSignals)];
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &ignore, &before[i]);
    {
        const TStopSignals stop([] {});
        for (const int signal : kStopSignals) {
            struct sigaction now = {};
            sigaction(signal, nullptr, &now);
            EXPECT_NE(now.sa_handler, SIG_IGN) << signal;
        }
    }
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction now = {};
        // Reads the present action into now and, in the same call, puts back the one saved in
        // before, so later tests find the process as it was.
        sigaction(kStopSignals[i], &before[i], &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << kStopSignals[i];
    }
}

TEST_F(TSessionFixture, StopSignalSavesTheLettersAndClosesTheWindow) {
    const TSessionEnd sessionEnd(*form, FormSavingSteps(*form));
    Type("XY");
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 10000));
    // Each cell takes two bytes, the letter and a zero, and the untouched third cell is a space.
    // The length 6 is given because the text holds zero bytes.
    EXPECT_EQ(Progress(), QByteArray("X\0Y\0 \0", 6));
}

TEST_F(TSessionFixture, ExitWithTheWindowOpenSavesLettersAndSettings) {
    Type("XY");
    // What Qt's X11 platform does when the display connection breaks.
    EXPECT_EXIT(
        {
            const TSaveOnProcessExit saveOnExit(FormSavingSteps(*form));
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "");
    // The form in this process has not saved, so these letters were written by the child on its
    // way out.
    EXPECT_EQ(Progress(), QByteArray("X\0Y\0 \0", 6));
    TSettings settings;
    ReadSettings(settings, dir.path());
    EXPECT_EQ(settings.solveFolder, dir.path());
    EXPECT_TRUE(settings.sounds);
}

TEST_F(TSessionFixture, ExitAfterTheWindowWasDestroyedNormallyWritesNothing) {
    Type("XY");
    // The inner block destroys the saver before std::exit runs, so the exit happens with no saver
    // alive although letters were typed.
    EXPECT_EXIT(
        {
            { const TSaveOnProcessExit saveOnExit(FormSavingSteps(*form)); }
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(Progress(), QByteArray());
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
}
