#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/accessibility.h"
#include "core/clueentries.h"
#include "core/puzzle.h"
#include "display/cluelistrows.h"

namespace plenwick {

// One direction's clues, each its number and its whole text wrapped to the list's width, in a
// list that scrolls. Only the rows in view and a page around them are ever laid out (see
// TClueRows), so a list of 20,000 clues opens and scrolls as fast as one of forty. It never
// takes the keyboard focus: typing goes to the grid whatever the player clicks.
class TClueListView : public QAbstractScrollArea {
  public:
    // Calls `onClicked` with the word of a clue the player clicked with the left button.
    TClueListView(std::function<void(int word)> onClicked, QWidget* parent);

    // Shows `list`, which must outlive the view or the next call, from the top.
    void SetEntries(const TClueList* list);
    // Draws the clues `percent` % of their own size; the row at the top stays there.
    void SetZoom(int percent);
    // What a click on the row does (assistive technology's "press").
    void Activate(int row);
    // Sets `row` off (-1: none) and scrolls it into view when it is not wholly there.
    void Mark(int row, TClueEmphasis emphasis);
    // The row is wholly in view, or, taller than the view, fills it.
    bool ShowsWhole(int row) const;
    // Scrolls as little as brings the whole row into view; the top of a row taller than the view.
    void ScrollToShow(int row);

    int MarkedRow() const { return marked_; }
    TClueEmphasis MarkedEmphasis() const { return emphasis_; }
    // Where a row lies in the viewport's pixels.
    QRect RowRect(int row) const;
    // The row under a pixel of the viewport; -1 for none.
    int RowAt(QPoint pixel) const;
    const TClueRows& Rows() const { return rows_; }
    // Whether the pages around the view wait to be laid out and drawn once the program is idle.
    bool PreparingAhead() const { return prepareAhead_.isActive(); }

    QSize sizeHint() const override { return minimumSizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    int Scrolled() const;
    // Lays out the rows in view and, with `ahead`, a page above and below, keeping the row at
    // the top of the view where it is, and sets the scroll bar's range; true when a row's
    // height changed.
    bool MeasureAround(bool ahead = true);
    void UpdateRange();
    void SetScrolled(int y);
    // Lays out a page above and below the view and makes their rows' pictures.
    void PrepareAhead();

    std::function<void(int)> onClicked_;
    TClueRows rows_;
    int marked_ = -1;
    TClueEmphasis emphasis_ = TClueEmphasis::None;
    bool measuring_ = false;
    int zoom_ = 100;
    QTimer prepareAhead_;
};

// The clue lists beside the grid: a header line with the puzzle's title and a clock, and below
// it one headed list per direction, side by side.
class TClueLists : public QWidget, public IAccessibleText {
  public:
    // Calls `onClicked` with the word of a clue the player clicked.
    TClueLists(std::function<void(int word)> onClicked, QWidget* parent);

    // Fills the lists with the clues of `p`, from the top, and marks the cursor's words.
    void Open(const TPuzzle& p);
    // Marks the words through the cursor: the one being typed strongly, the other lightly; each
    // list scrolls to show its own.
    void FollowCursor(const TPuzzle& p);
    // The text after the title, such as a solving time.
    void SetClockText(const QString& text);
    // Draws the header, the headings and the clues `percent` % of their own size; the next
    // FitTo sizes the lists for it.
    void SetZoom(int percent);
    int Zoom() const { return zoom_; }

    // Sizes the lists for a window on the work area `work` (none: no screen); true when their
    // size changed.
    bool FitTo(const QRect& work);
    // How wide the lists are on the work area `work` at the zoom `percent`, and how wide each of
    // the two lists is.
    static int WidthFor(const QRect& work, int percent = 100);
    static int ListWidthFor(const QRect& work, int percent = 100);
    // How high they are at least.
    static int LeastHeightFor(const QRect& work, int percent = 100);

    TClueListView& List(TDirection direction) {
        return direction == TDirection::Across ? *across_ : *down_;
    }
    const TClueEntries& Entries() const { return entries_; }
    QString Title() const { return title_; }
    QString ClockText() const { return clock_; }
    static QString DirectionName(TDirection direction);

    QSize sizeHint() const override { return minimumSize(); }
    // The header line as a listener reads it: the title and the clock.
    QString AccessibleText() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PlaceLists();

    TClueEntries entries_;
    QString title_;
    QString clock_;
    TClueListView* across_;
    TClueListView* down_;
    int listWidth_ = 0;
    int zoom_ = 100;
};

}  // namespace plenwick
