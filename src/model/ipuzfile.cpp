#include "model/ipuzfile.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPoint>
#include <QStringDecoder>
#include <cmath>

#include "model/formatrules.h"

namespace plenwick {

namespace {

QByteArray WithoutMarkAndSpace(const QByteArray& bytes) {
    return (bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes).trimmed();
}

bool IsJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether a comma is followed by a closing bracket anywhere, strings included: most files have
// none and are passed on as they are.
bool HasCommaBeforeBracket(const QByteArray& json) {
    for (qsizetype i = json.indexOf(','); i >= 0; i = json.indexOf(',', i + 1)) {
        qsizetype next = i + 1;
        while (next < json.size() && IsJsonSpace(json[next])) ++next;
        if (next < json.size() && (json[next] == ']' || json[next] == '}')) return true;
    }
    return false;
}

// Some writers leave a comma before a closing bracket, which strict JSON refuses.
QByteArray WithoutTrailingCommas(const QByteArray& json) {
    if (!HasCommaBeforeBracket(json)) return json;
    QByteArray out;
    out.reserve(json.size());
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\' && i + 1 < json.size()) {
                out += c;
                out += json[++i];
                continue;
            }
            if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',') {
            qsizetype next = i + 1;
            while (next < json.size() && IsJsonSpace(json[next])) ++next;
            if (next < json.size() && (json[next] == ']' || json[next] == '}')) continue;
        }
        out += c;
    }
    return out;
}

// A label or a number given as a JSON number or a text of digits; -1 for anything else.
int NumberOf(const QJsonValue& v) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d >= 0 && d <= 65535 && d == std::floor(d) ? int(d) : -1;
    }
    if (v.isString()) {
        const QString text = v.toString().trimmed();
        qsizetype digits = 0;
        while (digits < text.size() && digits < 6 && text[digits] >= u'0' && text[digits] <= u'9')
            ++digits;
        if (digits == 0) return -1;
        const int n = text.left(digits).toInt();
        return n <= 65535 ? n : -1;
    }
    return -1;
}

// A scalar as text, for comparing with the block and empty markers.
QString ScalarText(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble());
    return {};
}

struct Cell {
    bool block = false;
    int number = 0;
    bool circled = false;
    QString bars;
    QString given;
};

struct Clue {
    bool across = false;
    int number = -1;
    QString text;
    QList<QPoint> cells;  // as written: (column, row), basis unknown
};

class Reader {
  public:
    Reader(const QJsonObject& root, const QString& name) : root_(root), name_(name) {}

    void Read(TPuzzle& out) {
        CheckKind();
        ReadSize(out);
        block_ = root_.contains(u"block") ? ScalarText(root_[u"block"]) : QStringLiteral("#");
        empty_ = root_.contains(u"empty") ? ScalarText(root_[u"empty"]) : QStringLiteral("0");

        out.format = TPuzzleFormat::Ipuz;
        out.title = Plain(u"title");
        out.author = Plain(u"author");
        out.copyright = Plain(u"copyright");
        QStringList notes;
        for (const char16_t* key : {u"intro", u"notes"})
            if (const QString text = Plain(key); !text.isEmpty()) notes.append(text);
        out.notes = notes.join(QStringLiteral("\n\n"));

        ReadGrid(out);
        ReadSolution(out);
        ReadFill(out);
        ReadClues(out);
        WarnAboutUntypeableAnswers(out);
    }

  private:
    [[noreturn]] void Fail(const QString& reason) const { throw PuzzleRefusal(name_, reason); }

    QString Plain(QStringView key) const { return PlainClueText(root_[key].toString()); }

    void CheckKind() const {
        const QJsonValue kinds = root_[u"kind"];
        if (!kinds.isArray()) Fail(QStringLiteral("it names no kind of puzzle (\"kind\")"));
        bool crossword = false;
        QString other;
        for (const QJsonValue& k : kinds.toArray()) {
            const QString kind = k.toString().toLower();
            const QString shortName = kind.section(u'/', -1).section(u'#', 0, 0);
            if (kind.contains(u"diagramless"))
                Fail(
                    QStringLiteral("it is a diagramless puzzle, whose grid cannot be shown "
                                   "without giving its blocks away"));
            if (kind.contains(u"acrostic") || kind.contains(u"/coded"))
                Fail(QStringLiteral("it is %1 puzzle, not a crossword").arg(Article(shortName)));
            if (kind.startsWith(u"http://ipuz.org/crossword") ||
                kind.startsWith(u"https://ipuz.org/crossword"))
                crossword = true;
            else if (other.isEmpty() && kind.contains(u"ipuz.org/"))
                other = shortName;
        }
        if (!crossword)
            Fail(other.isEmpty()
                     ? QStringLiteral("it is not a crossword")
                     : QStringLiteral("it is %1 puzzle, not a crossword").arg(Article(other)));
    }

    static QString Article(const QString& word) {
        const bool vowel = !word.isEmpty() && QStringLiteral("aeiou").contains(word[0]);
        return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + word;
    }

    void ReadSize(TPuzzle& out) {
        const QJsonObject dimensions = root_[u"dimensions"].toObject();
        const int width = NumberOf(dimensions[u"width"]);
        const int height = NumberOf(dimensions[u"height"]);
        if (width < 1 || height < 1 || width > 255 || height > 255)
            Fail(QStringLiteral("its dimensions are not a width and a height from 1 to 255"));
        out.rows = uint8_t(height);
        out.columns = uint8_t(width);
    }

    // Rows of cells as the grid's size asks, or a refusal naming `what`.
    QJsonArray Rows(const QJsonValue& grid, const TPuzzle& out, const char* what) const {
        const QJsonArray rows = grid.toArray();
        bool fits = grid.isArray() && rows.size() == out.rows;
        for (qsizetype r = 0; fits && r < rows.size(); ++r)
            fits = rows[r].isArray() && rows[r].toArray().size() == out.columns;
        if (!fits)
            Fail(QStringLiteral("its %1 is not %2 rows of %3 cells")
                     .arg(QLatin1String(what))
                     .arg(out.rows)
                     .arg(out.columns));
        return rows;
    }

    QJsonObject Style(const QJsonValue& style) const {
        if (style.isObject()) return style.toObject();
        if (style.isString()) return root_[u"styles"].toObject()[style.toString()].toObject();
        return {};
    }

    Cell ReadCell(const QJsonValue& v) const {
        Cell cell;
        QJsonValue label = v;
        if (v.isNull()) {
            cell.block = true;  // no cell at all
            return cell;
        }
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            label = o.contains(u"cell") ? o[u"cell"] : QJsonValue(empty_);
            const QJsonObject style = Style(o[u"style"]);
            cell.circled =
                style[u"shapebg"].toString().compare(u"circle", Qt::CaseInsensitive) == 0;
            cell.bars = style[u"barred"].toString().toUpper();
            cell.given = ScalarText(o[u"value"]);
        }
        if (label.isNull()) {
            cell.block = true;
            return cell;
        }
        const QString text = ScalarText(label);
        if (text == block_) {
            cell.block = true;
        } else if (text != empty_) {
            cell.number = std::max(NumberOf(label), 0);
        }
        return cell;
    }

    void ReadGrid(TPuzzle& out) {
        const QJsonArray rows = Rows(root_[u"puzzle"], out, "puzzle grid");
        const size_t cells = size_t(out.rows) * out.columns;
        out.solution.Resize(out.rows, out.columns, kSpace);
        givens_.resize(cells);
        std::vector<uint8_t> circled(cells, 0), seen(cells, 0);
        std::vector<uint16_t> numbers(cells, 0);
        bool anyCircle = false, anyNumber = false;
        for (int r = 0; r < out.rows; ++r) {
            const QJsonArray row = rows[r].toArray();
            for (int c = 0; c < out.columns; ++c) {
                const Cell cell = ReadCell(row[c]);
                const size_t i = size_t(r) * out.columns + c;
                if (cell.block) continue;
                out.solution[r][c] = u'?';  // a letter cell until the answer is known
                numbers[i] = uint16_t(cell.number);
                anyNumber = anyNumber || cell.number > 0;
                circled[i] = cell.circled;
                anyCircle = anyCircle || cell.circled;
                givens_[i] = AnswerLetter(cell.given);
                if (cell.given == block_ || cell.given == empty_) givens_[i] = 0;
                if (cell.bars.contains(u'T')) AddBarAbove(out, c, r, seen);
                if (cell.bars.contains(u'B')) AddBarAbove(out, c, r + 1, seen);
                if (cell.bars.contains(u'L')) AddBarLeftOf(out, c, r, seen);
                if (cell.bars.contains(u'R')) AddBarLeftOf(out, c + 1, r, seen);
            }
        }
        bool anyLetter = false;
        for (char16_t c : out.solution.Cells()) anyLetter = anyLetter || c != kSpace;
        if (!anyLetter) Fail(QStringLiteral("its grid has no letter cell"));
        out.Reindex();
        if (anyCircle) out.circledCells = std::move(circled);
        // Numbers come from the file; a file that gives none is numbered by the usual rule.
        if (anyNumber)
            out.cellNumbers = std::move(numbers);
        else
            derived_ = NumberGrid(out, &out.cellNumbers);
    }

    // An answer as text: a string, or an object's "value"; empty for a block or nothing.
    QString AnswerText(const QJsonValue& v) const {
        const QJsonValue value = v.isObject() ? v.toObject()[u"value"] : v;
        if (value.isNull() || value.isUndefined()) return {};
        const QString text = ScalarText(value);
        return text == block_ ? QString() : text;
    }

    void ReadSolution(TPuzzle& out) const {
        const QJsonValue grid = root_[u"solution"];
        if (grid.isNull() || grid.isUndefined()) {
            out.answersLocked = true;
            out.openingWarnings.append(
                QStringLiteral("The file holds no answers, so no letter can be checked or "
                               "revealed and the puzzle is never reported solved."));
            return;
        }
        const QJsonArray rows = Rows(grid, out, "solution");
        for (int r = 0; r < out.rows; ++r) {
            const QJsonArray row = rows[r].toArray();
            for (int c = 0; c < out.columns; ++c) {
                if (!out.IsLetterCell(c, r)) continue;
                const char16_t letter = AnswerLetter(AnswerText(row[c]));
                if (letter == 0)
                    Fail(QStringLiteral("its solution gives no answer for the cell at row %1, "
                                        "column %2")
                             .arg(r + 1)
                             .arg(c + 1));
                out.solution[r][c] = letter;
            }
        }
    }

    // The player's saved letters, and the letters the puzzle gives.
    void ReadFill(TPuzzle& out) const {
        TCellGrid fill;
        fill.Resize(out.rows, out.columns, kSpace);
        bool any = false;
        const QJsonValue grid = root_[u"saved"];
        const bool saved = !grid.isNull() && !grid.isUndefined();
        const QJsonArray rows = saved ? Rows(grid, out, "saved grid") : QJsonArray();
        for (int r = 0; r < out.rows; ++r) {
            const QJsonArray row = saved ? rows[r].toArray() : QJsonArray();
            for (int c = 0; c < out.columns; ++c) {
                if (!out.IsLetterCell(c, r)) continue;
                char16_t letter = givens_[size_t(r) * out.columns + c];
                if (letter == 0 && saved) {
                    const QString text = AnswerText(row[c]);
                    if (text != empty_) letter = AnswerLetter(text);
                }
                if (letter == 0) continue;
                fill[r][c] = letter;
                any = true;
            }
        }
        if (any) out.storedFill = std::move(fill);
    }

    Clue ReadClue(const QJsonValue& v, bool across) const {
        Clue clue;
        clue.across = across;
        if (v.isString()) {
            clue.text = v.toString();
        } else if (v.isArray()) {
            const QJsonArray pair = v.toArray();
            clue.number = NumberOf(pair.at(0));
            clue.text = ScalarText(pair.at(1));
        } else if (v.isObject()) {
            const QJsonObject o = v.toObject();
            QJsonValue number = o[u"number"];
            if (number.isUndefined()) number = o[u"numbers"].toArray().at(0);
            if (number.isUndefined()) number = o[u"label"];
            clue.number = NumberOf(number);
            clue.text = ScalarText(o[u"clue"]);
            const QString enumeration = ScalarText(o[u"enumeration"]);
            if (root_[u"showenumerations"].toBool() && !enumeration.isEmpty())
                clue.text += QStringLiteral(" (%1)").arg(enumeration);
            for (const QJsonValue& cell : o[u"cells"].toArray()) {
                const QJsonArray xy = cell.toArray();
                const int x = NumberOf(xy.at(0)), y = NumberOf(xy.at(1));
                if (xy.size() != 2 || x < 0 || y < 0)
                    Fail(QStringLiteral("a clue lists a cell that is not a pair of numbers"));
                clue.cells.append(QPoint(x, y));
            }
        } else {
            Fail(QStringLiteral("a clue is neither text, a pair nor an object"));
        }
        clue.text = PlainClueText(clue.text);
        return clue;
    }

    // Most writers count the clues' cells from 1, some from 0: the basis that puts every cell on
    // a letter cell wins, and where both do, the one that puts more clues on their numbers.
    int CellBasis(const TPuzzle& out, const QList<Clue>& clues) const {
        bool fits[2] = {true, true};
        int onNumber[2] = {0, 0};
        bool anyCells = false;
        for (const Clue& clue : clues) {
            for (int basis = 0; basis < 2; ++basis) {
                for (const QPoint& xy : clue.cells) {
                    const int c = xy.x() - basis, r = xy.y() - basis;
                    fits[basis] = fits[basis] && out.IsInside(c, r) && out.IsLetterCell(c, r);
                }
                if (fits[basis] && !clue.cells.isEmpty()) {
                    const QPoint first = clue.cells.first();
                    const int c = first.x() - basis, r = first.y() - basis;
                    onNumber[basis] += out.cellNumbers[size_t(r) * out.columns + c] == clue.number;
                }
            }
            anyCells = anyCells || !clue.cells.isEmpty();
        }
        if (!anyCells) return 1;
        if (!fits[0] && !fits[1])
            Fail(
                QStringLiteral("the cells its clues list lie outside the grid or on blocks, "
                               "counted from 0 or from 1"));
        if (fits[0] && fits[1]) return onNumber[0] > onNumber[1] ? 0 : 1;
        return fits[1] ? 1 : 0;
    }

    void ReadClues(TPuzzle& out) const {
        const QJsonValue all = root_[u"clues"];
        if (!all.isObject()) Fail(QStringLiteral("it has no clues"));
        QList<Clue> clues;
        int otherClues = 0;
        QString otherName;
        // Across lists first, then Down, whatever order the file has them in.
        for (const bool across : {true, false}) {
            const QJsonObject lists = all.toObject();
            for (auto it = lists.begin(); it != lists.end(); ++it) {
                const QString direction = it.key().section(u':', 0, 0).trimmed();
                const bool isAcross = direction.compare(u"Across", Qt::CaseInsensitive) == 0;
                const bool isDown = direction.compare(u"Down", Qt::CaseInsensitive) == 0;
                if (!isAcross && !isDown) {
                    if (across) {
                        otherClues += int(it.value().toArray().size());
                        if (otherName.isEmpty()) otherName = direction;
                    }
                    continue;
                }
                if (isAcross != across) continue;
                if (!it.value().isArray())
                    Fail(QStringLiteral("its %1 clues are not a list").arg(direction));
                for (const QJsonValue& v : it.value().toArray()) clues.append(ReadClue(v, across));
            }
        }
        if (clues.isEmpty()) Fail(QStringLiteral("it has no Across or Down clues"));
        if (otherClues > 0)
            out.openingWarnings.append(
                QStringLiteral("%1 %2 of other directions than Across and Down (such as %3) %4 "
                               "not shown.")
                    .arg(otherClues)
                    .arg(otherClues == 1 ? QStringLiteral("clue") : QStringLiteral("clues"))
                    .arg(otherName)
                    .arg(otherClues == 1 ? QStringLiteral("is") : QStringLiteral("are")));

        const int basis = CellBasis(out, clues);
        QHash<int, QPoint> numbered;
        for (int r = out.rows - 1; r >= 0; --r)
            for (int c = out.columns - 1; c >= 0; --c)
                if (const int n = out.cellNumbers[size_t(r) * out.columns + c])
                    numbered[n] = {c, r};
        int unnumbered[2] = {0, 0};
        for (const Clue& clue : clues) {
            QPoint start;
            int length = 0;
            if (!clue.cells.isEmpty()) {
                start = clue.cells.first() - QPoint(basis, basis);
                length = StraightRun(clue);
                if (length == 0) length = RunLength(out, clue.across, start.x(), start.y());
            } else if (clue.number > 0) {
                const auto found = numbered.constFind(clue.number);
                if (found == numbered.constEnd())
                    Fail(QStringLiteral("no cell carries the number of clue %1 %2")
                             .arg(clue.number)
                             .arg(clue.across ? u"Across" : u"Down"));
                start = *found;
                length = RunLength(out, clue.across, start.x(), start.y());
            } else {
                // A clue of text alone is the next word of its direction in number order.
                int& k = unnumbered[clue.across ? 0 : 1];
                const TNumberedWord* word = NextDerived(out, clue.across, k);
                if (!word)
                    Fail(QStringLiteral("it has more %1 clues than the grid has words")
                             .arg(clue.across ? u"Across" : u"Down"));
                start = {word->column, word->row};
                length = word->length;
            }
            if (length < 1 || length > 255)
                Fail(QStringLiteral("a clue's word does not lie on letter cells"));
            out.words.push_back(
                {clue.across, uint8_t(start.y()), uint8_t(start.x()), uint8_t(length)});
            out.clues.append(clue.text);
            const int shown = clue.number > 0
                                  ? clue.number
                                  : out.cellNumbers[size_t(start.y()) * out.columns + start.x()];
            out.clueNumbers.push_back(shown);
        }
    }

    // The number of the clue's cells when they follow one another in its direction, else 0.
    static int StraightRun(const Clue& clue) {
        const QPoint step = clue.across ? QPoint(1, 0) : QPoint(0, 1);
        for (qsizetype k = 1; k < clue.cells.size(); ++k)
            if (clue.cells[k] != clue.cells[k - 1] + step) return 0;
        return int(clue.cells.size());
    }

    const TNumberedWord* NextDerived(const TPuzzle& out, bool across, int& k) const {
        if (derived_.empty()) {
            std::vector<uint16_t> numbers;
            derived_ = NumberGrid(out, &numbers);
        }
        int seen = 0;
        for (const TNumberedWord& w : derived_) {
            if (w.across != across) continue;
            if (seen++ == k) {
                ++k;
                return &w;
            }
        }
        return nullptr;
    }

    const QJsonObject& root_;
    const QString& name_;
    QString block_;
    QString empty_;
    std::vector<char16_t> givens_;
    mutable std::vector<TNumberedWord> derived_;
};

}  // namespace

bool LooksLikeIpuz(const QByteArray& bytes) {
    // Looked at in place: every puzzle file opened passes here, and copying a large one would
    // cost more than the look.
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
    text = text.trimmed();
    return (text.startsWith("ipuz(") || text.startsWith("{")) && text.contains("ipuz.org");
}

void ReadIpuzBytes(const QByteArray& bytes, const QString& name, TPuzzle& p) {
    QByteArray text = WithoutMarkAndSpace(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when its result becomes a string.
    const QString decoded = utf8.decode(text);
    if (utf8.hasError()) throw PuzzleRefusal(name, QStringLiteral("it is not valid UTF-8 text"));
    // Early files wrap the object as ipuz({...}).
    if (text.startsWith("ipuz(")) {
        text = text.mid(5);
        if (text.endsWith(";")) text.chop(1);
        text = text.trimmed();
        if (!text.endsWith(")"))
            throw PuzzleRefusal(name, QStringLiteral("the ipuz( wrapper is not closed"));
        text.chop(1);
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(WithoutTrailingCommas(text), &error);
    if (error.error != QJsonParseError::NoError)
        throw PuzzleRefusal(name, QStringLiteral("it is not valid JSON (%1 near byte %2)")
                                      .arg(error.errorString())
                                      .arg(error.offset));
    if (!doc.isObject())
        throw PuzzleRefusal(name, QStringLiteral("it does not hold a JSON object"));
    const QJsonObject root = doc.object();
    TPuzzle read;
    Reader(root, name).Read(read);
    TakePuzzle(read, p);
}

}  // namespace plenwick
