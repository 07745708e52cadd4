#pragma once

#include <QWidget>

namespace plenwick {

// The window's own look: borderless, on top, white, with the program's name as its title.
void ApplyPlayingWindowLook(QWidget& window);

// Two placements, both kept as players know them. After a load the window is centred on the
// primary screen's work area, the arithmetic taken as it is (no clamping). When first shown it is
// centred once more, on the whole desktop, but never left of or above it.
void CentreOnWorkArea(QWidget& window);
void CentreOnDesktop(QWidget& window);

// The work area of the screen the window is on (the primary one before it is shown); empty
// without a screen.
QRect WorkArea(const QWidget& window);
// Moves the window up and left just enough that it lies inside that work area, as far as its
// size allows.
void KeepInsideWorkArea(QWidget& window);

}  // namespace plenwick
