#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace plenwick {

// The window's own look: borderless, on top, white, with the program's name as its title.
void ApplyPlayingWindowLook(QWidget& window);

// The work area (the screen less panels and docks) that the window is placed on: its own
// screen's once shown, before that the one that holds the mouse pointer, or else the primary one.
QRect WorkAreaFor(const QWidget& window);

// Centres the window, at its present size, on WorkAreaFor(window), never leaving its top-left
// corner above or left of that area. Done before the window is first shown rather than as it
// shows: a move while the window manager is taking the window in leaves Qt believing it sits
// at the top-left corner, and the next resize would put it there.
void CentreOnScreen(QWidget& window);

// Lets the player move the window (TDragToMove) and keeps Qt's idea of where it is right
// (TServerPosition). Both live as long as the window.
void EnableMoving(QWidget& window);

// Lets the player move a borderless window by dragging, with the left button, any part of it
// that no child widget taking mouse presses covers (the clue panel takes none); presses on such
// children (the grid) reach them as before. The window
// manager moves the window where it can (QWindow::startSystemMove); elsewhere the window
// follows the pointer itself.
class TDragToMove : public QObject {
  public:
    explicit TDragToMove(QWidget& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& window_;
    bool dragging_ = false;
    QPoint grab_;  // the pointer's offset from the window's top-left corner
};

// Keeps the window's position as Qt knows it equal to where the X server has it. Under some
// window managers (openbox among them) Qt takes the window to be at the top-left corner once the
// manager has framed it: it asks where the window is while the new frame still sits there, and
// no notice follows when the frame moves. The next resize would then move the window there. So
// after each move Qt reports, and once more when the manager is done, the server is asked where
// the window is; when Qt is wrong, Qt is told the server's answer through the notice a window
// manager sends, so nothing asks to move the window. Does nothing on other platforms.
class TServerPosition : public QObject {
  public:
    explicit TServerPosition(QWidget& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Check();

    QWidget& window_;
    QTimer settled_;
};

// Moves the window up and left just enough that it lies inside WorkAreaFor(window), as far as
// its size allows.
void KeepInsideWorkArea(QWidget& window);

}  // namespace plenwick
