/*
 * Presents the crossword grid to assistive technology as a table and reports changes to it as Qt
 * accessibility events. The table object wraps the grid view and makes cell objects on demand,
 * registered with Qt and found again by row-major index. A cell stores its position and works out
 * its name, place and state from the puzzle at each request. The telling functions compare the
 * puzzle with what the table remembers as told (letters, cursor, word typed), update that memory
 * and send events for the difference. Opening a puzzle clears cells and memory first, since both
 * belong to the previous grid.
 */
#include "app/gridaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWindow>
#include <optional>
#include <vector>

#include "app/accessibleleaf.h"
#include "app/gridview.h"
#include "display/gridgeometry.h"

namespace plenwick {

namespace {

// More cells changed at once than this are told as one change of the table: a listener wants
// to hear a cleared grid once, not once for every cell.
constexpr int kMostCellsToldOneByOne = 4;
// A clue of many thousand characters is cut short here; no listener waits for more.
constexpr qsizetype kMostClueCharacters = 4096;

// An empty cell is spoken as a word, since a lone space would give a listener nothing to hear.
QString Letter(char16_t entry) {
    return entry == kSpace ? QStringLiteral("blank") : QString(QChar(entry));
}

QString Direction(bool across) {
    return across ? QStringLiteral("Across") : QStringLiteral("Down");
}

// The number and direction of a word as a clue list shows them: "4 Down".
QString WordLabel(const TWordNumbers& numbers, int word, bool across) {
    // A negative word turns into a huge index here and fails the bounds check, so -1 and a word
    // past the end both get number 0, and the label falls back to the direction alone: "Down"
    // instead of "4 Down".
    const int number = size_t(word) < numbers.ofWord.size() ? numbers.ofWord[size_t(word)] : 0;
    return number > 0 ? QString::number(number) + u' ' + Direction(across) : Direction(across);
}

// The word being typed through the cursor; -1 for none.
int CursorWord(const TPuzzle& p) {
    // The word lookups below are asked about the cursor only once it is known to lie inside the
    // grid.
    if (!p.IsInside(p.cursor.column, p.cursor.row)) return -1;
    return p.TypingAcross() ? p.AcrossWordAtCursor() : p.DownWordAtCursor();
}

class TGridAccessible;

// One cell, made when a listener asks for it and kept until the puzzle changes. It holds no
// pointer into the puzzle: everything is read afresh from the view, which may be gone.
class TGridCellAccessible : public TAccessibleLeaf<TGridView>,
                            public QAccessibleTableCellInterface {
  public:
    TGridCellAccessible(TGridView* view, int column, int row)
        : TAccessibleLeaf(view), column_(column), row_(row) {}

    bool isValid() const override {
        // The view is tested first because it may already be destroyed. The other members test
        // isValid() before they touch the view, and a position outside the current grid counts as
        // invalid too.
        return view_ && DrawableExtent(view_->Puzzle()).Contains(column_, row_);
    }

    QString text(QAccessible::Text t) const override;
    QRect rect() const override {
        if (!isValid()) return {};
        // CellRect() is relative to the view and takes its panning into account, so a cell
        // scrolled out of sight gets a place beyond the view's edges rather than an empty
        // rectangle.
        const QRect cell = view_->CellRect(column_, row_);
        return {view_->mapToGlobal(cell.topLeft()), cell.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // The focus follows the puzzle's cursor, not the widget's keyboard focus: the cursor cell
        // reports itself focused even while another widget has the keys.
        s.focusable = true;
        s.focused = IsCursor();
        // A large grid may show only part of itself; a cell with no pixel inside the view is still
        // a valid child, merely marked as off screen.
        s.offscreen = !view_->rect().intersects(view_->CellRect(column_, row_));
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The caller gets a bare void pointer and treats it as the interface asked for. With
        // several base classes these lie at different addresses, so the cast to the exact base is
        // needed before the type is lost.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // The grid has no selection: the cursor is told as focus, and both the cells and the table
    // answer every selection query with nothing.
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

  private:
    bool IsCursor() const {
        const TCell cursor = view_->Puzzle().cursor;
        return cursor.column == column_ && cursor.row == row_;
    }

    // Counted from 0 and fixed for the object's life; only the spoken texts count from 1.
    int column_;
    int row_;
};

// The grid view as a table. Cells are made when asked for and kept by id, so that a listener
// asking twice meets the same object; they are all dropped when another puzzle opens.
class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit TGridAccessible(TGridView* view) : QAccessibleWidget(view, QAccessible::Table) {
        Remember();
    }
    ~TGridAccessible() override { DropCells(); }

    TGridView* View() const { return static_cast<TGridView*>(widget()); }
    const TPuzzle& Puzzle() const { return View()->Puzzle(); }
    TExtent Extent() const { return DrawableExtent(Puzzle()); }
    const TWordNumbers& Numbers() const {
        // Numbered on first use and kept until Reset(), so reading out many cells does not number
        // the whole puzzle each time.
        if (!numbers_) numbers_ = NumberWords(Puzzle());
        return *numbers_;
    }

    // QAccessibleInterface
    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return QStringLiteral("Crossword grid");
            case QAccessible::Description:
                return QStringLiteral("%1 rows, %2 columns")
                    .arg(Extent().rows)
                    .arg(Extent().columns);
            default:
                return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override { return Extent().rows * Extent().columns; }
    QAccessibleInterface* child(int index) const override {
        const int columns = Extent().columns;
        if (index < 0 || columns == 0 || index >= childCount()) return nullptr;
        // Children run row by row: with 15 columns, index 32 is row 2, column 2, both counted from
        // 0. indexOfChild() is the inverse, 2 * 15 + 2 = 32, and the two must stay in step.
        return cellAt(index / columns, index % columns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // tableCellInterface() is not a const method, hence the cast; nothing is changed through
        // it. A child that is no table cell, is no longer valid or belongs to another parent gets
        // -1.
        auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        if (!cell || !child->isValid() || child->parent() != this) return -1;
        return cell->rowIndex() * Extent().columns + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = View()->CellAt(View()->mapFromGlobal(QPoint(x, y)));
        // A point outside the widget may still work out to a cell of the grid, one panned out of
        // sight, so the widget's own rectangle decides whether there is a child under it.
        if (!View()->rect().contains(View()->mapFromGlobal(QPoint(x, y)))) return nullptr;
        return cellAt(at.y(), at.x());
    }
    QAccessibleInterface* focusChild() const override {
        const TCell cursor = Puzzle().cursor;
        return cellAt(cursor.row, cursor.column);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        // This check also keeps the index unique: in a grid of 15 columns, column 15 of row 0
        // would otherwise share index 15 with column 0 of row 1.
        if (!Extent().Contains(column, row)) return nullptr;
        const int index = row * Extent().columns + column;
        const auto found = cells_.constFind(index);
        if (found != cells_.constEnd()) return QAccessible::accessibleInterface(*found);
        auto* cell = new TGridCellAccessible(View(), column, row);
        // Registering hands the cell to Qt's cache and yields the id kept here. From then on the
        // cell must be removed through DropCells(), not deleted directly.
        cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override {
        return QStringLiteral("column %1").arg(column + 1);
    }
    QString rowDescription(int row) const override { return QStringLiteral("row %1").arg(row + 1); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return Extent().columns; }
    int rowCount() const override { return Extent().rows; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override {
        // Qt calls this while it delivers a table change event. Only a reset drops the cells; a
        // change of data leaves them alive, as they read their letters afresh anyway.
        if (event->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset) Reset();
    }

    // The cell made for (column, row), if any; never makes one.
    QAccessibleInterface* MadeCell(int column, int row) const {
        // There is no bounds check here, so (column, row) must lie inside the grid: a column past
        // the right edge would find a cell of the next row.
        const auto found = cells_.constFind(row * Extent().columns + column);
        return found == cells_.constEnd() ? nullptr : QAccessible::accessibleInterface(*found);
    }

    // Forgets every cell and what was told of the previous puzzle.
    void Reset() {
        // The told cursor and word become empty rather than equal to the new ones, so that the
        // next TellGridCursor() reports them even if the new puzzle's cursor stands on the same
        // cell. The letters are copied at once, so only later changes count as news.
        DropCells();
        numbers_.reset();
        toldCursor_.reset();
        toldWord_.reset();
        Remember();
    }

    // The letters last told, to find what changed since.
    std::vector<char16_t>& Known() { return known_; }

    // What the listener last heard of the cursor and its word.
    std::optional<TCell> toldCursor_;
    // The direction is kept beside the word because the word may be -1 both ways. An empty
    // optional means nothing has been told yet, which differs from having told that there is no
    // word.
    struct TToldWord {
        int word = -1;
        bool across = false;
        bool operator==(const TToldWord&) const = default;
    };
    std::optional<TToldWord> toldWord_;

  private:
    void DropCells() {
        // Deleted through Qt, which forgets their ids: a listener asking for one later gets
        // nothing instead of an object that points nowhere.
        for (const QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }
    void Remember() { known_ = Puzzle().entries.Cells(); }

    // Mutable because Qt's queries are const, yet the first query for a cell or a number fills
    // these in.
    mutable QHash<int, QAccessible::Id> cells_;
    mutable std::optional<TWordNumbers> numbers_;
    std::vector<char16_t> known_;
};

QString TGridCellAccessible::text(QAccessible::Text t) const {
    // Validity comes first, since finding the parent needs a living view. The word numbers are
    // taken from the table so that all cells share one numbering.
    auto* grid = isValid() ? dynamic_cast<TGridAccessible*>(parent()) : nullptr;
    if (!grid) return {};
    const TPuzzle& p = view_->Puzzle();
    switch (t) {
        case QAccessible::Name:
            return AccessibleCellName(p, grid->Numbers(), column_, row_);
        case QAccessible::Description:
            return IsCursor() ? AccessibleWordDescription(p, grid->Numbers(), CursorWord(p))
                              : QString();
        default:
            return {};
    }
}

// The grid's table when assistive technology listens; null when none does, so that nothing is
// made for no one.
TGridAccessible* Listening(TGridView& view) {
    // Asking Qt for the interface below may create it. A table made that way has just copied the
    // current letters, so the letter functions then find no difference and send nothing.
    if (!QAccessible::isActive()) return nullptr;
    return dynamic_cast<TGridAccessible*>(QAccessible::queryAccessibleInterface(&view));
}

// The target must not be null, as the event takes its identity from it.
void Send(QAccessibleInterface* target, QAccessible::Event type) {
    QAccessibleEvent event(target, type);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

QString AccessibleCellName(const TPuzzle& p, const TWordNumbers& numbers, int column, int row) {
    QStringList parts;
    const bool letterCell = p.IsLetterCell(column, row);
    if (letterCell) {
        // Across is taken first, so a cell that starts two words is named "1 Across, 1 Down". Only
        // words starting here are named; a cell in the middle of a word gives its position and
        // content alone.
        for (const bool across : {true, false}) {
            const int word = across ? p.AcrossWordAt(column, row) : p.DownWordAt(column, row);
            if (word < 0) continue;
            const TWord& w = p.words[size_t(word)];
            if (w.column == column && w.row == row) parts << WordLabel(numbers, word, across);
        }
    }
    parts << QStringLiteral("row %1").arg(row + 1) << QStringLiteral("column %1").arg(column + 1);
    parts << (letterCell ? Letter(p.entries[row][column]) : QStringLiteral("block"));
    return parts.join(QStringLiteral(", "));
}

QString AccessibleWordDescription(const TPuzzle& p, const TWordNumbers& numbers, int word) {
    if (word < 0 || size_t(word) >= p.words.size()) return {};
    const TWord& w = p.words[size_t(word)];
    QStringList letters;
    for (int k = 0; k < w.length; ++k) {
        const int column = w.across ? w.column + k : w.column;
        const int row = w.across ? w.row : w.row + k;
        // A word running past the drawable grid is cut off at its edge. The count spoken below is
        // that of the letters gathered, not w.length, so it agrees with the list that follows.
        if (!DrawableExtent(p).Contains(column, row)) break;
        letters << Letter(p.entries[row][column]);
    }
    QString text = WordLabel(numbers, word, w.across) + QStringLiteral(", ") +
                   (letters.size() == 1 ? QStringLiteral("1 letter")
                                        : QStringLiteral("%1 letters").arg(letters.size())) +
                   QStringLiteral(": ") + letters.join(QStringLiteral(", ")) + u'.';
    // Line breaks and runs of spaces in the clue become single spaces. A word without a clue keeps
    // just its label and letters.
    QString clue = word < p.clues.size() ? p.clues[word].simplified() : QString();
    if (clue.size() > kMostClueCharacters) clue = clue.left(kMostClueCharacters) + QChar(0x2026);
    if (!clue.isEmpty()) text += u' ' + clue;
    return text;
}

QAccessibleInterface* MakeGridAccessible(QObject* object) {
    auto* view = qobject_cast<TGridView*>(object);
    return view ? new TGridAccessible(view) : nullptr;
}

void TellGridCursor(TGridView& view, bool focusAnyway) {
    TGridAccessible* grid = Listening(view);
    if (!grid) return;
    const TPuzzle& p = view.Puzzle();
    const TCell cursor = p.cursor;
    if (!grid->Extent().Contains(cursor.column, cursor.row)) return;
    // Unlike the letter functions, this makes the cell if needed: the focus event must have an
    // object to point at.
    QAccessibleInterface* cell = grid->cellAt(cursor.row, cursor.column);
    // The focus and the word are judged separately. A step along the same word sends only the
    // focus; a change of direction on the same cell sends only the new description.
    if (focusAnyway || grid->toldCursor_ != cursor) {
        grid->toldCursor_ = cursor;
        Send(cell, QAccessible::Focus);
    }
    const TGridAccessible::TToldWord word{CursorWord(p), p.TypingAcross()};
    if (grid->toldWord_ == word) return;
    grid->toldWord_ = word;
    // Qt 6.4 has no announcements: the focused cell's description carries the clue.
    Send(cell, QAccessible::DescriptionChanged);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    const QString clue = AccessibleWordDescription(p, grid->Numbers(), word.word);
    if (!clue.isEmpty()) {
        QAccessibleAnnouncementEvent announcement(&view, clue);
        QAccessible::updateAccessibility(&announcement);
    }
#endif
}

void TellGridLetter(TGridView& view, TCell at) {
    TGridAccessible* grid = Listening(view);
    if (!grid) return;
    const TExtent extent = grid->Extent();
    std::vector<char16_t>& known = grid->Known();
    const std::vector<char16_t>& entries = view.Puzzle().entries.Cells();
    // Without a copy of matching size, or with a cell outside the grid, there is no single entry
    // to compare, so the whole grid is compared instead.
    if (known.size() != entries.size() || !extent.Contains(at.column, at.row))
        return TellGridLetters(view);
    const size_t index = size_t(at.row) * view.Puzzle().entries.Columns() + at.column;
    // Typing the letter a cell already holds is no news.
    if (known[index] == entries[index]) return;
    known[index] = entries[index];
    // A cell no listener has asked for has no name to bring up to date.
    if (QAccessibleInterface* cell = grid->MadeCell(at.column, at.row))
        Send(cell, QAccessible::NameChanged);
}

void TellGridLetters(TGridView& view, bool wholeGrid) {
    TGridAccessible* grid = Listening(view);
    if (!grid) return;
    std::vector<char16_t>& known = grid->Known();
    const TCellGrid& entries = view.Puzzle().entries;
    // Copies of different sizes cannot be compared cell by cell, so the letters are taken over
    // whole and the event names no range of rows or columns.
    if (known.size() != entries.Cells().size()) {
        known = entries.Cells();
        QAccessibleTableModelChangeEvent event(&view,
                                               QAccessibleTableModelChangeEvent::DataChanged);
        QAccessible::updateAccessibility(&event);
        return;
    }
    // At least 1, so that the divisions below never divide by zero.
    const int columns = std::max(entries.Columns(), 1);
    std::vector<int> changed;
    // The smallest rectangle around the changes: letters changed at row 2, column 5 and at row 7,
    // column 1 give rows 2 to 7 and columns 1 to 5.
    int firstRow = INT_MAX, lastRow = -1, firstColumn = INT_MAX, lastColumn = -1;
    for (size_t i = 0; i < known.size(); ++i) {
        if (known[i] == entries.Cells()[i]) continue;
        known[i] = entries.Cells()[i];
        const int row = int(i) / columns, column = int(i) % columns;
        firstRow = std::min(firstRow, row);
        lastRow = std::max(lastRow, row);
        firstColumn = std::min(firstColumn, column);
        lastColumn = std::max(lastColumn, column);
        // One index beyond the limit is enough to know that there are too many: 30 changes leave 5
        // entries here, and 5 is more than 4. The loop still runs to the end, because the
        // remembered letters and the rectangle need every change.
        if (changed.size() <= size_t(kMostCellsToldOneByOne)) changed.push_back(int(i));
    }
    if (changed.empty()) return;
    // With wholeGrid even a single changed letter goes on to the table event below.
    if (!wholeGrid && changed.size() <= size_t(kMostCellsToldOneByOne)) {
        for (const int i : changed)
            if (QAccessibleInterface* cell = grid->MadeCell(i % columns, i / columns))
                Send(cell, QAccessible::NameChanged);
        return;
    }
    QAccessibleTableModelChangeEvent event(&view, QAccessibleTableModelChangeEvent::DataChanged);
    event.setFirstRow(firstRow);
    event.setLastRow(lastRow);
    event.setFirstColumn(firstColumn);
    event.setLastColumn(lastColumn);
    QAccessible::updateAccessibility(&event);
}

void TellGridOpened(TGridView& view) {
    TGridAccessible* grid = Listening(view);
    if (!grid) return;
    // The order matters. The reset event makes Qt call modelChange(), which resets the table
    // again; were the cursor told before that, its newly made cell would be deleted and the memory
    // of having told it lost.
    grid->Reset();
    QAccessibleTableModelChangeEvent event(&view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
    TellGridCursor(view, true);
}

}  // namespace plenwick
