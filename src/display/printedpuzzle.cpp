#include "display/printedpuzzle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

#include "core/wordnumbers.h"

namespace plenwick {

namespace {

constexpr double kMaxCellMm = 10.0;
constexpr double kMinCellMm = 4.0;
constexpr double kGapMm = 5.0;
constexpr double kColumnGutterMm = 6.0;
// Wide enough for three columns of clues that still read as sentences.
constexpr double kThreeColumnsMm = 170.0;
constexpr int kClueColumnsThreshold = 40;

QFont TextFont(double points, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// One clue as it is printed: its number and text.
struct TPrintedClue {
    int number = 0;
    QString text;
};

struct TPrintedSection {
    QString heading;
    std::vector<TPrintedClue> clues;
};

std::vector<TPrintedSection> ClueSections(const TPuzzle& p) {
    const TWordNumbers numbers = NumberWords(p);
    TPrintedSection across{QStringLiteral("Across"), {}};
    TPrintedSection down{QStringLiteral("Down"), {}};
    for (size_t i = 0; i < p.words.size(); ++i) {
        const QString text = qsizetype(i) < p.clues.size() ? p.clues[qsizetype(i)] : QString();
        (p.words[i].across ? across : down).clues.push_back({numbers.ofWord[i], text});
    }
    for (TPrintedSection* section : {&across, &down})
        std::stable_sort(
            section->clues.begin(), section->clues.end(),
            [](const TPrintedClue& a, const TPrintedClue& b) { return a.number < b.number; });
    return {std::move(across), std::move(down)};
}

// The pages of one print, filled from the top: what comes next goes below what is there, on
// the next page when it does not fit.
class TPages {
  public:
    TPages(QPagedPaintDevice& device, QPainter& painter)
        : device_(device),
          painter_(painter),
          mm_(device.logicalDpiY() / 25.4),
          area_(QPointF(0, 0),
                device.pageLayout().paintRectPixels(device.logicalDpiX()).size().toSizeF()) {}

    double Mm(double millimetres) const { return millimetres * mm_; }
    const QRectF& Area() const { return area_; }
    double Top() const { return top_; }
    double Left() const { return area_.left(); }
    double Room() const { return area_.bottom() - top_; }
    void Advance(double height) { top_ += height; }
    void NewPage() {
        device_.newPage();
        top_ = area_.top();
    }
    QPainter& Painter() { return painter_; }
    QPaintDevice* Device() { return &device_; }

    // A line of text across the page, cut at its width.
    void Line(const QString& text, const QFont& font) {
        if (text.isEmpty()) return;
        const QFontMetricsF metrics(font, &device_);
        if (Room() < metrics.height()) NewPage();
        painter_.setFont(font);
        painter_.drawText(QRectF(area_.left(), top_, area_.width(), metrics.height()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          metrics.elidedText(text, Qt::ElideRight, area_.width()));
        top_ += metrics.height();
    }

  private:
    QPagedPaintDevice& device_;
    QPainter& painter_;
    double mm_;
    QRectF area_;
    double top_ = 0;
};

// The letters a printed cell shows, or an empty text.
QString CellText(const TPuzzle& p, TPrintedLetters letters, int column, int row) {
    if (letters == TPrintedLetters::None) return {};
    if (letters == TPrintedLetters::Entries) {
        const char16_t entry = p.entries[row][column];
        return entry == kSpace ? QString() : QString(QChar(entry));
    }
    const auto whole = p.wholeAnswers.constFind(row * p.columns + column);
    if (whole != p.wholeAnswers.constEnd()) return *whole;
    return QString(QChar(p.solution[row][column]));
}

// The rows [firstRow, endRow) and columns [firstColumn, endColumn) of the grid, with its top-left
// corner at `origin` and cells `cell` device units wide.
struct TGridPart {
    int firstRow = 0;
    int endRow = 0;
    int firstColumn = 0;
    int endColumn = 0;
};

void PaintGridPart(QPainter& painter, const TPuzzle& p, const TWordNumbers& numbers,
                   TPrintedLetters letters, const TGridPart& part, QPointF origin, double cell,
                   double mm) {
    const QPen thin(Qt::black, std::max(1.0, 0.25 * mm));
    const QPen bar(Qt::black, std::max(2.0, 0.8 * mm), Qt::SolidLine, Qt::FlatCap);
    const QPen ring(Qt::black, std::max(1.0, 0.2 * mm));
    QFont numberFont = TextFont(6);
    numberFont.setPixelSize(std::max(1, int(cell * 0.27)));
    QFont letterFont = TextFont(12);
    letterFont.setPixelSize(std::max(1, int(cell * 0.6)));
    const QFontMetricsF letterMetrics(letterFont, painter.device());

    auto cellRect = [&](int column, int row) {
        return QRectF(origin.x() + (column - part.firstColumn) * cell,
                      origin.y() + (row - part.firstRow) * cell, cell, cell);
    };
    painter.setBrush(Qt::NoBrush);
    for (int row = part.firstRow; row < part.endRow; ++row) {
        for (int column = part.firstColumn; column < part.endColumn; ++column) {
            const QRectF rect = cellRect(column, row);
            if (!p.IsLetterCell(column, row)) {
                painter.fillRect(rect, Qt::black);
                continue;
            }
            painter.setPen(thin);
            painter.drawRect(rect);
            const size_t index = size_t(row) * p.columns + column;
            if (index < p.circledCells.size() && p.circledCells[index]) {
                painter.setPen(ring);
                const double inset = cell * 0.06;
                painter.drawEllipse(rect.adjusted(inset, inset, -inset, -inset));
            }
            if (const int number = index < numbers.ofCell.size() ? numbers.ofCell[index] : 0) {
                painter.setPen(Qt::black);
                painter.setFont(numberFont);
                painter.drawText(rect.adjusted(cell * 0.06, cell * 0.02, 0, 0),
                                 Qt::AlignLeft | Qt::AlignTop, QString::number(number));
            }
            const QString text = CellText(p, letters, column, row);
            if (text.isEmpty()) continue;
            // A rebus's whole answer is set smaller until it fits the cell.
            QFont font = letterFont;
            const double room = cell * 0.9;
            const double width = letterMetrics.horizontalAdvance(text);
            if (width > room)
                font.setPixelSize(std::max(1, int(letterFont.pixelSize() * room / width)));
            painter.setPen(Qt::black);
            painter.setFont(font);
            painter.drawText(rect.adjusted(0, cell * 0.18, 0, 0),
                             Qt::AlignHCenter | Qt::AlignVCenter, text);
        }
    }
    // The separators that end words, where the file draws a bar.
    painter.setPen(bar);
    for (const TCell& edge : p.dottedLeftEdges) {
        if (edge.row < part.firstRow || edge.row >= part.endRow ||
            edge.column <= part.firstColumn || edge.column >= part.endColumn)
            continue;
        const QRectF rect = cellRect(edge.column, edge.row);
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    }
    for (const TCell& edge : p.dottedTopEdges) {
        if (edge.column < part.firstColumn || edge.column >= part.endColumn ||
            edge.row <= part.firstRow || edge.row >= part.endRow)
            continue;
        const QRectF rect = cellRect(edge.column, edge.row);
        painter.drawLine(rect.topLeft(), rect.topRight());
    }
    painter.setPen(QPen(Qt::black, std::max(2.0, 0.5 * mm)));
    painter.drawRect(QRectF(origin, QSizeF((part.endColumn - part.firstColumn) * cell,
                                           (part.endRow - part.firstRow) * cell)));
}

void PrintGrid(TPages& pages, const TPuzzle& p, TPrintedLetters letters) {
    if (p.rows == 0 || p.columns == 0) return;
    const TWordNumbers numbers = NumberWords(p);
    const double width = pages.Area().width();
    const double fitWidth = width / p.columns;
    double cell = std::min(pages.Mm(kMaxCellMm), fitWidth);
    if (cell >= pages.Mm(kMinCellMm)) {
        if (p.rows * cell > pages.Room()) {
            // Smaller cells on this page, or a page of its own when they would be too small.
            const double fitHeight = pages.Room() / p.rows;
            if (fitHeight >= pages.Mm(kMinCellMm)) {
                cell = fitHeight;
            } else {
                pages.NewPage();
                cell = std::min(cell, pages.Room() / p.rows);
            }
        }
        if (cell >= pages.Mm(kMinCellMm)) {
            const double left = pages.Left() + (width - cell * p.columns) / 2;
            PaintGridPart(pages.Painter(), p, numbers, letters, {0, p.rows, 0, p.columns},
                          QPointF(left, pages.Top()), cell, pages.Mm(1));
            pages.Advance(cell * p.rows + pages.Mm(kGapMm));
            return;
        }
    }
    // Too big for one page: parts of cells of the smallest size, each on a page of its own.
    cell = pages.Mm(kMinCellMm);
    const QFont captionFont = TextFont(9);
    const double captionHeight = QFontMetricsF(captionFont, pages.Device()).height();
    const int columnsPerPage = std::max(1, int(width / cell));
    const int rowsPerPage =
        std::max(1, int((pages.Area().height() - captionHeight - pages.Mm(2)) / cell));
    for (int firstRow = 0; firstRow < p.rows; firstRow += rowsPerPage) {
        for (int firstColumn = 0; firstColumn < p.columns; firstColumn += columnsPerPage) {
            pages.NewPage();
            const TGridPart part{firstRow, std::min<int>(p.rows, firstRow + rowsPerPage),
                                 firstColumn,
                                 std::min<int>(p.columns, firstColumn + columnsPerPage)};
            pages.Line(QStringLiteral("Rows %1\u2013%2, columns %3\u2013%4")
                           .arg(part.firstRow + 1)
                           .arg(part.endRow)
                           .arg(part.firstColumn + 1)
                           .arg(part.endColumn),
                       captionFont);
            pages.Advance(pages.Mm(2));
            PaintGridPart(pages.Painter(), p, numbers, letters, part,
                          QPointF(pages.Left(), pages.Top()), cell, pages.Mm(1));
        }
    }
    pages.NewPage();
}

// Columns of text flowing down the page, then on to the next column and the next page.
class TColumnFlow {
  public:
    TColumnFlow(TPages& pages, int columns)
        : pages_(pages),
          columns_(columns),
          gutter_(pages.Mm(kColumnGutterMm)),
          width_((pages.Area().width() - gutter_ * (columns - 1)) / columns),
          top_(pages.Top()),
          y_(pages.Top()) {}

    double Width() const { return width_; }

    // Room for a block of `height`, moving on when the column has too little.
    QPointF Place(double height) {
        if (y_ + height > pages_.Area().bottom() && y_ > top_) NextColumn();
        const QPointF at(pages_.Left() + column_ * (width_ + gutter_), y_);
        y_ += height;
        return at;
    }
    void Skip(double height) {
        if (y_ > top_) y_ += height;
    }

  private:
    void NextColumn() {
        if (++column_ >= columns_) {
            pages_.NewPage();
            column_ = 0;
            top_ = pages_.Top();
        }
        y_ = top_;
    }

    TPages& pages_;
    int columns_;
    double gutter_;
    double width_;
    double top_;
    double y_;
    int column_ = 0;
};

// A paragraph laid out to `width` after an indent of `indent`, line by line into the flow, with
// `label` (a clue's number) before its first line.
void FlowParagraph(TPages& pages, TColumnFlow& flow, const QString& label, const QString& text,
                   const QFont& font, const QFont& labelFont, double indent) {
    QTextLayout layout(text, font, pages.Device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(flow.Width() - indent);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    QPainter& painter = pages.Painter();
    painter.setPen(Qt::black);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const QPointF at = flow.Place(line.height());
        if (i == 0 && !label.isEmpty()) {
            painter.setFont(labelFont);
            painter.drawText(QRectF(at.x(), at.y(), indent - pages.Mm(1), line.height()),
                             Qt::AlignRight | Qt::AlignVCenter, label);
        }
        line.draw(&painter, QPointF(at.x() + indent, at.y() - line.y()));
    }
    if (layout.lineCount() == 0 && !label.isEmpty()) {
        const double height = QFontMetricsF(font, pages.Device()).height();
        const QPointF at = flow.Place(height);
        painter.setFont(labelFont);
        painter.drawText(QRectF(at.x(), at.y(), indent - pages.Mm(1), height),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
}

void PrintClues(TPages& pages, const TPuzzle& p) {
    const std::vector<TPrintedSection> sections = ClueSections(p);
    const int clueCount = int(p.words.size());
    const int columns =
        pages.Area().width() >= pages.Mm(kThreeColumnsMm) && clueCount > kClueColumnsThreshold ? 3
                                                                                               : 2;
    const QFont headingFont = TextFont(11, true);
    const QFont clueFont = TextFont(9);
    const QFont numberFont = TextFont(9, true);
    int largest = 0;
    for (const TPrintedSection& section : sections)
        for (const TPrintedClue& clue : section.clues) largest = std::max(largest, clue.number);
    const double indent =
        QFontMetricsF(numberFont, pages.Device()).horizontalAdvance(QString::number(largest)) +
        pages.Mm(2);
    const double headingHeight = QFontMetricsF(headingFont, pages.Device()).height();
    if (pages.Room() < headingHeight * 3) pages.NewPage();
    TColumnFlow flow(pages, columns);
    QPainter& painter = pages.Painter();
    auto heading = [&](const QString& text) {
        flow.Skip(pages.Mm(2));
        // A heading never ends a column: it keeps a line of its clues below it.
        const QPointF at = flow.Place(headingHeight * 2);
        painter.setFont(headingFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(at.x(), at.y(), flow.Width(), headingHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        flow.Skip(-headingHeight);
    };
    for (const TPrintedSection& section : sections) {
        if (section.clues.empty()) continue;
        heading(section.heading);
        for (const TPrintedClue& clue : section.clues)
            FlowParagraph(pages, flow, clue.number > 0 ? QString::number(clue.number) : QString(),
                          clue.text, clueFont, numberFont, indent);
    }
    if (!p.notes.trimmed().isEmpty()) {
        heading(QStringLiteral("Notes"));
        for (const QString& paragraph : p.notes.split(u'\n'))
            FlowParagraph(pages, flow, {}, paragraph, clueFont, numberFont, 0);
    }
}

}  // namespace

bool CanPrintSolution(const TPuzzle& p) {
    return !p.answersLocked;
}

bool PrintPuzzle(QPagedPaintDevice& device, const TPuzzle& p, TPrintedLetters letters) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TPages pages(device, painter);
    pages.Line(p.title, TextFont(16, true));
    pages.Line(p.author, TextFont(10));
    pages.Line(p.copyright, TextFont(9));
    pages.Advance(pages.Mm(3));
    PrintGrid(pages, p,
              letters == TPrintedLetters::Solution && !CanPrintSolution(p) ? TPrintedLetters::None
                                                                           : letters);
    PrintClues(pages, p);
    return painter.end();
}

}  // namespace plenwick
