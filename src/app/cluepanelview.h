#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

#include "app/accessibility.h"
#include "core/puzzle.h"
#include "display/cluepanel.h"

namespace plenwick {

// The clue panel below the grid's view, as wide as it: the panel TCluePanel paints, from its
// separator line down. It takes no mouse presses, so that a press on it reaches the window,
// which a drag then moves, and a right click opens the window's menu. To assistive technology
// it is the text it shows.
class TCluePanelView : public QWidget, public IAccessibleText {
  public:
    TCluePanelView(QImage iconRight, QImage iconDown, QWidget* parent);

    // How high the panel for the cursor of `p` is at `width`, with every line and with the
    // first line of each clue.
    TCluePanel::THeights Measure(const TPuzzle& p, int width) { return panel_.Measure(p, width); }
    // Lays out and paints the panel for the cursor of `p`, `width` wide and at most
    // `mostHeight` high, and repaints what changed; true when its size changed.
    bool Show(const TPuzzle& p, int width, int mostHeight);
    // Only the separator line, `width` wide: there is no cursor to show clues for.
    bool ShowSeparator(int width);

    const QImage& Image() const { return panel_.Image(); }
    const TCluePanel::TShown& Shown() const { return panel_.Shown(); }
    QSize sizeHint() const override { return size_; }
    // The clues as shown, each after its direction ("Across: Took a seat"), one a line; the
    // title when the panel shows it.
    QString AccessibleText() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool Resize(QSize size);
    void TellIfChanged();

    TCluePanel panel_;
    QString title_;
    bool separatorOnly_ = true;
    QString toldText_;  // what assistive technology last heard, when it listens
    QSize size_{0, 0};
};

}  // namespace plenwick
