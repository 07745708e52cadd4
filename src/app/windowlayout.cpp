#include "app/windowlayout.h"

#include <algorithm>

#include "app/windowplacement.h"
#include "display/gridgeometry.h"

namespace plenwick {

TWindowSplit SplitWorkArea(QSize grid, const QRect& work, const TCluePanel::THeights& panel,
                           int cell) {
    if (work.isEmpty()) return {grid, panel.whole};
    const int room = work.height();
    int view = grid.height();
    if (view + panel.least > room) {
        const int least = std::min(grid.height(), kLeastViewRows * cell + 1);
        view = std::clamp(room - panel.whole, least, grid.height());
    }
    view = std::min(view, room);
    return {QSize(std::min(grid.width(), work.width()), view), std::max(1, room - view)};
}

TWindowLayout::TWindowLayout(QWidget& window, TGridView& grid, TCluePanelView& panel)
    : window_(window),
      grid_(grid),
      panel_(panel),
      row_(new QHBoxLayout(&window)),
      column_(new QVBoxLayout) {
    for (QBoxLayout* layout : {static_cast<QBoxLayout*>(row_), static_cast<QBoxLayout*>(column_)}) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    row_->setSizeConstraint(QLayout::SetFixedSize);
    row_->addLayout(column_);
    column_->addWidget(&grid, 0, Qt::AlignLeft | Qt::AlignTop);
    column_->addWidget(&panel, 0, Qt::AlignLeft | Qt::AlignTop);
}

void TWindowLayout::SetClueLists(TClueLists* lists) {
    if (lists == lists_) return;
    if (lists_) row_->removeWidget(lists_);
    lists_ = lists;
    if (lists_) row_->addWidget(lists_);
}

void TWindowLayout::Fit(const TPuzzle& p, bool cursorPlaced) {
    if (lists_) lists_->Open(p);
    Apply(p, true, cursorPlaced);
    if (lists_) lists_->FollowCursor(p);
}

void TWindowLayout::ShowClues(const TPuzzle& p) {
    // A taller panel may leave the grid's view less room, so that the window stays on screen.
    const bool viewChanged = Apply(p, false, true);
    if (lists_) lists_->FollowCursor(p);
    if (viewChanged) RedrawGrid();
}

void TWindowLayout::DrawGrid() {
    grid_.FollowCursor();
    // Where the outline of a whole grid falls depends on the window's size: at its right edge
    // the grid's own, not the lists beside it.
    grid_.Draw(lists_ ? grid_.width() : window_.width(), window_.height());
}

void TWindowLayout::RedrawGrid() {
    DrawGrid();
    grid_.Repaint();
}

bool TWindowLayout::Apply(const TPuzzle& p, bool afresh, bool cursorPlaced) {
    const QSize grid = grid_.GridSize();
    const QRect screen = WorkAreaFor(window_);
    // The grid and its panel get what the clue lists leave of the work area's width.
    QRect work = screen;
    if (lists_ && !work.isEmpty())
        work.setWidth(std::max(1, work.width() - TClueLists::WidthFor(screen, lists_->Zoom())));
    const int width = work.isEmpty() ? grid.width() : std::min(grid.width(), work.width());
    // The panel is measured first, for the cursor's clues at the view's width, so that the
    // grid's view is made and painted once, at the height it keeps: for a large grid that is a
    // screenful of pixels.
    const TCluePanel::THeights panel =
        cursorPlaced ? panel_.Measure(p, width) : TCluePanel::THeights{1, 1};
    const TWindowSplit split = SplitWorkArea(grid, work, panel, grid_.RowHeight());
    const bool viewChanged = afresh || split.view != grid_.size();
    if (viewChanged) {
        // Fixed first: the view resizes itself to its new size, which its old limits would stop.
        grid_.setFixedSize(split.view);
        grid_.SetViewSize(split.view, afresh);
    }
    const bool panelChanged =
        cursorPlaced ? panel_.Show(p, width, split.panelMost) : panel_.ShowSeparator(width);
    const bool listsChanged = lists_ && lists_->FitTo(screen);
    if (viewChanged || panelChanged || listsChanged) {
        // At once, not when the event loop comes round: the grid is drawn next, and where its
        // outline falls depends on the window's size.
        row_->invalidate();
        row_->activate();
        KeepInsideWorkArea(window_);
    }
    return viewChanged;
}

}  // namespace plenwick
