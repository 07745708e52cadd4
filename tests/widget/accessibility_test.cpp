// The window as assistive technology sees it: the grid as a table of cells a listener can solve
// by, the events that tell what changed, the clue panel as text, the menu and the boxes from the
// keyboard. Events are caught by an update handler, as the platform's bridge would receive them.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/dialogs.h"
#include "app/mainform.h"
#include "fake_dialogs.h"
#include "listening.h"
#include "puzzlegen.h"
#include "small_puzzle.h"

namespace plenwick {
namespace {

// What a bridge would have been told: each event's kind and what its target said then.
struct TToldEvent {
    QAccessible::Event type;
    QString name;         // of the cell or clue, for their events
    QString description;  // of the cell, for a cell's events
    int modelChange = -1;
};

std::vector<TToldEvent>* gTold = nullptr;

void Record(QAccessibleEvent* event) {
    if (!gTold) return;
    TToldEvent told{event->type(), {}, {}, -1};
    if (event->type() == QAccessible::TableModelChanged) {
        told.modelChange = static_cast<QAccessibleTableModelChangeEvent*>(event)->modelChangeType();
    } else if (QAccessibleInterface* target = event->accessibleInterface();
               target &&
               (target->role() == QAccessible::Cell || target->role() == QAccessible::ListItem)) {
        told.name = target->text(QAccessible::Name);
        told.description = target->text(QAccessible::Description);
    } else {
        return;  // Qt's own events of the window's other widgets
    }
    gTold->push_back(told);
}

class AccessibleWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SetScreenReaderListening(true));
        previous_ = QAccessible::installUpdateHandler(Record);
        gTold = &told;
    }
    void TearDown() override {
        form.reset();
        gTold = nullptr;
        QAccessible::installUpdateHandler(previous_);
        SetScreenReaderListening(false);
    }

    QString Write(const QString& name, const QByteArray& content) {
        return WriteTestFile(dir, name, content);
    }
    void Open(const QByteArray& json) {
        TMainFormOptions options;
        auto dialogs = std::make_unique<TScriptedDialogs>();
        options.dialogs = std::move(dialogs);
        form = std::make_unique<TMainForm>(std::move(options));
        ASSERT_EQ(form->Initialize({Write(QStringLiteral("p.qxv"), json)}), TOpenResult::Opened);
        form->show();
        QCoreApplication::processEvents();
        told.clear();
    }
    void Type(const QString& text) {
        for (QChar c : text) {
            QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, QString(c));
            QCoreApplication::sendEvent(form.get(), &event);
        }
    }
    QAccessibleInterface* Grid() { return QAccessible::queryAccessibleInterface(form->GridView()); }
    QAccessibleTableInterface* Table() { return Grid()->tableInterface(); }
    QString Name(int row, int column) {
        return Table()->cellAt(row, column)->text(QAccessible::Name);
    }
    int Count(QAccessible::Event type) {
        return int(std::count_if(told.begin(), told.end(),
                                 [type](const TToldEvent& e) { return e.type == type; }));
    }

    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
    std::vector<TToldEvent> told;

  private:
    QAccessible::UpdateHandler previous_ = nullptr;
};

TEST_F(AccessibleWindow, TheGridIsATableOfNamedCellsWithTheCursorFocused) {
    Open(kSmallPuzzle);
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(Grid()->role(), QAccessible::Table);
    EXPECT_EQ(Table()->rowCount(), 3);
    EXPECT_EQ(Table()->columnCount(), 4);
    EXPECT_EQ(Grid()->childCount(), 12);
    EXPECT_EQ(Name(0, 0), "1 Across, 1 Down, row 1, column 1, blank");
    EXPECT_EQ(Name(1, 0), "2 Across, row 2, column 1, blank");
    EXPECT_EQ(Name(0, 3), "row 1, column 4, block");
    EXPECT_EQ(Name(2, 2), "row 3, column 3, blank");

    // The same object each time it is asked for, as a child and as a cell.
    QAccessibleInterface* cell = Table()->cellAt(1, 2);
    EXPECT_EQ(Grid()->child(1 * 4 + 2), cell);
    EXPECT_EQ(Grid()->indexOfChild(cell), 6);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 1);
    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), 2);
    EXPECT_EQ(cell->parent(), Grid());

    // The cursor starts on the first letter cell: it has the focus and the clue typed through it.
    EXPECT_TRUE(Table()->cellAt(0, 0)->state().focused);
    EXPECT_FALSE(cell->state().focused);
    EXPECT_EQ(Grid()->focusChild(), Table()->cellAt(0, 0));
    EXPECT_EQ(Table()->cellAt(0, 0)->text(QAccessible::Description),
              "1 Across, 3 letters: blank, blank, blank. first across");
    EXPECT_EQ(cell->text(QAccessible::Description), "");

    // On screen where the grid draws it, and found there.
    const QRect rect = cell->rect();
    EXPECT_EQ(rect,
              QRect(form->GridView()->mapToGlobal(QPoint(2 * 20 + 1, 1 * 20 + 1)), QSize(21, 21)));
    EXPECT_EQ(Grid()->childAt(rect.center().x(), rect.center().y()), cell);
}

TEST_F(AccessibleWindow, TypingTellsTheLetterTheFocusAndEachNewWordsClue) {
    Open(kSmallPuzzle);
    Type(QStringLiteral("x"));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].type, QAccessible::NameChanged);
    EXPECT_EQ(told[0].name, "1 Across, 1 Down, row 1, column 1, X");
    EXPECT_EQ(told[1].type, QAccessible::Focus);
    EXPECT_EQ(told[1].name, "row 1, column 2, blank");
    EXPECT_EQ(told[1].description, "1 Across, 3 letters: X, blank, blank. first across");

    // Into another word: the focus, then the word's clue as the focused cell's description.
    told.clear();
    form->SelectCell(0, 1);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].type, QAccessible::Focus);
    EXPECT_EQ(told[1].type, QAccessible::DescriptionChanged);
    EXPECT_EQ(told[1].description,
              "2 Across, 4 letters: blank, blank, blank, blank. second across");

    // Another direction is another word, with the cursor staying.
    told.clear();
    form->Action(TCommand::TypeDown)->trigger();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].type, QAccessible::DescriptionChanged);
    EXPECT_EQ(told[0].description, "1 Down, 3 letters: X, blank, blank. first down");

    // Within the word the focus moves and nothing else is said; a cheated letter and one taken
    // back are told as a typed one is.
    told.clear();
    form->Action(TCommand::MoveDown)->trigger();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].type, QAccessible::Focus);
    told.clear();
    form->Action(TCommand::RevealCell)->trigger();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].name, "row 3, column 1, H");
    told.clear();
    form->Action(TCommand::Undo)->trigger();
    ASSERT_GE(told.size(), 1u);
    EXPECT_EQ(told[0].type, QAccessible::NameChanged);
    EXPECT_EQ(told[0].name, "row 3, column 1, blank");

    // "Cheat the word" of the solving aids: each of its cells a listener has met is told.
    form->Action(TCommand::SolvingAids)->trigger();
    told.clear();
    form->Action(TCommand::CheatWord)->trigger();
    EXPECT_EQ(Count(QAccessible::NameChanged), 3);
    EXPECT_EQ(Name(0, 0), "1 Across, 1 Down, row 1, column 1, A");
    EXPECT_EQ(Name(2, 0), "row 3, column 1, H");
}

TEST_F(AccessibleWindow, ManyCellsAtOnceAreOneChangeOfTheTable) {
    Open(kSmallPuzzle);
    Type(QStringLiteral("xy"));
    // Clear all and the whole crossword cheated are a change of the grid, however few letters
    // they change.
    for (const TCommand command : {TCommand::ClearAll, TCommand::RevealAll}) {
        told.clear();
        form->Action(command)->trigger();
        EXPECT_EQ(Count(QAccessible::TableModelChanged), 1);
        EXPECT_EQ(Count(QAccessible::NameChanged), 0);
    }
    EXPECT_EQ(Name(0, 1), "row 1, column 2, B");
    // Solved by any key, here on the block cell: each blink of the letters is one change of
    // the table.
    form->SelectCell(3, 0);
    Type(QStringLiteral("a"));
    ASSERT_TRUE(form->Puzzle().solved);
    told.clear();
    form->OnBlinkTick();
    form->OnBlinkTick();
    EXPECT_EQ(Count(QAccessible::TableModelChanged), 2);
    EXPECT_EQ(Count(QAccessible::NameChanged), 0);
}

TEST_F(AccessibleWindow, AnotherPuzzleResetsTheTableAndDropsEveryCellOfTheLastOne) {
    Open(kSmallPuzzle);
    QAccessibleInterface* far = Table()->cellAt(2, 3);
    const QAccessible::Id farId = QAccessible::uniqueId(far);
    ASSERT_EQ(QAccessible::accessibleInterface(farId), far);

    form->LoadPuzzle(Write(QStringLiteral("two.qxv"), R"({mx:2,my:2,pattern:"ABCD",cs:0,
        title:"Two",DotV:[],DotH:[],words:[{h:true,x:0,y:0,length:2,txt:"top"}]})"));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0].type, QAccessible::TableModelChanged);
    EXPECT_EQ(told[0].modelChange, QAccessibleTableModelChangeEvent::ModelReset);
    EXPECT_EQ(QAccessible::accessibleInterface(farId), nullptr);
    EXPECT_EQ(Table()->rowCount(), 2);
    EXPECT_EQ(Table()->cellAt(2, 3), nullptr);
    EXPECT_EQ(Name(0, 0), "1 Across, row 1, column 1, blank");
    // The listener lands on the new puzzle's cursor cell.
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[1].type, QAccessible::Focus);
    EXPECT_EQ(told[1].name, "1 Across, row 1, column 1, blank");
}

TEST_F(AccessibleWindow, ThePanelIsTheTextOfTheCluesShown) {
    Open(kSmallPuzzle);
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(form->CluePanel());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->textInterface(), nullptr);
    const QString clues = QStringLiteral("Across: first across\nDown: first down");
    EXPECT_EQ(panel->text(QAccessible::Name), clues);
    EXPECT_EQ(panel->textInterface()->text(0, panel->textInterface()->characterCount()), clues);
    form->SelectCell(3, 0);  // a block cell: the panel shows the title
    EXPECT_EQ(panel->text(QAccessible::Name), "Small");
}

// The solving aids' lists: a list per direction of clues as shown, which a press goes to as a
// click does.
TEST_F(AccessibleWindow, TheClueListsAreListsOfTheCluesThatAPressGoesTo) {
    Open(kSmallPuzzle);
    form->Action(TCommand::SolvingAids)->trigger();
    ASSERT_NE(form->ClueLists(), nullptr);
    const auto list = [&](TDirection direction) {
        return QAccessible::queryAccessibleInterface(&form->ClueLists()->List(direction));
    };
    QAccessibleInterface* across = list(TDirection::Across);
    ASSERT_NE(across, nullptr);
    EXPECT_EQ(across->role(), QAccessible::List);
    EXPECT_EQ(across->text(QAccessible::Name), "Across");
    EXPECT_EQ(list(TDirection::Down)->text(QAccessible::Name), "Down");
    ASSERT_EQ(across->childCount(), 2);
    QAccessibleInterface* first = across->child(0);
    QAccessibleInterface* second = across->child(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(across->child(2), nullptr);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name), "1 first across");
    EXPECT_EQ(second->text(QAccessible::Name), "2 second across");
    EXPECT_EQ(list(TDirection::Down)->child(0)->text(QAccessible::Name), "1 first down");
    // The same object each time, under its list.
    EXPECT_EQ(across->child(1), second);
    EXPECT_EQ(across->indexOfChild(second), 1);
    EXPECT_EQ(second->parent(), across);
    EXPECT_EQ(across->childAt(first->rect().center().x(), first->rect().center().y()), first);
    // The clue being typed is the selected one; the crossing clue is not.
    EXPECT_TRUE(first->state().selected);
    EXPECT_FALSE(second->state().selected);
    EXPECT_FALSE(list(TDirection::Down)->child(0)->state().selected);

    // A press takes the cursor to the word, as a click would, and the selection follows.
    told.clear();
    QAccessibleActionInterface* action = second->actionInterface();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(form->Puzzle().cursor, (TCell{0, 1}));
    EXPECT_TRUE(second->state().selected);
    EXPECT_FALSE(first->state().selected);
    EXPECT_EQ(Count(QAccessible::SelectionAdd), 1);
    EXPECT_EQ(Count(QAccessible::SelectionRemove), 1);

    // The header line is the title and the clock, as text.
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(form->ClueLists());
    ASSERT_NE(header->textInterface(), nullptr);
    EXPECT_TRUE(header->text(QAccessible::Name).startsWith("Small"))
        << header->text(QAccessible::Name).toStdString();
    EXPECT_EQ(header->text(QAccessible::Name),
              form->ClueLists()->Title() + (form->ClueLists()->ClockText().isEmpty()
                                                ? QString()
                                                : ", " + form->ClueLists()->ClockText()));

    // Another puzzle: every clue object of the last one is gone.
    const QAccessible::Id secondId = QAccessible::uniqueId(second);
    form->LoadPuzzle(Write(QStringLiteral("two.qxv"), R"({mx:2,my:2,pattern:"ABCD",cs:0,
        title:"Two",DotV:[],DotH:[],words:[{h:true,x:0,y:0,length:2,txt:"top"}]})"));
    EXPECT_EQ(QAccessible::accessibleInterface(secondId), nullptr);
    across = list(TDirection::Across);
    ASSERT_EQ(across->childCount(), 1);
    EXPECT_EQ(across->child(0)->text(QAccessible::Name), "1 top");
    EXPECT_EQ(list(TDirection::Down)->childCount(), 0);

    // The aids switched off take the lists and their objects away.
    const QAccessible::Id topId = QAccessible::uniqueId(across->child(0));
    form->Action(TCommand::SolvingAids)->trigger();
    EXPECT_EQ(QAccessible::accessibleInterface(topId), nullptr);
}

// 20,000 clues: only the clues a listener asks for are made.
TEST_F(AccessibleWindow, ABigListMakesOnlyTheCluesAskedFor) {
    Open(bench::GeneratePuzzleJson(200, 200));
    form->Action(TCommand::SolvingAids)->trigger();
    QAccessibleInterface* across =
        QAccessible::queryAccessibleInterface(&form->ClueLists()->List(TDirection::Across));
    const int count = across->childCount();
    ASSERT_GT(count, 1000);
    QAccessibleInterface* last = across->child(count - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(last->state().offscreen);
    EXPECT_EQ(across->indexOfChild(last), count - 1);
}

TEST_F(AccessibleWindow, NothingIsToldWhenNoOneListens) {
    Open(kSmallPuzzle);
    form->Action(TCommand::SolvingAids)->trigger();
    for (const TDirection direction : {TDirection::Across, TDirection::Down})
        QAccessible::queryAccessibleInterface(&form->ClueLists()->List(direction))->child(0);
    told.clear();
    SetScreenReaderListening(false);
    Type(QStringLiteral("xy"));
    form->Action(TCommand::ClearAll)->trigger();
    form->SelectCell(0, 1);
    EXPECT_TRUE(told.empty());
}

// A grid larger than the screen: cells follow the view over it, at the screen's ratio.
TEST_F(AccessibleWindow, ScaledScreenCellsLieWhereTheViewShowsThem) {
    Open(bench::GeneratePuzzleJson(120, 120));
    ASSERT_FALSE(form->GridView()->ShowsWholeGrid());
    for (int i = 0; i < 110; ++i) form->Action(TCommand::MoveRight)->trigger();
    for (int i = 0; i < 100; ++i) form->Action(TCommand::MoveDown)->trigger();
    const TCell cursor = form->Puzzle().cursor;
    QAccessibleInterface* cell = Table()->cellAt(cursor.row, cursor.column);
    const QRect view(form->GridView()->mapToGlobal(QPoint()), form->GridView()->size());
    EXPECT_TRUE(view.contains(cell->rect())) << "view " << view.x() << "," << view.y();
    EXPECT_FALSE(cell->state().offscreen);
    EXPECT_EQ(Grid()->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    // A cell is as big as the screen draws it, whatever the ratio.
    const double ratio = form->GridView()->devicePixelRatioF();
    const int device = form->GridView()->Scale().cell + form->GridView()->Scale().line;
    EXPECT_NEAR(cell->rect().width(), device / ratio, 2.0);
    EXPECT_TRUE(Table()->cellAt(0, 0)->state().offscreen);
}

// --- the keyboard ------------------------------------------------------------------------------

TEST_F(AccessibleWindow, MenuOpensFromTheKeyboardAtTheCursorWithItsFirstEntryChosen) {
    Open(kSmallPuzzle);
    form->SelectCell(2, 1);
    const QRect cell(form->GridView()->mapToGlobal(QPoint(2 * 20 + 1, 1 * 20 + 1)), QSize(21, 21));
    QMenu* menu = form->ContextMenu();
    for (const bool menuKey : {false, true}) {
        SCOPED_TRACE(menuKey ? "menu key" : "Shift+F10");
        QAction* chosen = nullptr;
        QPoint at;
        QTimer::singleShot(50, menu, [&] {
            chosen = menu->activeAction();
            at = menu->pos();
            menu->close();
        });
        if (menuKey) {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint(-500, -500));
            QCoreApplication::sendEvent(form->GridView(), &event);
        } else {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
            QCoreApplication::sendEvent(form->GridView(), &event);
        }
        EXPECT_EQ(chosen, menu->actions().first());
        EXPECT_EQ(chosen, form->Action(TCommand::OpenAnother));
        // Where the menu could be put there: the screen may push it aside near an edge.
        EXPECT_TRUE(cell.contains(at) ||
                    !QGuiApplication::primaryScreen()->availableGeometry().contains(
                        QRect(cell.center(), menu->size())))
            << at.x() << "," << at.y();
    }
}

TEST(AccessibleDialogs, EveryBoxHasADefaultButtonAndEscapeAnswersIt) {
    struct TCase {
        const char* what;
        std::function<void(TDialogs&)> show;
        bool escapeAnswer = false;  // what the question answers on Escape
    };
    bool answer = false;
    const TCase cases[] = {
        {"message", [](TDialogs& d) { d.Message(nullptr, QStringLiteral("text")); }},
        {"error", [](TDialogs& d) { d.Error(nullptr, QStringLiteral("text")); }},
        {"warning", [](TDialogs& d) { d.Warning(nullptr, QStringLiteral("text")); }},
        {"about", [](TDialogs& d) { d.AboutPuzzle(nullptr, QStringLiteral("text")); }},
        {"try another", [&](TDialogs& d) { answer = d.ConfirmTryAnother(nullptr); }, false},
        {"retry", [&](TDialogs& d) { answer = d.RetrySave(nullptr, QStringLiteral("text")); },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        bool hadDefault = false, hadEscape = false, closed = false;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            hadDefault = box->defaultButton() != nullptr;
            hadEscape = box->escapeButton() != nullptr;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &escape);
            closed = true;
        });
        TDialogs dialogs;
        answer = false;
        c.show(dialogs);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(hadDefault);
        EXPECT_TRUE(hadEscape);
        // Escape declines another puzzle, and keeps asking to save rather than drop letters.
        EXPECT_EQ(answer, c.escapeAnswer);
    }
}

}  // namespace
}  // namespace plenwick
