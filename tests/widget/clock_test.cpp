// The solving clock in the window: when it runs, what it hands out, where its time is kept, and
// what the question after solving says with it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/mainform.h"
#include "fake_dialogs.h"
#include "small_puzzle.h"
#include "storage/clockfile.h"
#include "storage/progress.h"
#include "xdg_sandbox.h"

using namespace plenwick;
using plenwick::testing::XdgSandbox;

namespace {

// Letters a progress file of kSmallPuzzle holds: "A" in the first cell, the rest empty.
QByteArray OneLetterProgress() {
    // Each of the 12 cells is two bytes, a space followed by a zero. The literal macro takes its
    // size from the array, so the embedded zero is kept; a plain C string would end there.
    QByteArray bytes = QByteArrayLiteral("\x20\x00").repeated(12);
    // Only the low byte changes; the zero after it stays, so the first cell reads as "A", zero.
    bytes[0] = 'A';
    return bytes;
}

// Members are destroyed in reverse order, so the form goes before the log its dialogs write to and
// before the directories it saves in. Keep the form declared after them.
struct TClockFixture : public ::testing::Test {
    XdgSandbox xdg;
    QTemporaryDir dir;
    TScriptedDialogs::TLog log;
    std::unique_ptr<TMainForm> form;
    TScriptedDialogs* dialogs = nullptr;  // owned by the form

    QString Write(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        XdgSandbox::Write(path, content);
        return path;
    }
    // Builds the form without opening a puzzle or showing it. The files and answers queued here
    // are what the scripted dialogs give back, so a test that needs them calls this before Open.
    void Make(bool aidsOn, std::deque<QString> files = {}, std::deque<bool> confirms = {}) {
        TMainFormOptions options;
        options.settings.solvingAids = aidsOn;
        auto scripted =
            std::make_unique<TScriptedDialogs>(std::move(files), std::move(confirms), &log);
        // The plain pointer has to be taken before the next line moves the ownership into the
        // options.
        dialogs = scripted.get();
        options.dialogs = std::move(scripted);
        form = std::make_unique<TMainForm>(std::move(options));
    }
    // A form that already exists is used as it is and aidsOn is then ignored, so a test that wants
    // other settings resets the form first.
    void Open(const QString& path, bool aidsOn = true) {
        if (!form) Make(aidsOn);
        form->Initialize({path});
        form->show();
    }
    void Type(const QString& text) {
        for (QChar c : text) {
            // The event carries only text, with no key code, and goes straight to the form
            // whatever has the focus. sendEvent is synchronous, so the letter has been handled
            // when Type returns.
            QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, QString(c));
            QCoreApplication::sendEvent(form.get(), &event);
        }
    }
    // Lets the clock count some time that shows in whole milliseconds.
    static void Pass(int ms = 30) { QTest::qWait(ms); }
    TPuzzle& P() { return form->Puzzle(); }
    // Fills the grid from the solution and empties one cell, so that a single typed letter solves
    // it. The entries are indexed row first, while SelectCell takes the column first: [2][3] and
    // (3, 2) are the same cell.
    void SolveWithTheLastLetter() {
        P().entries = P().solution;
        P().entries[2][3] = kSpace;
        form->SelectCell(3, 2);
        Type("K");
        ASSERT_TRUE(P().solved);
    }
    // Retry questions and confirmations are not looked at here; tests that care about them check
    // the log themselves.
    bool NoBoxShown() const {
        return log.messages.isEmpty() && log.errors.isEmpty() && log.warnings.isEmpty();
    }
};

}  // namespace

TEST_F(TClockFixture, RunsFromTheFirstLetterWhileTheWindowShowsAndNoBoxWaits) {
    const QString other = Write("other.qxv", kSmallPuzzle);
    Make(true, {other});
    Open(Write("small.qxv", kSmallPuzzle));
    EXPECT_FALSE(form->Clock().Running()) << "before the first letter";
    Type("A");
    EXPECT_TRUE(form->Clock().Running());

    // Showing the window again is enough to restart the clock: no new letter is typed between
    // these steps.
    form->showMinimized();
    EXPECT_FALSE(form->Clock().Running()) << "minimised";
    form->showNormal();
    EXPECT_TRUE(form->Clock().Running());
    form->hide();
    EXPECT_FALSE(form->Clock().Running()) << "hidden";
    form->show();
    EXPECT_TRUE(form->Clock().Running());

    // The file dialog of "Try another" is a box of ours: the clock stands while it waits.
    std::optional<bool> runningInTheDialog;
    dialogs->onOpenPuzzle = [&] { runningInTheDialog = form->Clock().Running(); };
    form->Action(TCommand::OpenAnother)->trigger();
    // An empty value means the dialog was never opened, which would otherwise pass for a clock
    // that stood.
    ASSERT_TRUE(runningInTheDialog.has_value());
    EXPECT_FALSE(*runningInTheDialog);
    EXPECT_FALSE(form->Clock().Running()) << "a new puzzle waits for its first letter";
}

TEST_F(TClockFixture, NeverRunsWithTheAidsOffAndWaitsForALetterWhenTheyAreSwitchedOn) {
    // The aids-off case has to stay last: the steps after the loop go on with its form, and their
    // first trigger is meant to switch the aids on.
    struct Case {
        bool aidsOn;
        bool runsAfterALetter;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aidsOn ? "aids on" : "aids off");
        form.reset();
        Open(Write("small.qxv", kSmallPuzzle), c.aidsOn);
        Type("A");
        EXPECT_EQ(form->Clock().Running(), c.runsAfterALetter);
    }
    // Switched on during play, the clock waits for the next letter.
    form->Action(TCommand::SolvingAids)->trigger();
    EXPECT_FALSE(form->Clock().Running());
    Type("B");
    EXPECT_TRUE(form->Clock().Running());
    form->Action(TCommand::SolvingAids)->trigger();
    EXPECT_FALSE(form->Clock().Running()) << "switched off";
}

TEST_F(TClockFixture, TextIsHandedOutEachSecondWhileItRuns) {
    Make(true);
    // Connected before the puzzle opens, or the text handed out during opening would be missed.
    QSignalSpy spy(form.get(), &TMainForm::ClockTextChanged);
    Open(Write("small.qxv", kSmallPuzzle));
    ASSERT_FALSE(spy.isEmpty()) << "the new puzzle's time is handed out as it opens";
    EXPECT_EQ(spy.last().at(0).toString(), "0:00");
    Type("A");
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.last().at(0).toString() == "0:01"; }, 5000));
    EXPECT_EQ(form->ClockText(), "0:01");
    form->showMinimized();
    const qsizetype handedOut = spy.count();
    // Longer than a second, so a clock still running would have handed out at least one more text.
    QTest::qWait(1200);
    EXPECT_EQ(spy.count(), handedOut) << "nothing is handed out while it stands";
}

TEST_F(TClockFixture, TimeIsKeptWithTheLettersInItsOwnFileAndOnlyWithTheAidsOn) {
    const QString puzzle = Write("small.qxv", kSmallPuzzle);
    const QString clock = ClockPathFor(puzzle);
    QByteArray progressWithoutAids;
    // Aids off comes first, because the clock file saved with the aids on would still be there in
    // a later pass and spoil the check that none exists.
    for (bool aidsOn : {false, true}) {
        SCOPED_TRACE(aidsOn ? "aids on" : "aids off");
        form.reset();
        // Without this the second pass would open with the first one's letter instead of an empty
        // grid.
        QFile::remove(ProgressPathFor(puzzle));
        Open(puzzle, aidsOn);
        Type("A");
        Pass();
        form->SaveLetters();
        const QByteArray progress = XdgSandbox::Read(ProgressPathFor(puzzle));
        EXPECT_EQ(progress, OneLetterProgress()) << "the progress file's bytes never change";
        EXPECT_EQ(QFileInfo::exists(clock), aidsOn);
        EXPECT_TRUE(QDir(dir.path()).entryList({"*.clock"}).isEmpty()) << "never beside it";
    }
    EXPECT_GE(ReadClock(clock).value_or(0), 30);

    // Saved again with no time passed, the file is not written again.
    form->showMinimized();
    // The clock now stands, so this save writes the final time and the next one has nothing new to
    // write. The file is aged in between so that a second write would show.
    form->SaveLetters();
    XdgSandbox::Age(clock);
    form->SaveLetters();
    EXPECT_TRUE(XdgSandbox::IsAged(clock));
    const std::optional<qint64> kept = ReadClock(clock);
    ASSERT_TRUE(kept.has_value());

    // Opened again, the clock goes on from the kept time once a letter changes.
    form.reset();
    Open(puzzle);
    EXPECT_EQ(form->Clock().ElapsedMs(), *kept);
    EXPECT_FALSE(form->Clock().Running());
    Type("B");
    Pass();
    form->close();
    // Nothing called SaveLetters since the file was opened again, so the larger time shows that
    // closing saves it too.
    EXPECT_GT(ReadClock(clock).value_or(0), *kept);
    EXPECT_TRUE(NoBoxShown());
}

TEST_F(TClockFixture, AClockWhoseProgressIsGoneStartsAtZeroAndAnUnusableFileIsSilentlyLeft) {
    const QString puzzle = Write("small.qxv", kSmallPuzzle);
    const QString clock = ClockPathFor(puzzle);

    XdgSandbox::Write(clock, "600000\n");  // no progress beside it
    Open(puzzle);
    EXPECT_EQ(form->ClockText(), "0:00");
    // Opening alone removes the stale file; no save has happened yet. Had its 600000 ms been
    // taken, the text would be 10:00.
    EXPECT_FALSE(QFileInfo::exists(clock));

    // A clock file that is no time, with the progress there: zero, and replaced on the next save.
    form.reset();
    // With progress in place the clock file is not dropped as an orphan, so this part tests its
    // unreadable content alone.
    Write("small.RES_CW", OneLetterProgress());
    XdgSandbox::Write(clock, "twelve minutes\n");
    Open(puzzle);
    EXPECT_EQ(form->ClockText(), "0:00");
    Type("B");
    Pass();
    form->SaveLetters();
    EXPECT_GE(ReadClock(clock).value_or(0), 30);

    // A folder in the clock file's place: the letters are kept all the same, and nobody is told.
    form.reset();
    QFile::remove(clock);
    ASSERT_TRUE(QDir().mkpath(clock));
    Open(puzzle);
    Type("C");
    Pass();
    form->SaveLetters();
    form->close();
    EXPECT_TRUE(QFileInfo(clock).isDir());
    // The length is given because the text holds zeros. "C" took the first cell, and the second is
    // still a space.
    EXPECT_EQ(XdgSandbox::Read(ProgressPathFor(puzzle)).left(4), QByteArray("C\0 \0", 4));
    EXPECT_TRUE(NoBoxShown());
    EXPECT_TRUE(log.retryQuestions.isEmpty());
}

TEST_F(TClockFixture, TryAnotherAndAHandOverKeepTheOldTimeAndLoadTheNewOnes) {
    const QString first = Write("first.qxv", kSmallPuzzle);
    const QString second = Write("second.qxv", kSmallPuzzle);
    Write("second.RES_CW", OneLetterProgress());
    struct Case {
        const char* name;
        // The fixture is passed in because the form is made anew for each case, after this table
        // is built.
        std::function<void(TClockFixture&)> switchTo;
    } cases[] = {
        {"try another", [](TClockFixture& f) { f.form->Action(TCommand::OpenAnother)->trigger(); }},
        {"a hand-over", [&](TClockFixture& f) { f.form->OpenHandedOver(second); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        QFile::remove(ClockPathFor(first));
        // 83000 ms is 83 s, shown as 1:23. The time is accepted because second.qxv has a progress
        // file.
        ASSERT_TRUE(WriteClock(ClockPathFor(second), 83000));
        Make(true, {second});
        Open(first);
        Type("A");
        Pass();
        c.switchTo(*this);
        ASSERT_EQ(P().puzzlePath, second);
        // The test never saves by itself, so this time was written by the switch. The old file was
        // removed above, so it cannot be left from the case before.
        EXPECT_GE(ReadClock(ClockPathFor(first)).value_or(0), 30);
        EXPECT_EQ(form->ClockText(), "1:23");
        EXPECT_FALSE(form->Clock().Running());
    }
}

TEST_F(TClockFixture, SolvingStopsTheClockRemovesItsFileAndTheQuestionSaysTheTime) {
    const QString puzzle = Write("small.qxv", kSmallPuzzle);
    const QString clock = ClockPathFor(puzzle);
    struct Case {
        bool aidsOn;
        QStringList solvedTimes;
        int plainQuestions;
        bool windowStays;
    } cases[] = {
        {true, {"12:34"}, 0, true},
        {false, {}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aidsOn ? "aids on" : "aids off");
        form.reset();
        // Cleared only after the old form is gone, so that the counts below belong to this case
        // alone.
        log = {};
        Write("small.RES_CW", OneLetterProgress());
        // 754000 ms is 12 min 34 s. The text stays 12:34 as long as less than a second is counted
        // before the last letter.
        ASSERT_TRUE(WriteClock(clock, 754000));
        Make(c.aidsOn, {}, {false});
        Open(puzzle);
        SolveWithTheLastLetter();
        EXPECT_FALSE(form->Clock().Running());
        EXPECT_FALSE(QFileInfo::exists(clock)) << "its file goes with the progress";
        EXPECT_FALSE(QFileInfo::exists(ProgressPathFor(puzzle)));

        // The blink is stepped by hand instead of waiting for a timer. The loop makes kBlinkTicks
        // + 1 calls, and the question has been asked by the end of them.
        for (int tick = 0; tick <= TGame::kBlinkTicks; ++tick) form->OnBlinkTick();
        EXPECT_EQ(log.solvedTimes, c.solvedTimes);
        EXPECT_EQ(log.confirms, 1);
        // Confirmations count both kinds of question, so taking away those that named a time
        // leaves the plain ones: 1 - 1 = 0 with the aids on, 1 - 0 = 1 with them off.
        EXPECT_EQ(log.confirms - int(log.solvedTimes.size()), c.plainQuestions);
        EXPECT_EQ(form->isVisible(), c.windowStays);
        if (!c.windowStays) continue;

        // Declined with the aids on: the finished grid stays, with nothing more to type, and
        // the menu goes on from there.
        EXPECT_EQ(P().entries, P().solution);
        Type("X");
        EXPECT_EQ(P().entries, P().solution);
        EXPECT_EQ(form->ClockText(), "12:34");
        EXPECT_TRUE(form->Action(TCommand::OpenAnother)->isEnabled());
        form->Action(TCommand::Exit)->trigger();
        EXPECT_FALSE(form->isVisible());
        // Leaving a solved puzzle must not write its letters or time back.
        EXPECT_FALSE(QFileInfo::exists(ProgressPathFor(puzzle)));
        EXPECT_FALSE(QFileInfo::exists(clock));
    }
}

TEST(TryAnotherQuestion, SaysTheSolvingTimeWhenGivenOne) {
    struct Case {
        const char* time;  // none: the question as it always was
        bool ok;
        const char* text;
    } cases[] = {
        {nullptr, false, "Try another?"},
        {"12:34", false, "Solved in 12:34. Try another?"},
        {"1:02:03", true, "Solved in 1:02:03. Try another?"},
    };
    for (const Case& c : cases) {
        QString shown;
        QTimer answer;
        // The question blocks its caller in a nested event loop, so a repeating timer answers it
        // from inside: it polls every 10 ms until the box is the active modal widget, reads the
        // text, then clicks.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            answer.stop();
            shown = box->text();
            box->button(c.ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        answer.start(10);
        TDialogs dialogs;
        std::optional<bool> answered;
        // From inside the application's own loop, as in the program.
        QTimer::singleShot(0, [&] {
            answered = c.time ? dialogs.ConfirmTryAnotherSolvedIn(nullptr, QString(c.time))
                              : dialogs.ConfirmTryAnother(nullptr);
            // Ends the exec below once the question has been answered; without it the test would
            // never go on.
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        EXPECT_EQ(shown, QString(c.text));
        EXPECT_EQ(answered, std::optional<bool>(c.ok)) << c.text;
    }
}
