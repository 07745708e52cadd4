#include "formats/ipuzfile.h"

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <QJsonParseError>
#include <QMultiHash>
#include <QPoint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "formats/formatrules.h"

namespace plenwick {

namespace {

using Json = rapidjson::Value;

// Looked at in place: the reader never needs a copy of the text it parses.
QByteArrayView WithoutMarkAndSpace(QByteArrayView bytes) {
    return (bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes).trimmed();
}

// Whether the text holds a \u escape; backslashes are rare, so this seldom looks past memchr.
bool AnyUnicodeEscape(QByteArrayView json) {
    if (json.isEmpty()) return false;
    const char* const end = json.data() + json.size();
    for (const char* p = json.data();
         (p = static_cast<const char*>(std::memchr(p, '\\', size_t(end - p)))); ++p)
        if (end - p > 1 && p[1] == 'u') return true;
    return false;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Deeper nesting is refused, as it always was: a hostile file cannot make the tree costly.
constexpr int kMaxNesting = 1024;

// The recursive parser is much faster than the iterative one, and the Builder's nesting limit
// bounds its depth before the stack could be at risk. The parser need not check the encoding:
// the text is checked as UTF-8 before it is parsed, by a stricter rule than the parser's.
// Beyond strict JSON it takes what some writers leave: a comma before a closing bracket, and
// comments. Other faults (a line break or an unknown escape such as \' in a string, a lone
// surrogate escape, a number without a digit on one side of its point) are refused.
constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseTrailingCommasFlag |
                                 rapidjson::kParseCommentsFlag;

// Fills the document from the parser's events, refusing beyond what the parser refuses: a
// top-level value that is no object or array, deep nesting, numbers that do not fit a double
// (1e400, but also 1e-400), and lone surrogate escapes.
class Builder {
  public:
    // Only a \u escape can make a lone surrogate: without one, strings need no look.
    Builder(rapidjson::Document& doc, bool anyUnicodeEscape)
        : doc_(doc), anyUnicodeEscape_(anyUnicodeEscape) {}

    QJsonParseError::ParseError refusal = QJsonParseError::NoError;

    bool Null() { return Scalar() && doc_.Null(); }
    bool Bool(bool b) { return Scalar() && doc_.Bool(b); }
    bool Int(int i) { return Scalar() && doc_.Int(i); }
    bool Uint(unsigned i) { return Scalar() && doc_.Uint(i); }
    bool Int64(int64_t i) { return Scalar() && doc_.Int64(i); }
    bool Uint64(uint64_t i) { return Scalar() && doc_.Uint64(i); }
    bool Double(double d) { return Scalar() && doc_.Double(d); }

    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        if (!Scalar()) return false;
        // Most numbers in a puzzle are short whole numbers.
        const char* const end = text + length;
        const char* const digits = text + (length > 0 && text[0] == '-');
        if (end > digits && end - digits <= 15 && std::all_of(digits, end, IsDigit)) {
            int64_t n = 0;
            for (const char* d = digits; d != end; ++d) n = n * 10 + (*d - '0');
            return doc_.Int64(digits == text ? n : -n);
        }
        bool ok = false;
        const double d = QByteArray::fromRawData(text, length).toDouble(&ok);
        if (!ok) return Refuse(QJsonParseError::IllegalNumber);
        return doc_.Double(d);
    }

    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        return Scalar() && Checked(text, length) && doc_.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        return Checked(text, length) && doc_.Key(text, length, copy);
    }

    bool StartObject() { return Open() && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType members) {
        --depth_;
        return doc_.EndObject(members);
    }
    bool StartArray() { return Open() && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) {
        --depth_;
        return doc_.EndArray(elements);
    }

  private:
    bool Refuse(QJsonParseError::ParseError error) {
        refusal = error;
        return false;
    }
    bool Scalar() { return depth_ > 0 || Refuse(QJsonParseError::IllegalValue); }
    bool Open() { return ++depth_ <= kMaxNesting || Refuse(QJsonParseError::DeepNesting); }

    // A lone low surrogate escape comes out as the bytes of an encoded surrogate, ED B0..BF,
    // which valid UTF-8 input never holds otherwise.
    bool Checked(const char* text, rapidjson::SizeType length) {
        if (!anyUnicodeEscape_) return true;
        const char* const end = text + length;
        for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, 0xED, end - p)));
             ++p) {
            if (end - p > 1 && uchar(p[1]) >= 0xA0)
                return Refuse(QJsonParseError::IllegalEscapeSequence);
        }
        return true;
    }

    rapidjson::Document& doc_;
    const bool anyUnicodeEscape_;
    int depth_ = 0;
};

QJsonParseError::ParseError FaultOf(rapidjson::ParseErrorCode code) {
    switch (code) {
        case rapidjson::kParseErrorObjectMissName:
        case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
            return QJsonParseError::UnterminatedObject;
        case rapidjson::kParseErrorObjectMissColon:
            return QJsonParseError::MissingNameSeparator;
        case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
            return QJsonParseError::UnterminatedArray;
        case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
        case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
        case rapidjson::kParseErrorStringEscapeInvalid:
            return QJsonParseError::IllegalEscapeSequence;
        case rapidjson::kParseErrorStringMissQuotationMark:
            return QJsonParseError::UnterminatedString;
        case rapidjson::kParseErrorStringInvalidEncoding:
            return QJsonParseError::IllegalUTF8String;
        case rapidjson::kParseErrorNumberTooBig:
        case rapidjson::kParseErrorNumberMissFraction:
        case rapidjson::kParseErrorNumberMissExponent:
            return QJsonParseError::IllegalNumber;
        case rapidjson::kParseErrorDocumentRootNotSingular:
            return QJsonParseError::GarbageAtEnd;
        default:
            return QJsonParseError::IllegalValue;
    }
}

// Why the text is not JSON the reader takes, and near which byte; empty when it is.
QString ParseJson(QByteArrayView json, rapidjson::Document& doc) {
    // Bounded by the size: the text may hold a NUL, which must not end it.
    rapidjson::MemoryStream stream(json.data(), size_t(json.size()));
    Builder builder(doc, AnyUnicodeEscape(json));
    QString fault;
    auto generate = [&](rapidjson::Document&) {
        rapidjson::Reader reader;
        const rapidjson::ParseResult result = reader.Parse<kParseFlags>(stream, builder);
        if (result && stream.Tell() == size_t(json.size())) return true;
        QJsonParseError error{int(result ? stream.Tell() : result.Offset()),
                              QJsonParseError::NoError};
        if (result)
            error.error = QJsonParseError::GarbageAtEnd;  // after a NUL
        else if (builder.refusal != QJsonParseError::NoError)
            error.error = builder.refusal;
        else
            error.error = FaultOf(result.Code());
        // The parser calls a control character in a string (a line break most often) an
        // invalid escape, as it calls a backslash before a letter JSON has no escape for.
        const bool control =
            !result && result.Code() == rapidjson::kParseErrorStringEscapeInvalid &&
            result.Offset() < size_t(json.size()) && uchar(json[qsizetype(result.Offset())]) < 0x20;
        const QString what =
            control ? QStringLiteral("a line break or other control character in a string")
                    : error.errorString();
        fault = QStringLiteral("%1 near byte %2").arg(what).arg(error.offset);
        return false;
    };
    doc.Populate(generate);
    return fault;
}

std::string_view View(const Json& v) {
    return {v.GetString(), v.GetStringLength()};
}

QString Text(const Json& v) {
    return QString::fromUtf8(v.GetString(), qsizetype(v.GetStringLength()));
}

// The text as PlainClueText gives it. Most texts hold no tag, no reference and no space to
// fold, and would come back unchanged: they are returned as they are, without its pass.
QString PlainText(const QString& text) {
    if (text.isEmpty()) return PlainClueText(text);
    bool afterSpace = true;  // a space at the start is folded away
    for (const QChar c : text) {
        if (c == u'<' || c == u'&') return PlainClueText(text);
        const bool space = c.isSpace();
        if (space && (afterSpace || c != u' ')) return PlainClueText(text);
        afterSpace = space;
    }
    return afterSpace ? PlainClueText(text) : text;
}

// A value's text when it is one, else empty.
QString StringOf(const Json* v) {
    return v && v->IsString() ? Text(*v) : QString();
}

// The member of that name, the last one when the name is repeated; null when there is none.
const Json* Member(const Json* object, std::string_view name) {
    if (!object || !object->IsObject()) return nullptr;
    const Json* found = nullptr;
    for (const auto& member : object->GetObject())
        if (View(member.name) == name) found = &member.value;
    return found;
}

const Json* Element(const Json* array, rapidjson::SizeType index) {
    return array && array->IsArray() && index < array->Size() ? &(*array)[index] : nullptr;
}

rapidjson::SizeType SizeOf(const Json* array) {
    return array && array->IsArray() ? array->Size() : 0;
}

// A label or a number given as a JSON number or a text of digits; -1 for anything else.
int NumberOf(const Json* v) {
    if (!v) return -1;
    if (v->IsInt64()) {
        const int64_t n = v->GetInt64();
        return n >= 0 && n <= 65535 ? int(n) : -1;
    }
    if (v->IsNumber()) {
        const double d = v->GetDouble();
        return d >= 0 && d <= 65535 && d == std::floor(d) ? int(d) : -1;
    }
    if (!v->IsString()) return -1;
    const std::string_view digits = View(*v);
    if (!digits.empty() && IsDigit(digits[0])) {
        int n = 0;
        for (size_t k = 0; k < digits.size() && k < 6 && IsDigit(digits[k]); ++k)
            n = n * 10 + (digits[k] - '0');
        return n <= 65535 ? n : -1;
    }
    // Leading spaces, of any kind Unicode has.
    const QString text = Text(*v).trimmed();
    qsizetype count = 0;
    while (count < text.size() && count < 6 && text[count] >= u'0' && text[count] <= u'9') ++count;
    if (count == 0) return -1;
    const int n = text.left(count).toInt();
    return n <= 65535 ? n : -1;
}

// A scalar as text, for comparing with the block and empty markers.
QString ScalarText(const Json* v) {
    if (v && v->IsString()) return Text(*v);
    if (v && v->IsNumber()) return QString::number(v->GetDouble());
    return {};
}

// The block or the empty marker. Grid cells are compared with it as ScalarText writes them, but
// without making that text for every cell.
struct Marker {
    explicit Marker(QString markerText) : text(std::move(markerText)), utf8(text.toUtf8()) {
        bool ok = false;
        integer = text.toInt(&ok);
        isInteger = ok && integer > -1000000 && integer < 1000000 &&
                    QString::number(double(integer)) == text;
    }

    bool Matches(const Json* v) const {
        if (v && v->IsString()) return View(*v) == std::string_view(utf8.constData(), utf8.size());
        if (v && v->IsNumber()) {
            // Whole numbers of up to six digits are written as plain digits.
            const double d = v->GetDouble();
            if (d > -1000000 && d < 1000000 && d == std::floor(d) && !(d == 0 && std::signbit(d)))
                return isInteger && integer == int(d);
            return QString::number(d) == text;
        }
        return text.isEmpty();
    }

    QString text;
    QByteArray utf8;
    int integer = 0;
    bool isInteger = false;
};

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k] >= 'A' && text[k] <= 'Z' ? char(text[k] + 32) : text[k];
        if (c != lower[k]) return false;
    }
    return true;
}

struct Cell {
    bool block = false;
    int number = 0;
    bool circled = false;
    QString bars;
    QString given;
    // Labels other than the number: corner marks and labels that are not numbers, by which a
    // clue may name the cell.
    QStringList names;
};

constexpr QPoint kNoCell(-1, -1);

struct Clue {
    bool across = false;
    int number = -1;
    QString text;
    QList<QPoint> cells;  // as written: (column, row), basis unknown
    // A label naming the first and the last cell of the answer ("2-3", "F-7"), as the oldest
    // crosswords labelled their clues; both empty for any other label.
    QString firstEnd, lastEnd;
};

// The two ends of a label such as "2-3" or "F–7", each a number or a single letter; false for any
// other label ("12-Across" is clue 12).
bool ReadEnds(const Json* label, QString* first, QString* last) {
    if (!label || !label->IsString()) return false;
    const std::string_view bytes = View(*label);
    // Most labels are numbers: those are passed by without a QString.
    if (bytes.find('-') == std::string_view::npos &&
        bytes.find("\xE2\x80\x93") == std::string_view::npos)
        return false;
    const QString text = Text(*label);
    const auto isDash = [](QChar c) { return c == u'-' || c == u'\u2013'; };
    const auto dash = std::find_if(text.begin(), text.end(), isDash);
    *first = QStringView(text.begin(), dash).trimmed().toString();
    *last = QStringView(dash + 1, text.end()).trimmed().toString();
    const auto isEnd = [](const QString& end) {
        return (end.size() == 1 && end[0].isLetter()) ||
               (!end.isEmpty() && end.size() <= 5 &&
                std::all_of(end.begin(), end.end(),
                            [](QChar c) { return c >= u'0' && c <= u'9'; }));
    };
    if (isEnd(*first) && isEnd(*last)) return true;
    first->clear();
    last->clear();
    return false;
}

class Reader {
  public:
    Reader(const Json& root, const QString& name) : root_(root), name_(name) {}

    void Read(TPuzzleContent& out) {
        CheckKind();
        ReadSize(out);
        const Json* block = Member(&root_, "block");
        const Json* empty = Member(&root_, "empty");
        block_ = Marker(block ? ScalarText(block) : QStringLiteral("#"));
        empty_ = Marker(empty ? ScalarText(empty) : QStringLiteral("0"));
        const Json* showEnumerations = Member(&root_, "showenumerations");
        showEnumerations_ =
            showEnumerations && showEnumerations->IsBool() && showEnumerations->GetBool();

        out.format = TPuzzleFormat::Ipuz;
        out.title = Plain("title");
        out.author = Plain("author");
        out.copyright = Plain("copyright");
        QStringList notes;
        for (const char* key : {"intro", "notes"})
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

    QString Plain(std::string_view key) const { return PlainText(StringOf(Member(&root_, key))); }

    void CheckKind() const {
        const Json* kinds = Member(&root_, "kind");
        if (!kinds || !kinds->IsArray())
            Fail(QStringLiteral("it names no kind of puzzle (\"kind\")"));
        bool crossword = false;
        QString other;
        for (const Json& k : kinds->GetArray()) {
            const QString kind = StringOf(&k).toLower();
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

    void ReadSize(TPuzzleContent& out) {
        const Json* dimensions = Member(&root_, "dimensions");
        const int width = NumberOf(Member(dimensions, "width"));
        const int height = NumberOf(Member(dimensions, "height"));
        if (width < 1 || height < 1 || width > 255 || height > 255)
            Fail(QStringLiteral("its dimensions are not a width and a height from 1 to 255"));
        out.rows = uint8_t(height);
        out.columns = uint8_t(width);
    }

    // Rows of cells as the grid's size asks, or a refusal naming `what`.
    const Json& Rows(const Json* grid, const TPuzzleContent& out, const char* what) const {
        bool fits = grid && grid->IsArray() && grid->Size() == out.rows;
        for (rapidjson::SizeType r = 0; fits && r < out.rows; ++r)
            fits = (*grid)[r].IsArray() && (*grid)[r].Size() == out.columns;
        if (!fits)
            Fail(QStringLiteral("its %1 is not %2 rows of %3 cells")
                     .arg(QLatin1String(what))
                     .arg(out.rows)
                     .arg(out.columns));
        return *grid;
    }

    const Json* Style(const Json* style) const {
        if (style && style->IsString()) style = Member(Member(&root_, "styles"), View(*style));
        return style && style->IsObject() ? style : nullptr;
    }

    Cell ReadCell(const Json& v) const {
        Cell cell;
        if (v.IsNull()) {
            cell.block = true;  // no cell at all
            return cell;
        }
        const Json* label = &v;
        int markNumber = 0;
        if (v.IsObject()) {
            label = nullptr;
            const Json* style = nullptr;
            const Json* given = nullptr;
            for (const auto& member : v.GetObject()) {
                const std::string_view key = View(member.name);
                if (key == "cell")
                    label = &member.value;
                else if (key == "style")
                    style = &member.value;
                else if (key == "value")
                    given = &member.value;
            }
            if (const Json* shown = Style(style)) {
                const Json* shape = Member(shown, "shapebg");
                cell.circled =
                    shape && shape->IsString() && EqualsIgnoringAsciiCase(View(*shape), "circle");
                cell.bars = StringOf(Member(shown, "barred")).toUpper();
                markNumber = ReadMarks(Member(shown, "mark"), cell.names);
            }
            cell.given = ScalarText(given);
            if (!label) {
                // A cell without a label is an empty one.
                cell.block = empty_.text == block_.text;
                if (!cell.block) cell.number = markNumber;
                return cell;
            }
        }
        if (label->IsNull() || block_.Matches(label)) {
            cell.block = true;
            return cell;
        }
        if (!empty_.Matches(label)) {
            cell.number = std::max(NumberOf(label), 0);
            if (cell.number == 0 && label->IsString())
                if (const QString name = Text(*label).trimmed(); !name.isEmpty())
                    cell.names.append(name);
        }
        // A number in a corner is shown where a number is, when the label gives none.
        if (cell.number == 0) cell.number = markNumber;
        return cell;
    }

    // The texts in a cell's corners ({"TR": "3"}) go to `names`; the first that is a number is
    // returned, to be shown as the cell's number, else 0.
    static int ReadMarks(const Json* marks, QStringList& names) {
        if (!marks || !marks->IsObject()) return 0;
        int number = 0;
        for (const auto& corner : marks->GetObject()) {
            const QString text = ScalarText(&corner.value).trimmed();
            if (text.isEmpty()) continue;
            names.append(text);
            if (number == 0 && IsWholeNumber(text)) number = std::max(NumberOf(&corner.value), 0);
        }
        return number;
    }

    static bool IsWholeNumber(const QString& text) {
        return !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                              [](QChar c) { return c >= u'0' && c <= u'9'; });
    }

    void ReadGrid(TPuzzleContent& out) {
        const Json& rows = Rows(Member(&root_, "puzzle"), out, "puzzle grid");
        const size_t cells = size_t(out.rows) * out.columns;
        out.solution.Resize(out.rows, out.columns, kSpace);
        givens_.resize(cells);
        std::vector<uint8_t> circled(cells, 0), seen(cells, 0);
        std::vector<uint16_t> numbers(cells, 0);
        bool anyCircle = false, anyNumber = false;
        for (int r = 0; r < out.rows; ++r) {
            const Json& row = rows[rapidjson::SizeType(r)];
            for (int c = 0; c < out.columns; ++c) {
                const Cell cell = ReadCell(row[rapidjson::SizeType(c)]);
                const size_t i = size_t(r) * out.columns + c;
                if (cell.block) continue;
                out.solution[r][c] = u'?';  // a letter cell until the answer is known
                numbers[i] = uint16_t(cell.number);
                anyNumber = anyNumber || cell.number > 0;
                circled[i] = cell.circled;
                anyCircle = anyCircle || cell.circled;
                givens_[i] = AnswerLetter(cell.given);
                if (cell.given == block_.text || cell.given == empty_.text) givens_[i] = 0;
                // A given letter names its cell too ("F-7" for the word from the given F).
                if (givens_[i] != 0) namedCells_.push_back({cell.given.trimmed(), QPoint(c, r)});
                for (const QString& name : cell.names) namedCells_.push_back({name, QPoint(c, r)});
                if (cell.bars.isEmpty()) continue;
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

    // An answer: a scalar, or an object's "value"; null for a block or nothing.
    const Json* Answer(const Json& v) const {
        const Json* value = v.IsObject() ? Member(&v, "value") : &v;
        return value && !value->IsNull() && !block_.Matches(value) ? value : nullptr;
    }

    // The letter of an answer, as AnswerLetter gives it for the answer's ScalarText.
    static char16_t LetterOf(const Json* answer) {
        if (!answer || !answer->IsString()) return AnswerLetter(ScalarText(answer));
        const std::string_view text = View(*answer);
        if (text.empty()) return 0;
        // Only the first character counts; most answers are one ASCII letter.
        if (uchar(text[0]) < 0x80) {
            const char16_t first = uchar(text[0]);
            return AnswerLetter(QStringView(&first, 1));
        }
        const QString first =
            QString::fromUtf8(text.data(), qsizetype(std::min<size_t>(text.size(), 4)));
        return AnswerLetter(QStringView(first).left(1));
    }

    void ReadSolution(TPuzzleContent& out) const {
        const Json* grid = Member(&root_, "solution");
        if (!grid || grid->IsNull()) {
            out.answersLocked = true;
            out.openingWarnings.append(
                QStringLiteral("The file holds no answers, so no letter can be checked or "
                               "revealed and the puzzle is never reported solved."));
            return;
        }
        const Json& rows = Rows(grid, out, "solution");
        for (int r = 0; r < out.rows; ++r) {
            const Json& row = rows[rapidjson::SizeType(r)];
            for (int c = 0; c < out.columns; ++c) {
                if (!out.IsLetterCell(c, r)) continue;
                const Json* answer = Answer(row[rapidjson::SizeType(c)]);
                const char16_t letter = LetterOf(answer);
                // A rebus: printed whole with the solution, typed by its first letter.
                if (answer && answer->IsString() && answer->GetStringLength() > 1) {
                    const QString whole = ScalarText(answer).trimmed();
                    if (whole.size() > 1) out.wholeAnswers.insert(r * out.columns + c, whole);
                }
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
    void ReadFill(TPuzzleContent& out) const {
        TCellGrid fill;
        fill.Resize(out.rows, out.columns, kSpace);
        bool any = false;
        const Json* grid = Member(&root_, "saved");
        const bool saved = grid && !grid->IsNull();
        const Json* rows = saved ? &Rows(grid, out, "saved grid") : nullptr;
        for (int r = 0; r < out.rows; ++r) {
            for (int c = 0; c < out.columns; ++c) {
                if (!out.IsLetterCell(c, r)) continue;
                char16_t letter = givens_[size_t(r) * out.columns + c];
                if (letter == 0 && saved) {
                    const Json* answer =
                        Answer((*rows)[rapidjson::SizeType(r)][rapidjson::SizeType(c)]);
                    const bool empty = answer ? empty_.Matches(answer) : empty_.text.isEmpty();
                    if (!empty) letter = LetterOf(answer);
                }
                if (letter == 0) continue;
                fill[r][c] = letter;
                any = true;
            }
        }
        if (any) out.storedFill = std::move(fill);
    }

    Clue ReadClue(const Json& v, bool across) const {
        Clue clue;
        clue.across = across;
        if (v.IsString()) {
            clue.text = Text(v);
        } else if (v.IsArray()) {
            clue.number = NumberOf(Element(&v, 0));
            ReadEnds(Element(&v, 0), &clue.firstEnd, &clue.lastEnd);
            clue.text = ScalarText(Element(&v, 1));
        } else if (v.IsObject()) {
            const Json *number = nullptr, *numbers = nullptr, *label = nullptr;
            const Json *text = nullptr, *enumeration = nullptr, *cells = nullptr;
            for (const auto& member : v.GetObject()) {
                const std::string_view key = View(member.name);
                if (key == "number")
                    number = &member.value;
                else if (key == "numbers")
                    numbers = &member.value;
                else if (key == "label")
                    label = &member.value;
                else if (key == "clue")
                    text = &member.value;
                else if (key == "enumeration")
                    enumeration = &member.value;
                else if (key == "cells")
                    cells = &member.value;
            }
            if (!number) number = Element(numbers, 0);
            if (!number) number = label;
            clue.number = NumberOf(number);
            ReadEnds(number, &clue.firstEnd, &clue.lastEnd);
            clue.text = ScalarText(text);
            const QString written = ScalarText(enumeration);
            if (showEnumerations_ && !written.isEmpty())
                clue.text += QStringLiteral(" (%1)").arg(written);
            clue.cells.reserve(SizeOf(cells));
            for (rapidjson::SizeType k = 0, n = SizeOf(cells); k < n; ++k) {
                const Json* xy = &(*cells)[k];
                const int x = NumberOf(Element(xy, 0)), y = NumberOf(Element(xy, 1));
                if (SizeOf(xy) != 2 || x < 0 || y < 0)
                    Fail(QStringLiteral("a clue lists a cell that is not a pair of numbers"));
                clue.cells.append(QPoint(x, y));
            }
        } else {
            Fail(QStringLiteral("a clue is neither text, a pair nor an object"));
        }
        clue.text = PlainText(clue.text);
        return clue;
    }

    // Most writers count the clues' cells from 1, some from 0: the basis that puts every cell on
    // a letter cell wins, and where both do, the one that puts more clues on their numbers.
    int CellBasis(const TPuzzleContent& out, const QList<Clue>& clues) const {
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

    // The lists of clues by name in the order of their names' characters, a name given twice
    // with its last list: the order in which files have always been read.
    std::vector<const Json::Member*> ClueLists(const Json& all) const {
        std::vector<const Json::Member*> lists;
        for (const auto& member : all.GetObject()) lists.push_back(&member);
        std::stable_sort(lists.begin(), lists.end(), [](const auto* a, const auto* b) {
            return View(a->name) < View(b->name);
        });
        std::vector<const Json::Member*> unique;
        for (const Json::Member* list : lists) {
            if (!unique.empty() && View(unique.back()->name) == View(list->name))
                unique.back() = list;
            else
                unique.push_back(list);
        }
        return unique;
    }

    void ReadClues(TPuzzleContent& out) const {
        const Json* all = Member(&root_, "clues");
        if (!all || !all->IsObject()) Fail(QStringLiteral("it has no clues"));
        const std::vector<const Json::Member*> lists = ClueLists(*all);
        QList<Clue> clues;
        qsizetype listed = 0;
        for (const Json::Member* list : lists) listed += qsizetype(SizeOf(&list->value));
        clues.reserve(listed);
        int otherClues = 0;
        QString otherName;
        // Across lists first, then Down, whatever order the file has them in.
        for (const bool across : {true, false}) {
            for (const Json::Member* list : lists) {
                const QString direction = Text(list->name).section(u':', 0, 0).trimmed();
                const bool isAcross = direction.compare(u"Across", Qt::CaseInsensitive) == 0;
                const bool isDown = direction.compare(u"Down", Qt::CaseInsensitive) == 0;
                if (!isAcross && !isDown) {
                    if (across) {
                        otherClues += int(SizeOf(&list->value));
                        if (otherName.isEmpty()) otherName = direction;
                    }
                    continue;
                }
                if (isAcross != across) continue;
                if (!list->value.IsArray())
                    Fail(QStringLiteral("its %1 clues are not a list").arg(direction));
                for (const Json& v : list->value.GetArray()) clues.append(ReadClue(v, across));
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
        // The first cell in reading order that carries each number, by number.
        std::vector<QPoint> numbered;
        for (int r = out.rows - 1; r >= 0; --r)
            for (int c = out.columns - 1; c >= 0; --c)
                if (const int n = out.cellNumbers[size_t(r) * out.columns + c]) {
                    if (size_t(n) >= numbered.size()) numbered.resize(size_t(n) + 1, kNoCell);
                    numbered[size_t(n)] = {c, r};
                }
        int unnumbered[2] = {0, 0};
        for (const Clue& clue : clues) {
            QPoint start;
            int length = 0;
            if (!clue.cells.isEmpty()) {
                start = clue.cells.first() - QPoint(basis, basis);
                length = StraightRun(clue);
                if (length == 0) length = RunLength(out, clue.across, start.x(), start.y());
            } else if (!clue.firstEnd.isEmpty()) {
                const std::optional<TWord> word = WordBetweenEnds(out, clue);
                if (!word)
                    Fail(QStringLiteral("no %1 of letter cells runs from a cell labelled \"%2\" "
                                        "to one labelled \"%3\", as clue %2-%3 %4 asks")
                             .arg(clue.across ? u"row" : u"column", clue.firstEnd, clue.lastEnd,
                                  clue.across ? u"Across" : u"Down"));
                start = {word->column, word->row};
                length = word->length;
            } else if (clue.number > 0) {
                if (size_t(clue.number) >= numbered.size() ||
                    numbered[size_t(clue.number)] == kNoCell)
                    Fail(QStringLiteral("no cell carries the number of clue %1 %2")
                             .arg(clue.number)
                             .arg(clue.across ? u"Across" : u"Down"));
                start = numbered[size_t(clue.number)];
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
            if (!clue.firstEnd.isEmpty()) {
                // The label is shown where a number would be.
                const QString label = clue.firstEnd + u'-' + clue.lastEnd;
                out.clues.append(clue.text.isEmpty() ? label : label + u' ' + clue.text);
                out.clueNumbers.push_back(0);
                continue;
            }
            out.clues.append(clue.text);
            const int shown = clue.number > 0
                                  ? clue.number
                                  : out.cellNumbers[size_t(start.y()) * out.columns + start.x()];
            out.clueNumbers.push_back(shown);
        }
    }

    // How a label is looked up: a number by its value ("07" is 7), other text in any case.
    static QString NameKey(const QString& name) {
        return IsWholeNumber(name) && name.size() <= 5 ? QString::number(name.toInt())
                                                       : name.toCaseFolded();
    }

    // The cells a label names: by a number in the cell or in its corner, by a mark, by a label
    // that is no number, or by the letter the cell is given.
    QList<QPoint> CellsNamed(const TPuzzleContent& out, const QString& name) const {
        if (!namesIndexed_) {
            namesIndexed_ = true;
            for (const auto& [text, cell] : namedCells_) cellsByName_.insert(NameKey(text), cell);
            for (int r = 0; r < out.rows; ++r)
                for (int c = 0; c < out.columns; ++c)
                    if (const int n = out.cellNumbers[size_t(r) * out.columns + c])
                        cellsByName_.insert(QString::number(n), QPoint(c, r));
        }
        return cellsByName_.values(NameKey(name));
    }

    // The word from a cell named by the clue's first end to one named by its last, in a straight
    // line of letter cells in the clue's direction; none when no two such cells are found.
    std::optional<TWord> WordBetweenEnds(const TPuzzleContent& out, const Clue& clue) const {
        const QList<QPoint> lasts = CellsNamed(out, clue.lastEnd);
        for (const QPoint& first : CellsNamed(out, clue.firstEnd)) {
            for (const QPoint& last : lasts) {
                const QPoint span = last - first;
                if ((clue.across ? span.y() : span.x()) != 0) continue;
                const int length = (clue.across ? span.x() : span.y()) + 1;
                if (length < 1) continue;
                bool letters = true;
                for (int k = 0; k < length && letters; ++k)
                    letters = clue.across ? out.IsLetterCell(first.x() + k, first.y())
                                          : out.IsLetterCell(first.x(), first.y() + k);
                if (letters)
                    return TWord{clue.across, uint8_t(first.y()), uint8_t(first.x()),
                                 uint8_t(std::min(length, 255))};
            }
        }
        return std::nullopt;
    }

    // The number of the clue's cells when they follow one another in its direction, else 0.
    static int StraightRun(const Clue& clue) {
        const QPoint step = clue.across ? QPoint(1, 0) : QPoint(0, 1);
        for (qsizetype k = 1; k < clue.cells.size(); ++k)
            if (clue.cells[k] != clue.cells[k - 1] + step) return 0;
        return int(clue.cells.size());
    }

    const TNumberedWord* NextDerived(const TPuzzleContent& out, bool across, int& k) const {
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

    const Json& root_;
    const QString& name_;
    Marker block_{QString()};
    Marker empty_{QString()};
    bool showEnumerations_ = false;
    std::vector<char16_t> givens_;
    // Cells with a name beside their number, which few puzzles have.
    std::vector<std::pair<QString, QPoint>> namedCells_;
    // Made for the first clue that names its ends.
    mutable QMultiHash<QString, QPoint> cellsByName_;
    mutable bool namesIndexed_ = false;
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

TPuzzleContent ReadIpuzBytes(const QByteArray& bytes, const QString& name) {
    QByteArrayView text = WithoutMarkAndSpace(bytes);
    if (!text.isValidUtf8())
        throw PuzzleRefusal(name, QStringLiteral("it is not valid UTF-8 text"));
    // Early files wrap the object as ipuz({...}).
    if (text.startsWith("ipuz(")) {
        text = text.sliced(5);
        if (text.endsWith(";")) text.chop(1);
        text = text.trimmed();
        if (!text.endsWith(")"))
            throw PuzzleRefusal(name, QStringLiteral("the ipuz( wrapper is not closed"));
        text.chop(1);
    }
    rapidjson::Document doc;
    if (const QString fault = ParseJson(text, doc); !fault.isEmpty())
        throw PuzzleRefusal(name, QStringLiteral("it is not valid JSON (%1)").arg(fault));
    if (!doc.IsObject())
        throw PuzzleRefusal(name, QStringLiteral("it does not hold a JSON object"));
    TPuzzleContent read;
    Reader(doc, name).Read(read);
    return read;
}

}  // namespace plenwick
