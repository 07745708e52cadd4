#include "app/cluelistsaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include "app/accessibleleaf.h"
#include "app/cluelists.h"

namespace plenwick {

namespace {

// A clue of many thousand characters is cut short here; no listener waits for more.
constexpr qsizetype kMostClueCharacters = 4096;

bool IsSelected(const TClueListView& view, int row) {
    return row == view.MarkedRow() && view.MarkedEmphasis() == TClueEmphasis::Current;
}

// One clue of a list, made when a listener asks for it and kept until the list shows other
// clues. It reads everything afresh from the view, which may be gone.
class TClueItemAccessible : public TAccessibleLeaf<TClueListView>,
                            public QAccessibleActionInterface {
  public:
    TClueItemAccessible(TClueListView* view, int row) : TAccessibleLeaf(view), row_(row) {}

    bool isValid() const override { return view_ && row_ < view_->Rows().Count(); }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        const TClueEntry& entry = view_->Rows().Entry(row_);
        QString clue = view_->Rows().Text(row_).simplified();
        if (clue.size() > kMostClueCharacters)
            clue = clue.left(kMostClueCharacters) + QChar(0x2026);
        if (entry.number <= 0) return clue;
        return clue.isEmpty() ? QString::number(entry.number)
                              : QString::number(entry.number) + u' ' + clue;
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect row = view_->RowRect(row_).intersected(view_->viewport()->rect());
        if (row.isEmpty()) return {};
        return {view_->viewport()->mapToGlobal(row.topLeft()), row.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = IsSelected(*view_, row_);
        s.offscreen = !view_->viewport()->rect().intersects(view_->RowRect(row_));
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) view_->Activate(row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int Row() const { return row_; }

  private:
    int row_;
};

// A clue list view as a list. Items are kept by row, so that a listener asking twice meets the
// same object.
class TClueListAccessible : public QAccessibleWidget {
  public:
    explicit TClueListAccessible(TClueListView* view) : QAccessibleWidget(view, QAccessible::List) {
        toldMarked_ = SelectedRow();
    }
    ~TClueListAccessible() override { DropItems(); }

    TClueListView* View() const { return static_cast<TClueListView*>(widget()); }

    int childCount() const override { return View()->Rows().Count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        const auto found = items_.constFind(index);
        if (found != items_.constEnd()) return QAccessible::accessibleInterface(*found);
        auto* item = new TClueItemAccessible(View(), index);
        items_.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* item = dynamic_cast<const TClueItemAccessible*>(child);
        if (!item || !child->isValid() || child->parent() != this) return -1;
        return item->Row();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = View()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!View()->viewport()->rect().contains(at)) return nullptr;
        const int row = View()->RowAt(at);
        return row >= 0 ? child(row) : nullptr;
    }

    // The item made for `row`, if any; never makes one.
    QAccessibleInterface* MadeItem(int row) const {
        const auto found = items_.constFind(row);
        return found == items_.constEnd() ? nullptr : QAccessible::accessibleInterface(*found);
    }
    int SelectedRow() const {
        return IsSelected(*View(), View()->MarkedRow()) ? View()->MarkedRow() : -1;
    }

    void Reset() {
        DropItems();
        toldMarked_ = SelectedRow();
    }

    int toldMarked_ = -1;

  private:
    void DropItems() {
        // Deleted through Qt, which forgets their ids: a listener asking for one later gets
        // nothing instead of an object that points nowhere.
        for (const QAccessible::Id id : std::as_const(items_))
            QAccessible::deleteAccessibleInterface(id);
        items_.clear();
    }

    mutable QHash<int, QAccessible::Id> items_;
};

TClueListAccessible* Listening(TClueListView& view) {
    if (!QAccessible::isActive()) return nullptr;
    return dynamic_cast<TClueListAccessible*>(QAccessible::queryAccessibleInterface(&view));
}

void TellSelected(QAccessibleInterface* item, bool selected) {
    if (!item) return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
    QAccessibleEvent selection(item,
                               selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
    QAccessible::updateAccessibility(&selection);
}

}  // namespace

QAccessibleInterface* MakeClueListAccessible(QObject* object) {
    auto* view = dynamic_cast<TClueListView*>(object);
    return view ? new TClueListAccessible(view) : nullptr;
}

void TellClueListOpened(TClueListView& view) {
    TClueListAccessible* list = Listening(view);
    if (!list) return;
    list->Reset();
    // The bridge asks for the children afresh.
    QAccessibleEvent event(&view, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void TellClueListMarked(TClueListView& view) {
    TClueListAccessible* list = Listening(view);
    if (!list) return;
    const int selected = list->SelectedRow();
    if (selected == list->toldMarked_) return;
    const int before = list->toldMarked_;
    list->toldMarked_ = selected;
    // An item no listener has asked for has no state to bring up to date.
    if (before >= 0) TellSelected(list->MadeItem(before), false);
    if (selected >= 0) TellSelected(list->MadeItem(selected), true);
}

}  // namespace plenwick
