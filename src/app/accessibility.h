#pragma once

#include <QString>

class QWidget;

namespace plenwick {

// A widget that shows text, which assistive technology reads as it is shown: a label of the
// text, with Qt's text interface over it so that a screen reader can go through it by word or
// line. The clue panel is one.
class IAccessibleText {
  public:
    virtual ~IAccessibleText() = default;
    virtual QString AccessibleText() const = 0;
};

// Makes the window's own widgets known to assistive technology: the grid as a table, the clue
// lists as lists, and every widget implementing IAccessibleText as text. Once per application;
// later calls do nothing.
void InstallAccessibility();

// The text of `widget` (an IAccessibleText) is no longer what a listener last heard. Nothing is
// sent, nor made, unless assistive technology listens.
void TellTextChanged(QWidget& widget);

}  // namespace plenwick
