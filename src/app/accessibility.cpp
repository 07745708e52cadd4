/*
 * Connects the application's own widgets to Qt's accessibility layer. InstallAccessibility
 * registers a factory, which Qt calls with an object when it needs an interface for it; the
 * factory tries the grid, then the clue lists, then widgets that implement IAccessibleText. The
 * text interface stores no copy of the text but asks the widget on every query, so TellTextChanged
 * only has to announce a change.
 */
#include "app/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <algorithm>

#include "app/cluelistsaccessible.h"
#include "app/gridaccessible.h"

namespace plenwick {

namespace {

// A text widget to assistive technology: its name and its text are what it shows. Nothing in
// it can be selected or edited.
class TTextWidgetAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit TTextWidgetAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name || t == QAccessible::Value) return Text();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast is needed because a void pointer carries no type: the text interface is the
        // second base, and a plain `this` would point at the wrong part of the object.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // Clamps the start first, then the end against it, so bad offsets give a shorter or empty
    // piece. With the six letters of "Across", 4 to 99 gives "ss" and 5 to 2 gives nothing.
    QString text(int startOffset, int endOffset) const override {
        const QString all = Text();
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        endOffset = std::clamp(endOffset, startOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(Text().size()); }
    // The panel draws its text in its own image; no character has a place of its own there.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

  private:
    // Asked afresh each time: a widget being destroyed is no longer one with text.
    QString Text() const {
        // The cast also gives null when widget() is null, so both cases end in an empty text.
        const auto* text = dynamic_cast<const IAccessibleText*>(widget());
        return text ? text->AccessibleText() : QString();
    }
};

QAccessibleInterface* MakeAccessible(const QString&, QObject* object) {
    if (QAccessibleInterface* grid = MakeGridAccessible(object)) return grid;
    if (QAccessibleInterface* list = MakeClueListAccessible(object)) return list;
    // The static_cast below is valid only once isWidgetType has confirmed a widget.
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (dynamic_cast<const IAccessibleText*>(widget)) return new TTextWidgetAccessible(widget);
    // Null tells Qt that this factory has nothing for the object, so it can look elsewhere.
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(MakeAccessible);
        return true;
    }();
    (void)installed;
}

// Sends NameChanged because the text is served as the widget's name.
void TellTextChanged(QWidget& widget) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(&widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace plenwick
