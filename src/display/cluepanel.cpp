#include "display/cluepanel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "display/gridgeometry.h"

namespace plenwick {

namespace {

constexpr int kMaxLineLength = 4096;

// The panel's rows below the separator line, from the top: one blank row, then the clues (or
// the title), each line as high as the font; between the across and the down clue two more
// rows, and below the last line two rows and the frame's bottom line.
constexpr int kContentTop = 1;
constexpr int kGapBetweenClues = 2;
constexpr int kBelowClues = 3;
constexpr int kTitleStripHeight = 20;
constexpr int kTitleLeft = 2;
constexpr int kClueLeft = 18;  // right of the direction icons
// Right of the clue text's ink: two blank pixel columns, then the frame's right line. Two, so
// that a screen that shows a pixel of the panel as one and a half keeps at least two device
// pixels between the ink and the frame.
constexpr int kClueRightMargin = 3;
constexpr int kClueFontPixels = 13;

// The lengths above, at a zoom: each scaled and rounded once, so that every line and margin of
// the panel grows alike. At zoom 1 they are the lengths above.
struct TPanelMetrics {
    int line = 1;  // the separator and the frame lines
    int contentTop = kContentTop;
    int gap = kGapBetweenClues;
    int below = kBelowClues;
    int titleStrip = kTitleStripHeight;
    int titleLeft = kTitleLeft;
    int clueLeft = kClueLeft;
    int rightMargin = kClueRightMargin;
    int icon = 16;

    static TPanelMetrics At(double zoom) {
        const auto scaled = [zoom](int length) {
            return std::max(1, int(std::lround(length * zoom)));
        };
        return {scaled(1),           scaled(kContentTop),       scaled(kGapBetweenClues),
                scaled(kBelowClues), scaled(kTitleStripHeight), scaled(kTitleLeft),
                scaled(kClueLeft),   scaled(kClueRightMargin),  scaled(16)};
    }
    // A panel of clues, from its separator line down, is its lines and these rows.
    int FrameRows() const { return line + contentTop + gap + below; }
    int LineWidth(int windowWidth) const {
        return std::max(0, windowWidth - clueLeft - rightMargin);
    }
};

// --- breaking clues into lines -----------------------------------------------------------------
//
// Qt's QTextLayout gives the lines, but over a whole paragraph it keeps some 40 bytes for each
// character and, for a word wider than the line, measures the rest of the word once for every
// line. A long paragraph is therefore laid out in pieces of a few thousand characters. A piece
// gives exactly the lines of the whole paragraph where everything QTextLayout looks at comes out
// the same in both: the items it cuts the text into (and shapes one by one), each character's
// script, and the break and cluster marks of the characters. The helpers below follow what
// Qt 6.4's QTextEngine and QUnicodeTools do, so that a piece can start where that holds.

// QTextEngine never makes an item longer than this many UTF-16 units.
constexpr qsizetype kQtMaxItemLength = 4096;
// A paragraph up to this long is laid out whole: pieces would gain nothing.
constexpr qsizetype kWholeParagraphLength = 8192;
// How far past its first line a piece reaches at first; doubled while no line in it suits a
// restart.
constexpr qsizetype kFirstPieceLength = 2048;

QTextOption WrapOption(QTextOption::WrapMode mode) {
    QTextOption option;
    option.setWrapMode(mode);
    return option;
}

// Letters that break, cluster and take their script alike wherever they stand: line break class
// AL, grapheme class Other, a script of their own, strongly left to right, no combining mark.
bool IsPlainLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= 0x00C0 && c <= 0x00FF && c != 0x00D7 && c != 0x00F7) ||
           (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) || (c >= 0x03B1 && c <= 0x03C9) ||
           (c >= 0x0410 && c <= 0x044F);
}

// After a plain letter that follows a plain letter or a space, Qt's line and grapheme break
// rules carry nothing over from the text before: from there on their marks are those of a text
// that starts with that letter. The pair also ends any number Qt keeps open for its rule against
// breaking inside numbers.
bool ForgetsWhatWentBefore(QStringView paragraph, qsizetype at) {
    return at > 0 && at < paragraph.size() && IsPlainLetter(paragraph[at].unicode()) &&
           (IsPlainLetter(paragraph[at - 1].unicode()) || paragraph[at - 1] == u' ');
}

// Whether QTextEngine runs its bidirectional algorithm over the paragraph (checked one UTF-16
// unit at a time, as it does). Without it every character is at level 0, whatever surrounds it.
bool NeedsBidi(QStringView paragraph) {
    if (paragraph.isRightToLeft()) return true;
    for (const QChar c : paragraph) {
        if (c.unicode() < 0x590) continue;
        switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAN:
            case QChar::DirLRE:
            case QChar::DirLRO:
            case QChar::DirAL:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirPDF:
            case QChar::DirLRI:
            case QChar::DirRLI:
            case QChar::DirFSI:
            case QChar::DirPDI:
                return true;
            default:
                break;
        }
    }
    return false;
}

char32_t CodePointAt(QStringView text, qsizetype& i) {
    const char16_t unit = text[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[++i].unicode());
    return unit;
}

bool IsMark(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

struct TScriptRun {
    qsizetype start;
    QChar::Script script;
};

// The script of every character, as QUnicodeTools::initScripts gives it: common characters and
// marks go with the run they stand in, leading ones with the first run.
std::vector<TScriptRun> ScriptRuns(QStringView text) {
    std::vector<TScriptRun> runs;
    qsizetype runStart = 0;
    QChar::Script script = QChar::Script_Common;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = i;
        const char32_t c = CodePointAt(text, i);
        const QChar::Script next = QChar::script(c);
        if (next == script || next <= QChar::Script_Common) continue;
        if (script <= QChar::Script_Common) {
            script = next;
            continue;
        }
        if (IsMark(c)) continue;
        runs.push_back({runStart, script});
        runStart = at;
        script = next;
    }
    runs.push_back({runStart, script});
    return runs;
}

// Where QTextEngine starts its items in a paragraph without bidi and without formats: at a
// change of script (a full stop excepted) or of kind, at every tab and object replacement
// character, and every kQtMaxItemLength units.
std::vector<qsizetype> ItemStarts(QStringView paragraph) {
    enum class TKind { Text, Separator, Tab, Object };
    auto kind = [&](qsizetype i) {
        switch (paragraph[i].unicode()) {
            case QChar::ObjectReplacementCharacter:
                return TKind::Object;
            case QChar::LineSeparator:
                return TKind::Separator;
            case u'\t':
                return TKind::Tab;
            default:
                return TKind::Text;
        }
    };
    const std::vector<TScriptRun> runs = ScriptRuns(paragraph);
    std::vector<qsizetype> starts;
    size_t run = 0;
    auto scriptAt = [&](qsizetype i) {  // called with rising positions
        while (run + 1 < runs.size() && runs[run + 1].start <= i) ++run;
        return runs[run].script;
    };
    qsizetype start = 0;
    TKind startKind = kind(0);
    QChar::Script startScript = scriptAt(0);
    for (qsizetype i = 1; i < paragraph.size(); ++i) {
        const TKind k = kind(i);
        const QChar::Script script = scriptAt(i);
        if (k == startKind && (script == startScript || paragraph[i] == u'.') &&
            (k == TKind::Text || k == TKind::Separator) && i - start < kQtMaxItemLength)
            continue;
        starts.push_back(start);
        start = i;
        startKind = k;
        startScript = script;
    }
    starts.push_back(start);
    return starts;
}

// One past the rightmost pixel column the text's glyphs may ink, drawn from x = 0.
int InkRight(const QFontMetrics& fm, QStringView text) {
    const QRect ink = fm.boundingRect(text.toString());
    return ink.isEmpty() ? 0 : ink.x() + ink.width();
}

}  // namespace

void FitClueLine(QTextLine& line, QStringView layoutText, int room, const QFontMetrics& fm) {
    const auto inkFits = [&] {
        QStringView text = layoutText.sliced(line.textStart(), line.textLength());
        while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
        return text.isEmpty() || InkRight(fm, text) <= room;
    };
    line.setLineWidth(room);
    if (inkFits()) return;
    // Almost always the next shorter line is the one: its last glyph no longer overhangs.
    const int length = line.textLength();
    int tooWide = std::min(room, int(std::ceil(line.naturalTextWidth())) - 1);
    if (tooWide < 0) return;
    line.setLineWidth(tooWide);
    if (line.textLength() >= length || inkFits()) return;
    line.setLineWidth(0);
    if (!inkFits()) return;
    int fits = 0;
    while (tooWide - fits > 1) {
        const int mid = fits + (tooWide - fits) / 2;
        line.setLineWidth(mid);
        (inkFits() ? fits : tooWide) = mid;
    }
    line.setLineWidth(fits);
}

namespace {

struct TLineSpan {
    qsizetype start;
    qsizetype length;  // with the trailing spaces
    qsizetype End() const { return start + length; }
};

// Lays out paragraph[from, to) in one QTextLayout and appends its lines from `first` on. `from`
// is where QTextEngine starts an item, so the piece is cut into the paragraph's own items; the
// lines before `first` are only there to make a line start at `first`. False when that fails.
bool LayOutPiece(QStringView paragraph, qsizetype from, qsizetype first, qsizetype to,
                 const QFont& font, int usable, std::vector<TLineSpan>& lines) {
    QTextLayout layout(paragraph.sliced(from, to - from).toString(), font);
    // The whole paragraph has no right-to-left text, but this piece alone could start with a
    // letter that would make it right to left.
    QTextOption option = WrapOption(QTextOption::WrapAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    // A line broken anywhere after at most n glyph clusters ends at or before `first` for the
    // n up to some largest one; with that n it ends at `first` unless a line separator comes
    // first. When each character is a cluster of its own, n is the number of characters.
    qsizetype at = from;
    while (at < first) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) return false;
        auto endWith = [&](qsizetype clusters) {
            line.setNumColumns(int(clusters));
            return from + line.textStart() + line.textLength();
        };
        qsizetype end = endWith(first - at);
        if (end != first) {
            qsizetype fits = 0, tooMany = first - at + 1;
            if (endWith(fits) > first) return false;
            while (tooMany - fits > 1) {
                const qsizetype mid = fits + (tooMany - fits) / 2;
                (endWith(mid) <= first ? fits : tooMany) = mid;
            }
            end = endWith(fits);
        }
        if (end <= at) return false;
        at = end;
    }
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QString& text = layout.text();
    const QFontMetrics fm(font);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        FitClueLine(line, text, usable, fm);
        lines.push_back({from + line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return true;
}

// Calls take(start, length) for each line of a paragraph, laid out in one QTextLayout.
template <class TakeLine>
void WrapWhole(const QString& paragraph, const QFont& font, int usable, TakeLine&& take) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(WrapOption(QTextOption::WrapAtWordBoundaryOrAnywhere));
    layout.beginLayout();
    const QFontMetrics fm(font);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        FitClueLine(line, paragraph, usable, fm);
        take(qsizetype(line.textStart()), qsizetype(line.textLength()));
    }
    layout.endLayout();
}

// Calls take(start, length) for the paragraph's lines, piece by piece. False when it has to
// give up (a line before a restart point does not end there), after the lines taken so far.
//
// A piece starts at the item holding a line start where the break rules forget what went
// before, and gives the lines from there to a later such line start, the restart of the next
// piece. Until that restart, the piece must hold all that the whole paragraph's layout looks at
// for these lines: their own text, the next word to see that it does not fit (or enough of it to
// be wider than a line), and break marks that no later text changes, which holds up to the last
// place in the piece where the rules forget what went before. Two whole lines after the restart
// that end before that place are enough. The piece ends where an item starts, so that its last
// item is shaped as in the whole paragraph.
template <class TakeLine>
bool WrapInPieces(QStringView paragraph, const QFont& font, int usable, TakeLine&& take) {
    const std::vector<qsizetype> items = ItemStarts(paragraph);
    auto itemHolding = [&](qsizetype at) {
        return *(std::upper_bound(items.begin(), items.end(), at) - 1);
    };
    auto itemFrom = [&](qsizetype at) {
        const auto it = std::lower_bound(items.begin(), items.end(), at);
        return it == items.end() ? paragraph.size() : *it;
    };
    // A piece may start at the item holding `at` when its lines can be made to start at `at` and
    // the item's characters take the script they have in the whole paragraph.
    auto canRestartAt = [&](qsizetype at) {
        if (!ForgetsWhatWentBefore(paragraph, at)) return false;
        const qsizetype from = itemHolding(at);
        bool somethingButSpace = from == at;
        const QChar::Script script = QChar::script(paragraph[at].unicode());
        for (qsizetype i = from; i <= at; ++i) {
            somethingButSpace = somethingButSpace || (i < at && !paragraph[i].isSpace());
            const char32_t c = CodePointAt(paragraph, i);
            if (QChar::script(c) > QChar::Script_Common) {
                if (QChar::script(c) != script) return false;
                break;
            }
        }
        return somethingButSpace;
    };

    std::vector<TLineSpan> lines;
    qsizetype start = 0;
    qsizetype reach = kFirstPieceLength;
    for (;;) {
        const qsizetype to = itemFrom(std::min(paragraph.size(), start + reach));
        lines.clear();
        if (!LayOutPiece(paragraph, itemHolding(start), start, to, font, usable, lines))
            return false;
        if (to == paragraph.size()) {
            for (const TLineSpan& line : lines) take(line.start, line.length);
            return true;
        }
        qsizetype settled = to - 1;
        while (settled > start && !ForgetsWhatWentBefore(paragraph, settled)) --settled;
        qsizetype restart = -1;
        size_t restartLine = 0;
        for (size_t j = lines.size() >= 2 ? lines.size() - 2 : 0; j-- > 1;) {
            if (lines[j + 1].End() > settled || !canRestartAt(lines[j].start)) continue;
            restart = lines[j].start;
            restartLine = j;
            break;
        }
        if (restart < 0) {
            reach *= 2;
            continue;
        }
        for (size_t j = 0; j < restartLine; ++j) take(lines[j].start, lines[j].length);
        start = restart;
        reach = kFirstPieceLength;
    }
}

// Calls take(line) for each display line of `text`, as WrapClue describes them.
template <class TakeLine>
void ForEachClueLine(const QString& text, int lineWidth, const QFont& font, TakeLine&& take) {
    if (text.isEmpty()) return;
    const int usable = std::max(0, lineWidth);
    const QStringView all(text);
    // An empty line waits until the next one: the text's last line is dropped when it is empty
    // and the text has a line break (a paragraph ending in U+2028 ends in an empty line too).
    qsizetype heldEmpty = 0;
    auto put = [&](QStringView line) {
        if (line.isEmpty()) {
            ++heldEmpty;
            return;
        }
        for (; heldEmpty > 0; --heldEmpty) take(QStringView());
        take(line);
    };
    bool severalParagraphs = false;
    for (qsizetype paragraphStart = 0;;) {
        qsizetype end = paragraphStart;
        while (end < all.size() && all[end] != u'\r' && all[end] != u'\n') ++end;
        const QStringView paragraph = all.sliced(paragraphStart, end - paragraphStart);
        if (paragraph.isEmpty()) {
            put(QStringView());
        } else {
            qsizetype taken = 0;
            auto line = [&](qsizetype start, qsizetype length) {
                ++taken;
                put(paragraph.sliced(start, std::min<qsizetype>(length, kMaxLineLength)));
            };
            const bool whole = paragraph.size() <= kWholeParagraphLength || NeedsBidi(paragraph);
            if (whole || !WrapInPieces(paragraph, font, usable, line)) {
                qsizetype skip = taken;
                WrapWhole(paragraph.size() == all.size() ? text : paragraph.toString(), font,
                          usable, [&](qsizetype start, qsizetype length) {
                              if (skip > 0)
                                  --skip;
                              else
                                  line(start, length);
                          });
            }
        }
        if (end == all.size()) break;
        severalParagraphs = true;
        const bool crlf = all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n';
        paragraphStart = end + (crlf ? 2 : 1);
    }
    if (severalParagraphs && heldEmpty > 0) --heldEmpty;
    for (; heldEmpty > 0; --heldEmpty) take(QStringView());
}

// The window surface from the separator row down, addressed in window coordinates.
class TPanelCanvas {
  public:
    // Only `clip` (window coordinates) is painted; the rest of the image keeps its pixels.
    TPanelCanvas(QImage& image, int originY, const QRect& clip) : g_(&image) {
        g_.translate(0, -originY);
        g_.setClipRect(clip);
    }

    void Fill(int l, int t, int r, int b, const QColor& colour) {
        if (r > l && b > t) g_.fillRect(l, t, r - l, b - t, colour);
    }

    // Lines run along one axis and leave out their end point; a line `width` thick grows
    // down or right of it.
    void Line(int x0, int y0, int x1, int y1, const QColor& pen, int width = 1) {
        if (y0 == y1 && x0 != x1) {
            const int step = x1 > x0 ? 1 : -1;
            const int from = x1 > x0 ? x0 : x1 + 1;
            g_.fillRect(from, y0, (x1 - x0) * step, width, pen);
        } else if (x0 == x1 && y0 != y1) {
            const int step = y1 > y0 ? 1 : -1;
            const int from = y1 > y0 ? y0 : y1 + 1;
            g_.fillRect(x0, from, width, (y1 - y0) * step, pen);
        }
    }

    // The background stops short of `right`: a line's trailing spaces, which the breaking lets
    // run past the room, must not paint over the frame.
    void Text(int x, int y, const QString& text, const QFont& font, const QColor& colour,
              const QColor& background, int right) {
        const QFontMetrics fm(font);
        g_.fillRect(x, y, std::min(fm.horizontalAdvance(text), right - x), fm.height(), background);
        g_.setFont(font);
        g_.setPen(colour);
        g_.drawText(x, y + fm.ascent(), text);
    }

    void Clear(const QRect& area) { g_.fillRect(area, Qt::white); }

    void Icon(int x, int y, const QImage& icon) {
        if (!icon.isNull()) g_.drawImage(x, y, icon);
    }

  private:
    QPainter g_;
};

// Where one pass puts its icons and lines of text, in window coordinates.
struct TPanelLayout {
    TPanelMetrics m;
    int top = 0;  // the first row below the separator line
    int windowHeight = 0;
    bool titleOnly = false;
    qsizetype acrossLines = 0;
    qsizetype downLines = 0;
    TCluePanel::TShown shown;
    QFont font;
    QColor background;
    struct TItem {
        QPoint at;
        const QImage* icon = nullptr;  // an icon, or else a line of text
        QString text;
        QColor colour;
    };
    std::vector<TItem> items;  // in painting order
};

void AddClue(TPanelLayout& layout, const QImage& icon, const QStringList& lines, int y,
             int lineHeight, const QColor& colour) {
    if (lines.isEmpty()) return;
    layout.items.push_back({QPoint(0, y), &icon, {}, {}});
    for (qsizetype i = 0; i < lines.size(); ++i)
        layout.items.push_back(
            {QPoint(layout.m.clueLeft, y + int(i) * lineHeight), nullptr, lines[i], colour});
}

// The clue of `p.words[word]`, after its number where the puzzle numbers its clues ("12 Sphere,
// such as the Earth"). Empty for no word or no clue, so that the panel shows the title.
QString ShownClue(const TPuzzle& p, int word) {
    if (word < 0 || word >= p.clues.size()) return {};
    const QString& clue = p.clues[word];
    const size_t at = static_cast<size_t>(word);
    if (clue.isEmpty() || at >= p.clueNumbers.size() || p.clueNumbers[at] <= 0) return clue;
    return QString::number(p.clueNumbers[at]) + u' ' + clue;
}

// How many lines of each clue a panel with room for `roomLines` shows: every line when they
// fit; otherwise each clue keeps its first line, and the room left is shared evenly, the share
// that one clue does not need going to the other.
std::pair<qsizetype, qsizetype> Allot(qsizetype across, qsizetype down, qint64 roomLines) {
    if (across + qint64(down) <= roomLines) return {across, down};
    const qsizetype firstAcross = std::min<qsizetype>(across, 1);
    const qsizetype firstDown = std::min<qsizetype>(down, 1);
    const qint64 left = std::max<qint64>(0, roomLines - firstAcross - firstDown);
    const qint64 moreAcross = across - firstAcross, moreDown = down - firstDown;
    const bool acrossNeedsLess = moreAcross <= moreDown;
    const qint64 less = std::min(acrossNeedsLess ? moreAcross : moreDown, (left + 1) / 2);
    const qint64 more = std::min(acrossNeedsLess ? moreDown : moreAcross, left - less);
    return {firstAcross + qsizetype(acrossNeedsLess ? less : more),
            firstDown + qsizetype(acrossNeedsLess ? more : less)};
}

// The last line shown of a clue cut short: as much of it as leaves room for "…" after it, cut
// between characters as the player sees them.
QString EndWithEllipsis(QString line, int room, const QFontMetrics& fm) {
    const QString ellipsis(QChar(0x2026));
    const auto trimmed = [&](qsizetype length) {
        QStringView kept = QStringView(line).left(length);
        while (!kept.isEmpty() && kept.back().isSpace()) kept.chop(1);
        return kept.toString() + ellipsis;
    };
    std::vector<qsizetype> cuts{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        cuts.push_back(at);
    const auto fits = [&](size_t cut) { return InkRight(fm, trimmed(cuts[cut])) <= room; };
    if (fits(cuts.size() - 1)) return trimmed(cuts.back());
    // The ink grows with the text kept, so the longest cut that fits is found by halving; with
    // no room even for the ellipsis alone, that is what is left.
    size_t fitting = 0, tooLong = cuts.size() - 1;
    while (tooLong - fitting > 1) {
        const size_t mid = fitting + (tooLong - fitting) / 2;
        (fits(mid) ? fitting : tooLong) = mid;
    }
    return trimmed(cuts[fitting]);
}

// The clue of the word across and of the word down through the cursor, the one being typed in
// black and the other in grey, in a panel at most `mostHeight` rows high with its separator
// line; the title alone when neither has a clue.
TPanelLayout LayOut(const TPuzzle& p, int windowWidth, double zoom, const QImage& iconAcross,
                    const QImage& iconDown, TClueLines across, TClueLines down, int mostHeight) {
    TPanelLayout layout;
    const TPanelMetrics& m = layout.m = TPanelMetrics::At(zoom);
    layout.top = GridBitmapSize(p).height() + m.line;
    layout.titleOnly = across.count == 0 && down.count == 0;
    const int y = layout.top + m.contentTop;
    if (layout.titleOnly) {
        layout.windowHeight = layout.top + m.titleStrip;
        layout.font = TCluePanel::ClueFont(true, zoom);
        layout.background = TCluePanel::kMoneyGreen;
        layout.items.push_back({QPoint(m.titleLeft, y), nullptr, p.title, TCluePanel::kGrey});
        return layout;
    }
    layout.font = TCluePanel::ClueFont(false, zoom);
    layout.background = TCluePanel::kCream;
    const QFontMetrics fm(layout.font);
    const int h = fm.height();
    const auto [acrossLines, downLines] =
        Allot(across.count, down.count, (qint64(mostHeight) - m.FrameRows()) / h);
    // A clue cut short says so at the end of its last line shown.
    const auto cut = [&](TClueLines& lines, qsizetype shown) {
        if (shown >= lines.count) return;
        if (lines.kept.size() > shown) lines.kept.resize(shown);
        if (lines.kept.size() == shown && shown > 0)
            lines.kept.last() = EndWithEllipsis(lines.kept.last(), m.LineWidth(windowWidth), fm);
    };
    cut(across, acrossLines);
    cut(down, downLines);
    layout.shown = {across.kept, down.kept};
    layout.acrossLines = acrossLines;
    layout.downLines = downLines;
    const QColor& typed = TCluePanel::kBlack;
    const QColor& other = TCluePanel::kGrey;
    AddClue(layout, iconAcross, across.kept, y, h, p.TypingAcross() ? typed : other);
    // No window grows past Qt's largest widget size, whatever the clue's length.
    const qint64 downY = y + acrossLines * qint64(h) + m.gap;
    if (downY < layout.top + TCluePanel::kMaxImageHeight)
        AddClue(layout, iconDown, down.kept, int(downY), h, p.TypingAcross() ? other : typed);
    const qint64 height =
        layout.top + m.contentTop + (acrossLines + downLines) * qint64(h) + m.gap + m.below;
    layout.windowHeight = int(std::min<qint64>(height, TCluePanel::kMaxWindowHeight));
    return layout;
}

// Where the layout puts text and icons: each text's background box and every pixel its glyphs
// may cover, with a pixel to spare.
QRect Ink(const TPanelLayout& layout) {
    const QFontMetrics fm(layout.font);
    QRect ink;
    for (const TPanelLayout::TItem& item : layout.items) {
        if (item.icon) {
            ink |= QRect(item.at, item.icon->size());
            continue;
        }
        ink |= QRect(item.at.x(), item.at.y(), fm.horizontalAdvance(item.text), fm.height());
        const int spare = layout.m.line;
        ink |= fm.boundingRect(item.text)
                   .translated(item.at.x(), item.at.y() + fm.ascent())
                   .adjusted(-spare, -spare, spare, spare);
    }
    return ink;
}

// The background, the separator line under the grid in `pen`, the frame around the clues (also
// in `pen`), and then the layout's icons and texts.
void Paint(TPanelCanvas& canvas, const TPanelLayout& layout, int windowWidth, const QColor& pen) {
    const int top = layout.top;
    const int w = layout.m.line;
    const int bottom = layout.windowHeight - w;
    canvas.Fill(0, top, windowWidth, layout.windowHeight, layout.background);
    canvas.Line(windowWidth, top - w, 0, top - w, pen, w);
    if (!layout.titleOnly) {
        const int frameTop = top + layout.m.contentTop;
        canvas.Line(0, frameTop, 0, bottom, pen, w);
        canvas.Line(0, bottom, windowWidth - w, bottom, pen, w);
        canvas.Line(windowWidth - w, bottom, windowWidth - w, frameTop, pen, w);
    }
    for (const TPanelLayout::TItem& item : layout.items) {
        if (item.icon)
            canvas.Icon(item.at.x(), item.at.y(), *item.icon);
        else
            canvas.Text(item.at.x(), item.at.y(), item.text, layout.font, item.colour,
                        layout.background, layout.titleOnly ? windowWidth : windowWidth - w);
    }
}

}  // namespace

TClueLines WrapClue(const QString& text, int lineWidth, qsizetype keep) {
    return WrapClue(text, lineWidth, keep, TCluePanel::ClueFont());
}

TClueLines WrapClue(const QString& text, int lineWidth, qsizetype keep, const QFont& font) {
    TClueLines result;
    ForEachClueLine(text, lineWidth, font, [&](QStringView line) {
        if (result.count++ < keep) result.kept << line.toString();
    });
    return result;
}

QStringList WrapClue(const QString& text, int lineWidth) {
    return WrapClue(text, lineWidth, std::numeric_limits<qsizetype>::max()).kept;
}

TCluePanel::TCluePanel(QImage iconRight, QImage iconDown)
    : iconRight_(std::move(iconRight)),
      iconDown_(std::move(iconDown)),
      shownRight_(iconRight_),
      shownDown_(iconDown_) {}

void TCluePanel::SetZoom(int percent) {
    const double zoom = percent / 100.0;
    if (zoom == zoom_) return;
    zoom_ = zoom;
    // The chevrons are pictures, not drawings: smoothed when they grow by part of a pixel.
    const int icon = TPanelMetrics::At(zoom).icon;
    const auto grown = [&](const QImage& image) {
        if (image.isNull() || percent == 100) return image;
        const bool whole = percent % 100 == 0;
        return image.scaled(icon, icon, Qt::IgnoreAspectRatio,
                            whole ? Qt::FastTransformation : Qt::SmoothTransformation);
    };
    shownRight_ = grown(iconRight_);
    shownDown_ = grown(iconDown_);
}

QFont TCluePanel::ClueFont(bool bold, double zoom) {
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(std::max(1, int(std::lround(kClueFontPixels * zoom))));
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

int TCluePanel::LineHeight() {
    return QFontMetrics(ClueFont()).height();
}

int TCluePanel::ClueLineWidth(int windowWidth) {
    return TPanelMetrics().LineWidth(windowWidth);
}

int TCluePanel::ZoomedLineHeight() const {
    return QFontMetrics(ClueFont(false, zoom_)).height();
}

const TClueLines& TCluePanel::Wrapped(int slot, const QString& text, int lineWidth) {
    TWrapped& wrapped = wrapped_[slot];
    if (wrapped.lineWidth != lineWidth || wrapped.zoom != zoom_ || wrapped.text != text) {
        // Lines past the image's last row are counted for the window's height but not drawn.
        const qsizetype shown = kMaxImageHeight / ZoomedLineHeight() + 2;
        wrapped = {text, lineWidth, zoom_,
                   WrapClue(text, lineWidth, shown, ClueFont(false, zoom_))};
    }
    return wrapped.lines;
}

TCluePanel::THeights TCluePanel::Measure(const TPuzzle& p, int windowWidth) {
    const TPanelMetrics m = TPanelMetrics::At(zoom_);
    // The lines are drawn right of the icons, so that is the room they are broken to.
    const int clueWidth = m.LineWidth(windowWidth);
    const qsizetype across = Wrapped(0, ShownClue(p, p.AcrossWordAtCursor()), clueWidth).count;
    const qsizetype down = Wrapped(1, ShownClue(p, p.DownWordAtCursor()), clueWidth).count;
    if (across == 0 && down == 0) return {m.titleStrip + m.line, m.titleStrip + m.line};
    const int lineHeight = ZoomedLineHeight();
    const auto height = [&](qint64 lines) {
        return int(std::min<qint64>(lines * lineHeight + m.FrameRows(), kMaxWindowHeight));
    };
    return {height(across + qint64(down)),
            height(std::min<qsizetype>(across, 1) + std::min<qsizetype>(down, 1))};
}

int TCluePanel::Update(const TPuzzle& p, int windowWidth, int mostHeight) {
    const int clueWidth = TPanelMetrics::At(zoom_).LineWidth(windowWidth);
    const TClueLines across = Wrapped(0, ShownClue(p, p.AcrossWordAtCursor()), clueWidth);
    const TClueLines down = Wrapped(1, ShownClue(p, p.DownWordAtCursor()), clueWidth);
    const TPanelLayout layout =
        LayOut(p, windowWidth, zoom_, shownRight_, shownDown_, across, down, mostHeight);
    if (windowWidth <= 0) {
        image_ = QImage();
        shown_ = layout.shown;
        backdrop_ = TBackdrop();
        changed_ = QRect();
        if (!layout.titleOnly) pen_ = kGrey;
        return layout.windowHeight;
    }
    shown_ = layout.shown;
    const int originY = layout.top - layout.m.line;
    const TBackdrop backdrop{
        .width = windowWidth,
        .windowHeight = layout.windowHeight,
        .originY = originY,
        .imageHeight = std::min(layout.windowHeight - originY, kMaxImageHeight),
        .titleOnly = layout.titleOnly,
        .acrossLines = layout.acrossLines,
        .downLines = layout.downLines,
        .separator = (layout.titleOnly ? pen_ : kGrey).rgb(),
        .zoom = zoom_,
    };
    const QRect ink = Ink(layout);

    // With the same backdrop the two passes differ only where either one's texts lie, so the pass
    // is painted there alone: a 255-column panel is 5102 pixels wide, its texts a few hundred.
    const QRect whole(0, originY, windowWidth, backdrop.imageHeight);
    const bool partial = !image_.isNull() && backdrop == backdrop_;
    if (!partial && image_.size() != whole.size())
        image_ = QImage(whole.size(), QImage::Format_RGB32);
    changed_ = partial ? (ink | ink_) & whole : whole;
    backdrop_ = backdrop;
    ink_ = ink;
    TPanelCanvas canvas(image_, originY, changed_);
    canvas.Clear(changed_);
    if (!layout.titleOnly) pen_ = kGrey;
    Paint(canvas, layout, windowWidth, pen_);
    return layout.windowHeight;
}

}  // namespace plenwick
