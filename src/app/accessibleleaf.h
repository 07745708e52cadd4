#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace plenwick {

// A part of a widget that a listener sees as an object of its own, such as a cell or a clue,
// with no children and no QObject: made when a listener asks for it, it reads everything afresh
// from the widget, which may be gone.
template <class TView>
class TAccessibleLeaf : public QAccessibleInterface {
  public:
    explicit TAccessibleLeaf(TView* view) : view_(view) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

  protected:
    QPointer<TView> view_;
};

}  // namespace plenwick
