#pragma once

#include <QHBoxLayout>
#include <QRect>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include "app/cluelists.h"
#include "app/cluepanelview.h"
#include "app/gridview.h"
#include "core/puzzle.h"
#include "display/cluepanel.h"

namespace plenwick {

// A grid too tall for the work area shows at least this many rows around the cursor.
inline constexpr int kLeastViewRows = 5;

// How the window shares the work area between the grid's view and the clue panel below it.
struct TWindowSplit {
    QSize view;         // the grid's view
    int panelMost = 0;  // the most rows the panel may take, its separator line included
    bool operator==(const TWindowSplit&) const = default;
};

// The panel never takes the grid's place: a grid `grid` big that fits the work area with the
// first line of each clue below it keeps its whole height; a taller one shows a view at least
// kLeastViewRows rows high, which gives the panel the rows its clues need where it can. The
// panel gets what is left of the work area. No work area (no screen): the whole grid and panel.
// `cell` is how many pixels high a row of the grid is shown.
TWindowSplit SplitWorkArea(QSize grid, const QRect& work, const TCluePanel::THeights& panel,
                           int cell = kCellSize);

// Lays the window out with Qt's layouts, and draws its grid: a row whose first column is the grid's
// view above the clue panel (as wide as the view), with room to its right for more widgets. No
// margins, no spacing; the window takes the size its layout asks for.
class TWindowLayout {
  public:
    TWindowLayout(QWidget& window, TGridView& grid, TCluePanelView& panel);

    // Sizes the grid's view, on a new image, and the panel afresh for the open puzzle `p`.
    // Without a cursor the panel is only its separator line.
    void Fit(const TPuzzle& p, bool cursorPlaced);
    // Shows the panel for the cursor of `p`; when its height changes, the grid's view takes
    // the rest and is drawn again.
    void ShowClues(const TPuzzle& p);

    // Draws what changed into the grid's view, which follows the cursor, without asking for a
    // repaint; RedrawGrid also repaints. Only the cells that changed are painted again, with the
    // pixels a full pass would give.
    void DrawGrid();
    void RedrawGrid();

    // Puts the clue lists right of the grid and its panel, or takes them away (null; the
    // caller deletes them). The next Fit lays the window out with or without them: the grid's
    // view gives up what width the work area lacks for them, and the window is at least as
    // high as they are.
    void SetClueLists(TClueLists* lists);
    TClueLists* ClueLists() const { return lists_; }

    // Where a widget beside the grid and its panel goes.
    QHBoxLayout& Row() { return *row_; }

  private:
    bool Apply(const TPuzzle& p, bool afresh, bool cursorPlaced);

    QWidget& window_;
    TGridView& grid_;
    TCluePanelView& panel_;
    QHBoxLayout* row_;
    QVBoxLayout* column_;
    TClueLists* lists_ = nullptr;
};

}  // namespace plenwick
