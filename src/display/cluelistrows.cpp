/*
 * Lays out and paints the rows of a clue list, doing the costly work for a row only when that row
 * is asked for. Reset and SetWidth give the rows guessed heights and build the tree of sums that
 * Top and RowAt read; Measure then breaks one row's text into lines and corrects its height in
 * both heights_ and tree_, which must agree. Paint copies a kept picture where it can and
 * otherwise falls back to PaintText, which also draws the pictures themselves. Reset has to come
 * first, and a row has to be measured before it is painted, or its text is missing.
 */
#include "display/cluelistrows.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "display/cluepanel.h"

namespace plenwick {

namespace {

// A clue of megabytes would give a row millions of pixels high; past this many its lines are
// left out, and the row's scroll range with them.
constexpr int kMostRowHeight = 1 << 22;
// Lines narrower than this would wrap a clue to a letter or two each.
constexpr int kLeastLineWidth = 24;
// A row of more lines is never kept as a picture.
constexpr qsizetype kMostPictureLines = 16;

}  // namespace

// The last band takes what is left: 70 rows are filled as 32, 32 and 6. An empty rectangle has its
// bottom above its top, so nothing is drawn and callers may pass an intersection that came out
// empty.
void FillInBands(QPainter& painter, const QRect& rect, const QColor& colour) {
    constexpr int kRowsPerFill = 32;
    for (int top = rect.top(); top <= rect.bottom(); top += kRowsPerFill)
        painter.fillRect(rect.left(), top, rect.width(),
                         std::min(kRowsPerFill, rect.bottom() + 1 - top), colour);
}

QFont TClueRows::NumberFont(double zoom) {
    return TCluePanel::ClueFont(true, zoom);
}

// The fonts, metrics and paddings are set before SetWidth runs, because Guess and LineWidth read
// them. A null list gives no rows.
void TClueRows::Reset(const TClueList* list, int width, double zoom) {
    list_ = list;
    zoom_ = zoom;
    const auto scaled = [zoom](int pixels) { return int(std::lround(pixels * zoom)); };
    rowPadding_ = scaled(kRowPadding);
    left_ = scaled(kLeft);
    gapAfterNumber_ = scaled(kGapAfterNumber);
    right_ = scaled(kRight);
    const size_t count = list ? list->rows.size() : 0;
    int widest = 0;
    if (list) {
        for (const TClueEntry& entry : list->rows) widest = std::max(widest, entry.number);
    }
    textFont_ = TCluePanel::ClueFont(false, zoom);
    numberFont_ = NumberFont(zoom);
    textMetrics_ = QFontMetrics(textFont_);
    numberMetrics_ = QFontMetrics(numberFont_);
    // A negative right bearing means that ink passes the advance: a bearing of -2 gives an
    // overhang of 2.
    overhang_ = std::max(0, -textMetrics_.minRightBearing());
    // The column is sized by the highest number, so the text of all rows starts at the same x. A
    // list without numbers still leaves room for a "0".
    textLeft_ = left_ + numberMetrics_.horizontalAdvance(QString::number(widest)) + gapAfterNumber_;
    // At least 1, because Wrap and PaintText divide by it.
    lineHeight_ = std::max(1, textMetrics_.height());
    ascent_ = textMetrics_.ascent();
    averageCharWidth_ = std::max(1, textMetrics_.averageCharWidth());
    heights_.assign(count, 0);
    measured_.assign(count, 0);
    paintedOnce_.assign(count, 0);
    // Forces SetWidth to forget the old rows' lines and pictures.
    width_ = -1;
    SetWidth(width);
}

// Lines, pictures and measured heights all depend on the width, so they go together. The tree is
// built last, from the new guesses.
void TClueRows::SetWidth(int width) {
    if (width == width_) return;
    width_ = width;
    std::fill(measured_.begin(), measured_.end(), 0);
    lines_.clear();
    ForgetPictures();
    for (size_t row = 0; row < heights_.size(); ++row) heights_[row] = Guess(int(row));
    BuildTree();
}

int TClueRows::LineWidth() const {
    return std::max(kLeastLineWidth, width_ - textLeft_ - right_);
}

int TClueRows::Guess(int row) const {
    // From the text's length alone: measuring the text is what laying it out costs.
    const double ink = double(Text(row).size()) * averageCharWidth_;
    const double lines = std::clamp(std::ceil(ink / LineWidth()), 1.0, double(kMostRowHeight));
    // The limit is applied while the value is still a double, since the product may be too large
    // for an int.
    return int(std::min<double>(lines * lineHeight_ + rowPadding_, kMostRowHeight));
}

// Entry i holds the sum of the i & -i heights ending at row i - 1, and passes it on to its parent,
// so one sweep is enough. Heights 20, 36, 20, 52 give 20, 56, 20, 128.
void TClueRows::BuildTree() {
    const size_t n = heights_.size();
    tree_.assign(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        tree_[i] += heights_[i - 1];
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n) tree_[parent] += tree_[i];
    }
}

// Visits just the entries whose sums include the row: for row 0 of 4 these are entries 1, 2 and 4.
void TClueRows::Add(int row, int delta) {
    for (size_t i = size_t(row) + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

// Adds up the heights before the row by clearing the lowest set bit each time: with heights 20,
// 36, 20, 52, Top(3) is 20 + 56 = 76. A row equal to the count gives the total.
int TClueRows::Top(int row) const {
    int sum = 0;
    for (size_t i = size_t(row); i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
}

int TClueRows::RowAt(int y) const {
    const size_t n = heights_.size();
    if (n == 0) return -1;
    if (y < 0) return 0;
    // The most rows whose heights add up to no more than y.
    size_t at = 0;
    size_t step = 1;
    while (step * 2 <= n) step *= 2;
    // Halving steps descend the tree, with y keeping what remains. For heights 20, 36, 20, 52 and
    // y = 60, step 4 fails (128), step 2 is taken (56, leaving 4) and step 1 fails (20), so the
    // answer is row 2.
    for (; step > 0; step /= 2)
        if (at + step <= n && tree_[at + step] <= y) {
            at += step;
            y -= tree_[at];
        }
    // Past the end the descent counts all n rows, hence the limit to the last one.
    return int(std::min(at, n - 1));
}

int TClueRows::Measure(int row) {
    if (Measured(row)) return 0;
    QStringList wrapped = Wrap(Text(row));
    // A clue without text is still one line high, which leaves room for its number.
    const int lines = std::max<int>(1, int(wrapped.size()));
    if (wrapped.isEmpty())
        lines_.erase(row);
    else
        lines_[row] = std::move(wrapped);
    measured_[size_t(row)] = 1;
    const int height = lines * lineHeight_ + rowPadding_;
    const int delta = height - heights_[size_t(row)];
    heights_[size_t(row)] = height;
    // The tree takes the difference, not the height, so it must be worked out before heights_ is
    // overwritten.
    if (delta != 0) Add(row, delta);
    return delta;
}

QStringList TClueRows::Wrap(const QString& text) const {
    constexpr qsizetype kShortClue = 200;
    if (text.isEmpty()) return {};
    // The overhang is added because the last glyph's ink may pass the advance. Text with a line
    // break never takes this path, as it needs more than one line.
    if (text.size() <= kShortClue && !text.contains(u'\n') && !text.contains(u'\r') &&
        textMetrics_.horizontalAdvance(text) + overhang_ <= LineWidth())
        return {text};
    // The most lines whose height with the padding stays within kMostRowHeight: at 16 pixels a
    // line and a padding of 4, 262143.
    const qsizetype keep = (kMostRowHeight - rowPadding_) / lineHeight_;
    return WrapClue(text, LineWidth(), keep, textFont_).kept;
}

void TClueRows::SetPixelRatio(double ratio) {
    if (ratio == pixelRatio_) return;
    pixelRatio_ = ratio;
    ForgetPictures();
}

const QStringList& TClueRows::Lines(int row) const {
    static const QStringList kNone;
    const auto found = lines_.find(row);
    return found == lines_.end() ? kNone : found->second;
}

// The map, the order and the byte count describe the same pictures and are cleared together.
// Clearing paintedOnce_ makes each row wait for a second painting again.
void TClueRows::ForgetPictures() {
    pictures_.clear();
    pictureOrder_.clear();
    pictureBytes_ = 0;
    std::fill(paintedOnce_.begin(), paintedOnce_.end(), 0);
}

bool TClueRows::Picturable(int row) const {
    // At a ratio of a part of a pixel a row's top may fall between device pixels, where text
    // drawn in place and a picture copied there would differ.
    return pixelRatio_ == std::floor(pixelRatio_) && Measured(row) &&
           Lines(row).size() <= kMostPictureLines && width_ > 0;
}

const TClueRows::TPicture* TClueRows::Picture(int row) {
    if (!Picturable(row)) return nullptr;
    if (const auto kept = pictures_.find(row); kept != pictures_.end()) return kept->second.get();
    // A row painted once only, as those a scrolling player passes, would pay for a picture and
    // gain nothing.
    if (!paintedOnce_[size_t(row)]) {
        paintedOnce_[size_t(row)] = 1;
        return nullptr;
    }
    return MakePicture(row);
}

// Skips the wait for a second painting that Picture imposes.
void TClueRows::Prepare(int row) {
    Measure(row);
    if (Picturable(row) && !HasPicture(row)) MakePicture(row);
}

const TClueRows::TPicture* TClueRows::MakePicture(int row) {
    const int height = Height(row);
    auto picture = std::make_unique<TPicture>();
    QImage& image = picture->image;
    image = QImage(int(std::lround(width_ * pixelRatio_)), int(std::lround(height * pixelRatio_)),
                   QImage::Format_RGB32);
    // Null when the image could not be created; Paint then draws the text directly.
    if (image.isNull()) return nullptr;
    image.setDevicePixelRatio(pixelRatio_);
    {
        // The painter's scope ends before the image is read and replaced by its cropped copy, as
        // an image must not be reassigned while a painter is active on it.
        QPainter painter(&image);
        PaintText(painter, row, 0, TClueEmphasis::None, 0, height - 1);
    }
    const QRgb background = kBackground.rgb();
    const int fullWidth = image.width();
    const int rows = image.height();
    int inkWidth = 0;
    for (int y = 0; y < rows; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Each line is searched from the right, and only beyond the widest ink found so far.
        for (int x = fullWidth - 1; x >= inkWidth; --x)
            if (line[x] != background) {
                inkWidth = x + 1;
                break;
            }
    }
    // Only the ink is kept, so that more of the pictures shown stay in the processor's caches.
    const int ink = int(std::ceil(inkWidth / pixelRatio_));
    // Rounded up to whole pixels of the view: at ratio 2, 121 device pixels become 61 pixels, so
    // 122 are kept. A blank row keeps one column, so the picture is never empty.
    picture->inkWidth = std::max(1, int(std::lround(ink * pixelRatio_)));
    if (picture->inkWidth < image.width()) {
        image = image.copy(0, 0, picture->inkWidth, image.height());
        image.setDevicePixelRatio(pixelRatio_);
    }
    const QRgb text = kText.rgb();
    const int keptWidth = image.width();
    picture->twoColours = true;
    for (int y = 0; y < rows && picture->twoColours; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < keptWidth; ++x)
            if (line[x] != background && line[x] != text) {
                picture->twoColours = false;
                break;
            }
    }
    // Counted after cropping, so that giving a picture up subtracts exactly what was added.
    pictureBytes_ += size_t(image.sizeInBytes());
    const TPicture* made = picture.get();
    // The row must not have a picture yet, as both callers check: a second entry in pictureOrder_
    // would outlive the map's entry and break the removal below.
    pictures_[row] = std::move(picture);
    pictureOrder_.push_back(row);
    // The newest picture stays even if it alone is over the limit, which keeps the returned
    // pointer valid.
    while (pictureBytes_ > kMostPictureBytes && pictureOrder_.size() > 1) {
        const auto oldest = pictures_.find(pictureOrder_.front());
        pictureBytes_ -= size_t(oldest->second->image.sizeInBytes());
        pictures_.erase(oldest);
        pictureOrder_.pop_front();
    }
    return made;
}

void TClueRows::Paint(QPainter& painter, int row, int top, TClueEmphasis emphasis, int clipTop,
                      int clipBottom) {
    const TPicture* picture = Picture(row);
    // Recolouring needs exactly two colours, so a set-off row with any other shade is drawn as
    // text.
    if (!picture || (emphasis != TClueEmphasis::None && !picture->twoColours))
        return PaintText(painter, row, top, emphasis, clipTop, clipBottom);
    const QColor background = BackgroundOf(emphasis);
    if (emphasis == TClueEmphasis::None) {
        painter.drawImage(QPoint(0, top), picture->image);
    } else {
        // A copy, because the kept picture must stay in the plain colours. Any pixel that is not
        // background is text here, so one comparison is enough.
        QImage recoloured = picture->image.copy();
        const QRgb from = kBackground.rgb();
        const QRgb to = background.rgb();
        const QRgb ink = TextOf(emphasis).rgb();
        const int width = recoloured.width();
        for (int y = 0; y < recoloured.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(recoloured.scanLine(y));
            for (int x = 0; x < width; ++x) line[x] = line[x] == from ? to : ink;
        }
        painter.drawImage(QPoint(0, top), recoloured);
    }
    // The picture covers the row only as far as its ink; the rest is filled, within the clip. The
    // + 1 below is there because clipBottom is inclusive.
    const int inkWidth = int(std::lround(picture->inkWidth / pixelRatio_));
    FillInBands(painter,
                QRect(inkWidth, top, width_ - inkWidth, Height(row)) &
                    QRect(0, clipTop, width_, clipBottom - clipTop + 1),
                background);
}

QColor TClueRows::BackgroundOf(TClueEmphasis emphasis) {
    return emphasis == TClueEmphasis::Current    ? kCurrentBackground
           : emphasis == TClueEmphasis::Crossing ? kCrossingBackground
                                                 : kBackground;
}

QColor TClueRows::TextOf(TClueEmphasis emphasis) {
    return emphasis == TClueEmphasis::Current ? kCurrentText : kText;
}

void TClueRows::PaintText(QPainter& painter, int row, int top, TClueEmphasis emphasis, int clipTop,
                          int clipBottom) const {
    // Only what meets the clip: a clue's row may be far taller than the view.
    FillInBands(
        painter,
        QRect(0, top, width_, Height(row)) & QRect(0, clipTop, width_, clipBottom - clipTop + 1),
        BackgroundOf(emphasis));
    painter.setPen(TextOf(emphasis));
    // Half the padding lies above the first line: with top 100, padding 4 and ascent 13 the
    // baseline is at 115.
    const int firstBaseline = top + rowPadding_ / 2 + ascent_;
    const TClueEntry& entry = Entry(row);
    if (entry.number > 0) {
        painter.setFont(numberFont_);
        const QString number = QString::number(entry.number);
        const int advance = numberMetrics_.horizontalAdvance(number);
        // Numbers are right-aligned, ending gapAfterNumber_ before the text.
        painter.drawText(textLeft_ - gapAfterNumber_ - advance, firstBaseline, number);
    }
    painter.setFont(textFont_);
    const QStringList& lines = Lines(row);
    // Only the lines that meet the clip: a long clue's row may be far taller than the view.
    const int lineTop = top + rowPadding_ / 2;
    const int first = std::max(0, (clipTop - lineTop) / lineHeight_ - 1);
    const int last = std::min<int>(int(lines.size()) - 1, (clipBottom - lineTop) / lineHeight_ + 1);
    for (int i = first; i <= last; ++i)
        painter.drawText(textLeft_, firstBaseline + i * lineHeight_, lines[i]);
}

}  // namespace plenwick
