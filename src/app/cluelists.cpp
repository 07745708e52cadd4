#include "app/cluelists.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionComplex>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/cluelistsaccessible.h"
#include "display/cluepanel.h"

namespace plenwick {

namespace {

// The lists' room: each list at least kLeastListWidth wide and at most kMostListWidth, the two
// together with their margins at most kShareOfWorkArea of the work area's width where that
// leaves each its least width.
constexpr int kLeastListWidth = 200;
constexpr int kMostListWidth = 300;
constexpr double kShareOfWorkArea = 0.4;
constexpr int kLeastHeight = 300;
// Between the grid's column and the first list, between the lists, right of the second and
// below both.
constexpr int kLeftMargin = 8;
constexpr int kBetweenLists = 8;
constexpr int kRightMargin = 4;
constexpr int kBottomMargin = 4;
constexpr int kMargins = kLeftMargin + kBetweenLists + kRightMargin;
// Above and below the text of the header line and of each list's heading.
constexpr int kHeaderPadding = 8;
constexpr int kHeadingPadding = 4;

const QColor kFrameGrey{0xA0, 0xA0, 0xA0};

double Factor(int percent) {
    return percent / 100.0;
}

int Scaled(int pixels, int percent) {
    return int(std::lround(pixels * Factor(percent)));
}

int LineHeight(int percent) {
    // Asked on every key, and a font's metrics cost a lookup in Qt's font cache; the clue font
    // at a zoom keeps its height while the program runs.
    static int heightAt = 0;
    static int height = 0;
    if (percent != heightAt) {
        height = QFontMetrics(TCluePanel::ClueFont(false, Factor(percent))).height();
        heightAt = percent;
    }
    return height;
}

int HeaderHeight(int percent) {
    return LineHeight(percent) + Scaled(kHeaderPadding, percent);
}

int HeadingHeight(int percent) {
    return LineHeight(percent) + Scaled(kHeadingPadding, percent);
}

// A plain scroll bar: a groove and a slider in flat colours, filled in bands. The platform
// style's tall gradients and lines go to Qt's fill threads on every scroll, which costs more
// than the list's own painting when the marked clue jumps on each key.
class TFlatScrollBarStyle : public QProxyStyle {
  public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control != CC_ScrollBar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        FillInBands(*painter, option->rect, QColor(0xEE, 0xEE, 0xEE));
        const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
        FillInBands(*painter, slider.adjusted(2, 1, -2, -1), QColor(0xA8, 0xA8, 0xA8));
    }
};

}  // namespace

// --- one list ----------------------------------------------------------------------------------

TClueListView::TClueListView(std::function<void(int word)> onClicked, QWidget* parent)
    : QAbstractScrollArea(parent), onClicked_(std::move(onClicked)) {
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // Always there, so that the width the clues wrap to does not depend on how long they are.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* flat = new TFlatScrollBarStyle;
    flat->setParent(verticalScrollBar());
    verticalScrollBar()->setStyle(flat);
    // It covers all of itself, so the lists' header beneath it need not be painted first (with
    // its title shaped anew) each time the list scrolls.
    verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, kFrameGrey);
    palette.setColor(QPalette::Base, Qt::white);
    setPalette(palette);
    // The list paints its own white background, in bands (see FillInBands), and nothing of the
    // window beneath it needs painting first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(TCluePanel::LineHeight());
    rows_.Reset(nullptr, 0);
    prepareAhead_.setSingleShot(true);
    prepareAhead_.setInterval(0);
    QObject::connect(&prepareAhead_, &QTimer::timeout, this, [this] { PrepareAhead(); });
}

void TClueListView::SetEntries(const TClueList* list) {
    rows_.Reset(list, viewport()->width(), Factor(zoom_));
    rows_.SetPixelRatio(viewport()->devicePixelRatioF());
    marked_ = -1;
    emphasis_ = TClueEmphasis::None;
    SetScrolled(0);
    MeasureAround();
    viewport()->update();
    TellClueListOpened(*this);
}

void TClueListView::SetZoom(int percent) {
    if (percent == zoom_) return;
    zoom_ = percent;
    verticalScrollBar()->setSingleStep(LineHeight(percent));
    if (!rows_.List()) return;
    const int anchor = rows_.RowAt(Scrolled());
    rows_.Reset(rows_.List(), viewport()->width(), Factor(percent));
    UpdateRange();
    if (anchor >= 0) SetScrolled(rows_.Top(anchor));
    MeasureAround();
    if (marked_ >= 0 && !ShowsWhole(marked_)) ScrollToShow(marked_);
    viewport()->update();
}

void TClueListView::Activate(int row) {
    if (row >= 0 && row < rows_.Count() && onClicked_) onClicked_(rows_.Entry(row).word);
}

int TClueListView::Scrolled() const {
    return verticalScrollBar()->value();
}

void TClueListView::SetScrolled(int y) {
    measuring_ = true;
    verticalScrollBar()->setValue(y);
    measuring_ = false;
}

void TClueListView::UpdateRange() {
    const int view = viewport()->height();
    QScrollBar& bar = *verticalScrollBar();
    measuring_ = true;
    bar.setRange(0, std::max(0, rows_.Total() - view));
    bar.setPageStep(std::max(1, view));
    measuring_ = false;
}

bool TClueListView::MeasureAround(bool ahead) {
    if (rows_.Count() == 0) {
        UpdateRange();
        return false;
    }
    const int view = std::max(1, viewport()->height());
    const int anchor = rows_.RowAt(Scrolled());
    const int offset = Scrolled() - rows_.Top(anchor);
    // A page above, so that scrolling back up shows rows at their true heights; rows measured
    // above the anchor move it, and the view moves with it.
    bool moved = false;
    if (ahead) {
        for (int row = anchor - 1; row >= 0 && rows_.Top(anchor) - rows_.Top(row) < view; --row)
            moved |= rows_.Measure(row) != 0;
    }
    // The view and a page below it.
    const int end = rows_.Top(anchor) + offset + (ahead ? 2 : 1) * view;
    for (int row = anchor; row < rows_.Count() && rows_.Top(row) < end; ++row)
        moved |= rows_.Measure(row) != 0;
    UpdateRange();
    SetScrolled(rows_.Top(anchor) + std::min(offset, std::max(0, rows_.Height(anchor) - 1)));
    return moved;
}

void TClueListView::ScrollToShow(int row) {
    if (row < 0 || row >= rows_.Count()) return;
    const int view = std::max(1, viewport()->height());
    rows_.Measure(row);
    // The rows that share the view with it above, so that they do not push it down once shown.
    for (int above = row - 1; above >= 0 && rows_.Top(row) - rows_.Top(above) < view; --above)
        rows_.Measure(above);
    UpdateRange();
    const int top = rows_.Top(row);
    const int bottom = top + rows_.Height(row);
    int scrolled = Scrolled();
    if (top < scrolled || rows_.Height(row) > view)
        scrolled = top;
    else if (bottom > scrolled + view)
        scrolled = bottom - view;
    SetScrolled(scrolled);
    // Only what the view shows: when typing across, the crossing clue jumps far down its list
    // on nearly every key, and the pages around it are laid out once the player scrolls there.
    if (MeasureAround(false)) viewport()->update();
}

void TClueListView::Mark(int row, TClueEmphasis emphasis) {
    if (row < 0 || row >= rows_.Count()) {
        row = -1;
        emphasis = TClueEmphasis::None;
    }
    if (row != marked_ || emphasis != emphasis_) {
        if (marked_ >= 0) viewport()->update(RowRect(marked_));
        marked_ = row;
        emphasis_ = emphasis;
        if (row >= 0) viewport()->update(RowRect(row));
    }
    // Also when the player scrolled it away since.
    if (row >= 0 && !ShowsWhole(row)) ScrollToShow(row);
}

bool TClueListView::ShowsWhole(int row) const {
    const QRect rect = RowRect(row);
    const QRect view = viewport()->rect();
    // A row taller than the view fills it.
    return rect.height() > view.height() ? rect.top() <= 0 && rect.bottom() >= view.bottom()
                                         : view.contains(rect);
}

QRect TClueListView::RowRect(int row) const {
    return {0, rows_.Top(row) - Scrolled(), viewport()->width(), rows_.Height(row)};
}

int TClueListView::RowAt(QPoint pixel) const {
    const int y = pixel.y() + Scrolled();
    if (pixel.y() < 0 || y >= rows_.Total()) return -1;
    return rows_.RowAt(y);
}

void TClueListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const int width = viewport()->width();
    if (width != rows_.Width()) {
        // Every row wraps anew; the row at the top stays there.
        const int anchor = rows_.RowAt(Scrolled());
        rows_.SetWidth(width);
        UpdateRange();
        if (anchor >= 0) SetScrolled(rows_.Top(anchor));
    }
    MeasureAround();
    if (marked_ >= 0 && !ShowsWhole(marked_)) ScrollToShow(marked_);
}

void TClueListView::scrollContentsBy(int dx, int dy) {
    if (!measuring_) {
        // The player scrolls: the pages around are laid out and drawn once the program is idle,
        // so that the next page shows at once.
        prepareAhead_.start();
        // Rows laid out anew may have moved what is in view.
        if (MeasureAround(false)) return viewport()->update();
    }
    // The pixels shown move, and only what comes into view is painted.
    viewport()->scroll(dx, dy);
}

void TClueListView::PrepareAhead() {
    if (rows_.Count() == 0 || !isVisible()) return;
    // Rows laid out above the view move it, which shows the same rows again, where they were.
    if (MeasureAround(true)) viewport()->update();
    const int view = std::max(1, viewport()->height());
    const int last = rows_.RowAt(Scrolled() + 2 * view);
    for (int row = rows_.RowAt(Scrolled() - view); row >= 0 && row <= last; ++row)
        rows_.Prepare(row);
}

void TClueListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    rows_.SetPixelRatio(viewport()->devicePixelRatioF());
    const QRect clip = event->rect();
    const int scrolled = Scrolled();
    bool measured = false;
    // The rows under each part of the region, each once (its text drawn twice would darken its
    // edges): the old and the new marked row may lie far apart, and the rows between them are
    // left as they are.
    int painted = -1;
    for (const QRect& rect : event->region()) {
        int row = std::max(painted + 1, rows_.RowAt(scrolled + rect.top()));
        for (; row >= 0 && row < rows_.Count(); ++row) {
            // Rows come into view already laid out, unless the view grew since.
            measured |= rows_.Measure(row) != 0;
            const int top = rows_.Top(row) - scrolled;
            if (top > rect.bottom()) break;
            rows_.Paint(painter, row, top, row == marked_ ? emphasis_ : TClueEmphasis::None,
                        clip.top(), clip.bottom());
            painted = row;
        }
    }
    // Each row paints its own background; below the last one the list is empty.
    const QRect belowRows(0, rows_.Total() - scrolled, viewport()->width(), viewport()->height());
    for (const QRect& rect : event->region() & belowRows)
        FillInBands(painter, rect, TClueRows::kBackground);
    if (measured) UpdateRange();
}

void TClueListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    Activate(RowAt(event->position().toPoint()));
    event->accept();
}

// --- the lists and their header ----------------------------------------------------------------

TClueLists::TClueLists(std::function<void(int word)> onClicked, QWidget* parent)
    : QWidget(parent),
      across_(new TClueListView(onClicked, this)),
      down_(new TClueListView(onClicked, this)) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    across_->setObjectName(QStringLiteral("acrossClues"));
    down_->setObjectName(QStringLiteral("downClues"));
    across_->setAccessibleName(DirectionName(TDirection::Across));
    down_->setAccessibleName(DirectionName(TDirection::Down));
    FitTo(QRect());
}

QString TClueLists::DirectionName(TDirection direction) {
    return direction == TDirection::Across ? QStringLiteral("Across") : QStringLiteral("Down");
}

int TClueLists::ListWidthFor(const QRect& work, int percent) {
    const int most = Scaled(kMostListWidth, percent);
    if (work.isEmpty()) return most;
    const int margins = Scaled(kMargins, percent);
    const int share = int(std::floor((work.width() * kShareOfWorkArea - margins) / 2));
    // Zoomed, a list's least width grows too, as long as both leave the grid half the work area.
    const int halfShare = int(std::floor((work.width() * 0.5 - margins) / 2));
    const int least =
        std::max(kLeastListWidth, std::min(Scaled(kLeastListWidth, percent), halfShare));
    return std::clamp(share, least, std::max(least, most));
}

int TClueLists::WidthFor(const QRect& work, int percent) {
    return 2 * ListWidthFor(work, percent) + Scaled(kMargins, percent);
}

int TClueLists::LeastHeightFor(const QRect& work, int percent) {
    const int least = Scaled(kLeastHeight, percent);
    return work.isEmpty() ? least : std::min(least, work.height());
}

void TClueLists::SetZoom(int percent) {
    if (percent == zoom_) return;
    zoom_ = percent;
    across_->SetZoom(percent);
    down_->SetZoom(percent);
    update();
}

bool TClueLists::FitTo(const QRect& work) {
    const QSize least(WidthFor(work, zoom_), LeastHeightFor(work, zoom_));
    const int listWidth = ListWidthFor(work, zoom_);
    // The lists move down when the header grows with the zoom.
    const int listsTop = HeaderHeight(zoom_) + HeadingHeight(zoom_);
    if (least == minimumSize() && maximumWidth() == least.width() && listWidth == listWidth_ &&
        listsTop == across_->y())
        return false;
    setMinimumSize(least);
    setMaximumWidth(least.width());
    updateGeometry();
    listWidth_ = listWidth;
    PlaceLists();
    return true;
}

void TClueLists::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceLists();
}

void TClueLists::PlaceLists() {
    // The lists' height follows the window's, which the grid and its panel decide.
    const int top = HeaderHeight(zoom_) + HeadingHeight(zoom_);
    const int height = std::max(0, this->height() - top - Scaled(kBottomMargin, zoom_));
    const int left = Scaled(kLeftMargin, zoom_);
    across_->setGeometry(left, top, listWidth_, height);
    down_->setGeometry(left + listWidth_ + Scaled(kBetweenLists, zoom_), top, listWidth_, height);
}

void TClueLists::Open(const TPuzzle& p) {
    entries_ = ListClues(p);
    title_ = p.title;
    across_->SetEntries(&entries_.across);
    down_->SetEntries(&entries_.down);
    FollowCursor(p);
    update();
    TellTextChanged(*this);
}

void TClueLists::FollowCursor(const TPuzzle& p) {
    const bool inside = p.IsInside(p.cursor.column, p.cursor.row);
    const auto rowOf = [&](int word) {
        return inside && word >= 0 && size_t(word) < entries_.rowOfWord.size()
                   ? int(entries_.rowOfWord[size_t(word)])
                   : -1;
    };
    const bool across = p.TypingAcross();
    across_->Mark(rowOf(p.AcrossWordAtCursor()),
                  across ? TClueEmphasis::Current : TClueEmphasis::Crossing);
    down_->Mark(rowOf(p.DownWordAtCursor()),
                across ? TClueEmphasis::Crossing : TClueEmphasis::Current);
    TellClueListMarked(*across_);
    TellClueListMarked(*down_);
}

void TClueLists::SetClockText(const QString& text) {
    if (text == clock_) return;
    clock_ = text;
    update(0, 0, width(), HeaderHeight(zoom_));
}

QString TClueLists::AccessibleText() const {
    return clock_.isEmpty() ? title_ : title_ + QStringLiteral(", ") + clock_;
}

void TClueLists::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(TClueRows::kText);
    const int lineTop = Scaled(kHeaderPadding, zoom_) / 2;
    const int lineHeight = LineHeight(zoom_);
    const int headingHeight = HeadingHeight(zoom_);
    const int leftMargin = Scaled(kLeftMargin, zoom_);
    const int right = width() - Scaled(kRightMargin, zoom_);
    // The clock keeps its place at the right; the title gets what is left.
    painter.setFont(TCluePanel::ClueFont(false, Factor(zoom_)));
    const QFontMetrics clockMetrics(painter.font());
    const int clockWidth = clockMetrics.horizontalAdvance(clock_);
    painter.drawText(QRect(right - clockWidth, lineTop, clockWidth, lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, clock_);
    painter.setFont(TCluePanel::ClueFont(true, Factor(zoom_)));
    const QFontMetrics titleMetrics(painter.font());
    const int titleRoom =
        std::max(0, right - clockWidth - Scaled(kBetweenLists, zoom_) - leftMargin);
    painter.drawText(QRect(leftMargin, lineTop, titleRoom, lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title_, Qt::ElideRight, titleRoom));
    for (const TDirection direction : {TDirection::Across, TDirection::Down}) {
        const QRect list = List(direction).geometry();
        painter.drawText(
            QRect(list.left(), list.top() - headingHeight, list.width(), headingHeight),
            Qt::AlignLeft | Qt::AlignVCenter, DirectionName(direction));
    }
}

}  // namespace plenwick
