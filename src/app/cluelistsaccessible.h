#pragma once

class QAccessibleInterface;
class QObject;

namespace plenwick {

class TClueListView;

// A clue list as assistive technology sees it: a list named by its heading ("Across"), whose
// items are its clues as shown ("4 Part of a ship"). An item is made only when a listener asks
// for it, so that a list of 20,000 clues costs nothing until it is read; pressing one does what
// a click on it does, and the clue being typed is the selected one.
//
// Nothing here makes an object or sends an event unless assistive technology listens
// (QAccessible::isActive()).

// The list for a clue list view; null for any other object.
QAccessibleInterface* MakeClueListAccessible(QObject* object);

// The list shows other clues: every item made for the previous ones is gone.
void TellClueListOpened(TClueListView& view);
// The marked clue may have changed: the items made for the clue that was selected and the one
// that is now say so.
void TellClueListMarked(TClueListView& view);

}  // namespace plenwick
