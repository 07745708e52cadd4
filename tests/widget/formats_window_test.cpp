// What a player sees and does with puzzles of other formats than QXV: numbered clues, the
// puzzle's details, locked answers, opening warnings and typing beyond A-Z. The puzzles are made
// in memory as those formats' readers leave them.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include "app/mainform.h"
#include "display/cluepanel.h"
#include "fake_dialogs.h"
#include "marked_puzzle.h"
#include "small_puzzle.h"

namespace plenwick {
namespace {

using testing::MarkedPuzzle;

QImage PanelFor(const TPuzzle& p) {
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::magenta);
    TCluePanel panel(icon, icon);
    panel.Update(p, p.columns * kCellSize + 2);
    return panel.Image();
}

TEST(NumberedClues, ThePanelShowsEachClueAfterItsNumber) {
    // The across word "CDE" is number 3, the down word "BDF" number 2.
    TPuzzle numbered = MarkedPuzzle({"AB#", "CDE", "#FG"});
    numbered.cursor = {1, 1};
    numbered.direction = TDirection::Across;
    const struct {
        const char* name;
        std::vector<int> numbers;
        QString across, down;  // the texts a puzzle without numbers would need for the same pixels
    } cases[] = {
        {"numbered", numbered.clueNumbers, "3 Across 3", "2 Down 2"},
        {"no numbers, as in QXV", {}, "Across 3", "Down 2"},
        {"a number of 0 shows none", {1, 1, 0, 0, 4, 5}, "Across 3", "Down 2"},
        {"fewer numbers than clues", {1, 1, 2}, "Across 3", "2 Down 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPuzzle p = numbered;
        p.clueNumbers = c.numbers;
        TPuzzle plain = numbered;
        plain.clueNumbers.clear();
        plain.clues[p.AcrossWordAtCursor()] = c.across;
        plain.clues[p.DownWordAtCursor()] = c.down;
        EXPECT_TRUE(PanelFor(p) == PanelFor(plain));
    }
    // A number without a clue adds nothing: on a word without a clue the panel keeps the title.
    TPuzzle untitled = numbered;
    untitled.clues.fill(QString());
    TPuzzle bare = untitled;
    bare.clueNumbers.clear();
    EXPECT_TRUE(PanelFor(untitled) == PanelFor(bare));
}

class FormatsWindowTest : public ::testing::Test {
  protected:
    void Make(bool markCorrect = false) {
        TMainFormOptions options;
        options.settings.markCorrect = markCorrect;
        options.dialogs =
            std::make_unique<TScriptedDialogs>(std::deque<QString>{}, std::deque<bool>{}, &log);
        form = std::make_unique<TMainForm>(std::move(options));
    }
    QString WriteQxv() {
        const QString path = dir.filePath(QStringLiteral("small.qxv"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kSmallPuzzle);
        return path;
    }
    // A puzzle of another format, with its files in the test's folder.
    TPuzzle Marked(const QString& name = QStringLiteral("ringed.puz")) {
        TPuzzle p = MarkedPuzzle({"AB#", "CDE", "#FG"}, {{1, 1}});
        p.puzzlePath = dir.filePath(name);
        p.progressPath = p.puzzlePath + QStringLiteral(".progress");
        return p;
    }
    void OpenShown(TPuzzle p) {
        if (!form) Make();
        form->show();
        form->OpenPuzzle(std::move(p));
    }
    // A key as the display server delivers it: its key code (evdev + 8, 0 for none) and the
    // text the desktop's layout made of it.
    void Key(const QString& text, quint32 keyCode = 0,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, 0, modifiers, keyCode, 0, 0, text);
        QCoreApplication::sendEvent(form.get(), &event);
    }
    QAction* Action(TCommand command) { return form->Action(command); }
    TPuzzle& P() { return form->Puzzle(); }

    QTemporaryDir dir;
    TScriptedDialogs::TLog log;
    std::unique_ptr<TMainForm> form;
};

TEST_F(FormatsWindowTest, AboutThisPuzzleComesJustBeforeExit) {
    Make();
    form->Initialize({WriteQxv()});
    const QList<QAction*> items = form->ContextMenu()->actions();
    ASSERT_EQ(items.size(), 21);
    EXPECT_EQ(items[14]->isSeparator(), true);
    EXPECT_EQ(items[15], Action(TCommand::AboutPuzzle));
    EXPECT_EQ(items[15]->text(), QStringLiteral("About this puzzle"));
    EXPECT_EQ(items[16], Action(TCommand::Undo));
    EXPECT_EQ(items[19], Action(TCommand::Print));
    EXPECT_EQ(items[20], Action(TCommand::Exit));
}

// "Print..." hands the print dialog the open puzzle: its title, a PDF of its name, the solution
// only where the answers can be shown, and pages painted from what the player sees now.
TEST_F(FormatsWindowTest, PrintOffersWhatThePuzzleCanShow) {
    TPuzzle open = Marked(QStringLiteral("ringed.puz"));
    open.title = QStringLiteral("Ringed");
    OpenShown(open);
    P().entries[0][0] = u'Q';
    Action(TCommand::Print)->trigger();
    TPuzzle locked = Marked(QStringLiteral("locked.puz"));
    locked.answersLocked = true;
    OpenShown(locked);
    Action(TCommand::Print)->trigger();

    ASSERT_EQ(log.printJobs.size(), 2u);
    const TPrintJob& first = log.printJobs[0];
    EXPECT_EQ(first.documentName, QStringLiteral("Ringed"));
    EXPECT_TRUE(first.pdfPath.endsWith(QStringLiteral("/ringed.pdf")))
        << first.pdfPath.toStdString();
    EXPECT_TRUE(first.canPrintSolution);
    EXPECT_FALSE(log.printJobs[1].canPrintSolution);

    // The pages come from the puzzle open when the printer asks for them.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    EXPECT_TRUE(log.printJobs[1].paint(writer, 1));
    EXPECT_TRUE(pdf.data().startsWith("%PDF"));
    EXPECT_TRUE(log.errors.isEmpty());
}

TEST_F(FormatsWindowTest, AboutThisPuzzleSaysWhatTheFileGives) {
    Make();
    form->Initialize({WriteQxv()});
    form->show();
    Action(TCommand::AboutPuzzle)->trigger();

    TPuzzle locked = Marked();
    locked.answersLocked = true;
    OpenShown(Marked());
    Action(TCommand::AboutPuzzle)->trigger();
    OpenShown(locked);
    Action(TCommand::AboutPuzzle)->trigger();
    TPuzzle untitled = Marked();
    untitled.title = untitled.author = untitled.copyright = untitled.notes = QString();
    OpenShown(untitled);
    Action(TCommand::AboutPuzzle)->trigger();

    const QString full = QStringLiteral(
        "Title: Ringed Letters\nAuthor: Ada Setter\nCopyright: \u00A9 2026 Quarnel\n\n"
        "Notes:\nThe ringed letters spell a bird.");
    const QString lock = QStringLiteral(
        "The answers of this puzzle are locked, so \"Cheat one field\", \"Cheat the whole "
        "crossword\" and \"Mark bad entries\" are off while it is open.");
    EXPECT_EQ(log.abouts, (QStringList{QStringLiteral("Title: Small"), full,
                                       full + QStringLiteral("\n\n") + lock,
                                       QStringLiteral("This puzzle has no title.")}));
}

TEST_F(FormatsWindowTest, LockedAnswersTurnCheatsAndMarkingOffForThatPuzzleOnly) {
    Make(true);  // the player keeps bad entries marked
    form->Initialize({WriteQxv()});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(Action(TCommand::MarkEntries)->isChecked());

    TPuzzle locked = Marked();
    locked.answersLocked = true;
    locked.entries[0][0] = u'Q';  // wrong: red, were it marked
    form->OpenPuzzle(locked);
    for (TCommand command : {TCommand::RevealCell, TCommand::RevealAll, TCommand::MarkEntries})
        EXPECT_FALSE(Action(command)->isEnabled()) << int(command);
    EXPECT_FALSE(Action(TCommand::MarkEntries)->isChecked());
    Action(TCommand::RevealCell)->trigger();
    Action(TCommand::RevealAll)->trigger();
    Action(TCommand::MarkEntries)->trigger();
    form->SelectCell(1, 1);
    QTest::keyClick(form.get(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(form.get(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(P().entries[1][1], kSpace);
    EXPECT_EQ(P().entries[0][0], u'Q');
    EXPECT_EQ(P().entries[2][2], kSpace);
    EXPECT_FALSE(P().markEntries);
    const QImage grid = form->GridImage();
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            ASSERT_NE(grid.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
    EXPECT_TRUE(form->CurrentSettings().markCorrect);
    // The player is told why, naming the file.
    ASSERT_EQ(log.warnings.size(), 1);
    EXPECT_TRUE(log.warnings[0].startsWith(locked.puzzlePath + QStringLiteral(":\n\n")));
    EXPECT_TRUE(log.warnings[0].contains(QStringLiteral("locked")));

    // The next puzzle marks again and may be cheated.
    form->OpenPuzzle(Marked(QStringLiteral("open.puz")));
    EXPECT_TRUE(P().markEntries);
    for (TCommand command : {TCommand::RevealCell, TCommand::RevealAll, TCommand::MarkEntries})
        EXPECT_TRUE(Action(command)->isEnabled()) << int(command);
    EXPECT_TRUE(Action(TCommand::MarkEntries)->isChecked());
    form->SelectCell(1, 1);
    QTest::keyClick(form.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(P().entries[1][1], u'D');
}

TEST_F(FormatsWindowTest, OpeningWarningsAreShownOnceNamingTheFile) {
    TPuzzle warned = Marked();
    warned.openingWarnings = {QStringLiteral("The file's checksums do not match."),
                              QStringLiteral("The file's checksums do not match."),
                              QStringLiteral("The timer section was skipped.")};
    OpenShown(warned);
    ASSERT_EQ(log.warnings.size(), 1);
    EXPECT_EQ(log.warnings[0],
              warned.puzzlePath + QStringLiteral(":\n\nThe file's checksums do not match.\n\n"
                                                 "The timer section was skipped."));
    // Playing on shows nothing more.
    Key(QStringLiteral("a"));
    form->SelectCell(0, 1);
    Action(TCommand::ClearAll)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.warnings.size(), 1);
    // A puzzle without warnings has none.
    OpenShown(Marked(QStringLiteral("plain.puz")));
    EXPECT_EQ(log.warnings.size(), 1);
    EXPECT_TRUE(log.messages.isEmpty());
    EXPECT_TRUE(log.errors.isEmpty());
}

TEST_F(FormatsWindowTest, WarningsOfTheFirstPuzzleWaitForTheWindow) {
    Make();
    TPuzzle warned = Marked();
    warned.openingWarnings = {QStringLiteral("The file's checksums do not match.")};
    form->OpenPuzzle(warned);  // as at start-up, before the window shows
    EXPECT_TRUE(log.warnings.isEmpty());
    form->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(log.warnings.size(), 1);
    EXPECT_TRUE(log.warnings[0].contains(QStringLiteral("checksums")));
    form->hide();
    form->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.warnings.size(), 1);
}

TEST_F(FormatsWindowTest, DigitsAndSymbolsAreTypedInOtherFormatsOnly) {
    TPuzzle p = Marked();
    p.solution[0][0] = u'1';
    p.solution[0][1] = u'&';
    OpenShown(p);
    form->SelectCell(0, 0);
    ASSERT_TRUE(P().TypingAcross());
    Key(QStringLiteral("1"));
    Key(QStringLiteral("&"));
    EXPECT_EQ(P().entries[0][0], u'1');
    EXPECT_EQ(P().entries[0][1], u'&');
    // By position, as a US keyboard has them, whatever the desktop's layout makes of the key: a
    // French layout gives "&" on the 1 key and "1" with Shift.
    const quint32 kOneKey = 10;
    form->SelectCell(0, 0);
    Key(QStringLiteral("&"), kOneKey);
    Key(QStringLiteral("1"), kOneKey, Qt::ShiftModifier);
    EXPECT_EQ(P().entries[0][0], u'1');
    EXPECT_EQ(P().entries[0][1], u'!');

    form->Initialize({WriteQxv()});
    form->SelectCell(0, 0);
    Key(QStringLiteral("1"));
    Key(QStringLiteral("&"));
    EXPECT_EQ(P().entries[0][0], kSpace);
    EXPECT_EQ(P().cursor, (TCell{0, 0}));
}

}  // namespace
}  // namespace plenwick
