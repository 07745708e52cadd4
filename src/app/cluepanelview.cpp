#include "app/cluepanelview.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>

#include "display/gridgeometry.h"

namespace plenwick {

TCluePanelView::TCluePanelView(QImage iconRight, QImage iconDown, QWidget* parent)
    : QWidget(parent), panel_(std::move(iconRight), std::move(iconDown)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool TCluePanelView::Show(const TPuzzle& p, int width, int mostHeight) {
    // The panel lays itself out below the whole grid; it is shown below the grid's view.
    const int gridHeight = GridBitmapSize(p).height();
    const int height = std::min(panel_.Update(p, width, mostHeight) - gridHeight, mostHeight);
    title_ = p.title;
    separatorOnly_ = false;
    TellIfChanged();
    if (Resize(QSize(width, height))) return true;
    // The panel keeps its layout from one cell to the next; only its texts change.
    update(panel_.Changed().translated(0, -gridHeight));
    return false;
}

bool TCluePanelView::ShowSeparator(int width) {
    separatorOnly_ = true;
    TellIfChanged();
    return Resize(QSize(width, 1));
}

QString TCluePanelView::AccessibleText() const {
    if (separatorOnly_) return {};
    const TCluePanel::TShown& shown = panel_.Shown();
    if (shown.across.isEmpty() && shown.down.isEmpty()) return title_;
    const auto clue = [](const QString& direction, const QStringList& lines) {
        QStringList words;
        for (const QString& line : lines) words << line.trimmed();
        return direction + QStringLiteral(": ") + words.join(u' ');
    };
    QStringList clues;
    if (!shown.across.isEmpty()) clues << clue(QStringLiteral("Across"), shown.across);
    if (!shown.down.isEmpty()) clues << clue(QStringLiteral("Down"), shown.down);
    return clues.join(u'\n');
}

void TCluePanelView::TellIfChanged() {
    if (!QAccessible::isActive()) return;
    QString text = AccessibleText();
    if (text == toldText_) return;
    toldText_ = std::move(text);
    TellTextChanged(*this);
}

bool TCluePanelView::Resize(QSize size) {
    if (size == size_) return false;
    size_ = size;
    setFixedSize(size);
    update();
    return true;
}

void TCluePanelView::paintEvent(QPaintEvent*) {
    // The panel is kept in an image and redrawn on every cursor change, so a repaint only needs
    // to copy it back.
    QPainter painter(this);
    painter.drawImage(0, 0, panel_.Image());
}

}  // namespace plenwick
