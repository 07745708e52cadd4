#include "formats/puzzlefile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "formats/acrosslite.h"
#include "formats/formatrules.h"
#include "formats/ipuzfile.h"
#include "formats/jpzfile.h"
#include "formats/json.h"
#include "storage/files.h"

namespace plenwick {

namespace {

using json::Value;

QString Quoted(std::u16string_view s) {
    return u'"' + QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size())) + u'"';
}

QString At(const Value& v) {
    const json::Position p = v.Where();
    return QStringLiteral("line %1, column %2").arg(p.line).arg(p.column);
}

// Counts and coordinates are single bytes in the model; values above 255 keep their low 8 bits.
uint8_t Low8(const Value& v) {
    return static_cast<uint8_t>(v.ToInteger());
}

QString UnescapeQuotesView(std::u16string_view s) {
    QString out(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
    if (s.find(u"\\\"") == std::u16string_view::npos) return out;
    return out.replace(QStringLiteral("\\\""), QStringLiteral("\""));
}

// Everything ReadPuzzleFile fills, gathered before any of it reaches the puzzle.
// Index of a member of a "words" element in the order h, x, y, length, txt, or -1. Tens of
// thousands of words pass through here, so names are told apart by length first.
int WordMember(std::u16string_view n) {
    switch (n.size()) {
        case 1:
            return n[0] == u'h' ? 0 : n[0] == u'x' ? 1 : n[0] == u'y' ? 2 : -1;
        case 3:
            return n == u"txt" ? 4 : -1;
        case 6:
            return n == u"length" ? 3 : -1;
        default:
            return -1;
    }
}

class Reader {
  public:
    Reader(const json::Document& doc, const QString& name) : root_(doc.Root()), name_(name) {}

    TPuzzleContent Read() {
        TPuzzleContent out;
        const Value rows = Require(u"mx");
        const Value columns = Require(u"my");
        out.rows = Low8(rows);
        out.columns = Low8(columns);
        if (out.rows == 0) Fail(NoCells(u"rows", u"mx", rows));
        if (out.columns == 0) Fail(NoCells(u"columns", u"my", columns));

        ReadPattern(out);

        out.dottedTopEdges = ReadCells(u"DotV");
        out.dottedLeftEdges = ReadCells(u"DotH");
        // Any value but 1 means Latin.
        out.alphabet = Low8(Require(u"cs")) == 1 ? TAlphabet::SerbianCyrillic : TAlphabet::Latin;
        out.title = Require(u"title").ToText();
        ReadWords(out);
        return out;
    }

  private:
    [[noreturn]] void Fail(const QString& what) const {
        throw TError(errorkind::kPuzzle, ShownPath(name_) + QStringLiteral(": ") + what);
    }

    Value Require(std::u16string_view member) const {
        const Value v = root_.Member(member);
        if (v.IsAbsent()) {
            if (!root_.IsObject())
                Fail(QStringLiteral("the file does not hold a JSON object, so the member %1 is "
                                    "missing")
                         .arg(Quoted(member)));
            Fail(QStringLiteral("the member %1 is missing").arg(Quoted(member)));
        }
        return v;
    }

    static QString NoCells(std::u16string_view what, std::u16string_view member, const Value& v) {
        const int64_t raw = v.ToInteger();
        QString s = QStringLiteral("the puzzle has no %1 (%2 is %3")
                        .arg(QStringView(what), Quoted(member))
                        .arg(raw);
        if (raw != 0) s += QStringLiteral(", of which only the low 8 bits count");
        return s + u')';
    }

    QString Element(std::u16string_view array, uint32_t index, const Value& v) const {
        return QStringLiteral("%1[%2] at %3").arg(Quoted(array)).arg(index).arg(At(v));
    }

    Value RequireArray(std::u16string_view member) const {
        const Value v = Require(member);
        if (!v.IsArray())
            Fail(QStringLiteral("%1 at %2 is not an array").arg(Quoted(member), At(v)));
        return v;
    }

    void ReadPattern(TPuzzleContent& out) const {
        const Value pattern = Require(u"pattern");
        QString converted;
        std::u16string_view chars = pattern.String();
        if (!pattern.IsString()) {
            converted = pattern.ToText();
            chars = std::u16string_view(reinterpret_cast<const char16_t*>(converted.utf16()),
                                        size_t(converted.size()));
        }
        const size_t needed = size_t(out.rows) * out.columns;
        if (chars.size() < needed)
            Fail(QStringLiteral("\"pattern\" has %1 characters; %2 are needed for %3 rows of %4 "
                                "columns")
                     .arg(chars.size())
                     .arg(needed)
                     .arg(out.rows)
                     .arg(out.columns));
        chars = chars.substr(0, needed);
        if (std::all_of(chars.begin(), chars.end(), [](char16_t c) { return c == kSpace; }))
            Fail(QStringLiteral("the first %1 characters of \"pattern\" are all spaces, so the "
                                "puzzle has no letter cell")
                     .arg(needed));
        out.solution.Resize(out.rows, out.columns, kSpace);
        std::memcpy(out.solution.Cells().data(), chars.data(), needed * sizeof(char16_t));
    }

    // A list of cells, each {"x": column, "y": row}.
    std::vector<TCell> ReadCells(std::u16string_view member) const {
        const Value array = RequireArray(member);
        std::vector<TCell> cells;
        cells.reserve(array.Size());
        uint32_t i = 0;
        for (const Value e : array) {
            if (!e.IsObject()) Fail(Element(member, i, e) + QStringLiteral(" is not an object"));
            // One pass over the members; a later duplicate overrides an earlier one.
            Value x, y;
            for (const Value m : e) {
                const std::u16string_view n = m.Name();
                if (n == u"x")
                    x = m;
                else if (n == u"y")
                    y = m;
            }
            if (x.IsAbsent()) Fail(Element(member, i, e) + QStringLiteral(" has no member \"x\""));
            if (y.IsAbsent()) Fail(Element(member, i, e) + QStringLiteral(" has no member \"y\""));
            cells.push_back(TCell{.column = Low8(x), .row = Low8(y)});
            ++i;
        }
        return cells;
    }

    void ReadWords(TPuzzleContent& out) const {
        static constexpr std::u16string_view kNames[] = {u"h", u"x", u"y", u"length", u"txt"};
        const Value array = RequireArray(u"words");
        out.words.reserve(array.Size());
        out.clues.reserve(array.Size());
        uint32_t i = 0;
        for (const Value e : array) {
            if (!e.IsObject()) Fail(Element(u"words", i, e) + QStringLiteral(" is not an object"));
            Value found[5];
            for (const Value m : e) {
                const int k = WordMember(m.Name());
                if (k >= 0) found[k] = m;
            }
            for (int k = 0; k < 5; ++k)
                if (found[k].IsAbsent())
                    Fail(Element(u"words", i, e) +
                         QStringLiteral(" has no member %1").arg(Quoted(kNames[k])));
            // A word's "x" is the row of its first letter and "y" its column.
            out.words.push_back(TWord{.across = found[0].ToFlag(),
                                      .row = Low8(found[1]),
                                      .column = Low8(found[2]),
                                      .length = Low8(found[3])});
            const Value& txt = found[4];
            out.clues.append(txt.IsString() ? UnescapeQuotesView(txt.String())
                                            : UnescapeQuotes(txt.ToText()));
            ++i;
        }
    }

    Value root_;
    const QString& name_;
};

}  // namespace

TPuzzleContent ReadQxvBytes(const QByteArray& bytes, const QString& name) {
    json::Document doc;
    json::Error error;
    if (!doc.Parse(bytes, &error))
        throw TError(errorkind::kPuzzle, QStringLiteral("%1: line %2, column %3: %4")
                                             .arg(ShownPath(name))
                                             .arg(error.line)
                                             .arg(error.column)
                                             .arg(error.message));
    return Reader(doc, name).Read();
}

namespace {

using TFormatReader = TPuzzleContent (*)(const QByteArray&, const QString&);

// The reader of another format whose marks the bytes carry, or none.
TFormatReader OtherFormatReader(const QByteArray& bytes) {
    // A zip archive can hold any bytes, the .puz header's among them.
    if (bytes.startsWith("PK")) return LooksLikeJpz(bytes) ? ReadJpzBytes : nullptr;
    if (LooksLikeAcrossLite(bytes)) return ReadAcrossLiteBytes;
    if (LooksLikeIpuz(bytes)) return ReadIpuzBytes;
    if (LooksLikeJpz(bytes)) return ReadJpzBytes;
    return nullptr;
}

// Whether the bytes begin as a QXV puzzle does: after a byte order mark and spaces, the brace
// of its root object or a comment, in single bytes or in UTF-16LE, or nothing at all. Images,
// XML, zip archives and plain text do not.
bool StartsLikeQxv(QByteArrayView bytes) {
    const bool utf16 = bytes.startsWith("\xFF\xFE");
    if (utf16)
        bytes = bytes.sliced(2);
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);  // which the QXV reader refuses with advice of its own
    const qsizetype step = utf16 ? 2 : 1;
    const auto at = [&](qsizetype i) {
        return i * step < bytes.size() &&
                       (!utf16 || (i * step + 1 < bytes.size() && bytes[i * step + 1] == '\0'))
                   ? bytes[i * step]
                   : '\0';
    };
    qsizetype i = 0;
    while (at(i) == ' ' || at(i) == '\n' || at(i) == '\r' || at(i) == '\t') ++i;
    // An empty file may be a QXV puzzle cut short, and gets the QXV reader's complaint.
    return i * step >= bytes.size() || at(i) == '{' ||
           (at(i) == '/' && (at(i + 1) == '/' || at(i + 1) == '*'));
}

// Whether the QXV reader could take bytes that begin as QXV: every QXV puzzle names its member
// "mx", in single bytes or in UTF-16. The whole file is searched, but at memory speed (glibc's
// search is a quarter quicker than Qt's), and it spares an ipuz file a parse as QXV first, which
// would cost as much as reading it.
bool CouldBeQxv(const QByteArray& bytes) {
    if (!StartsLikeQxv(bytes)) return false;
    if (bytes.startsWith("\xFF\xFE")) return bytes.contains(QByteArrayView("m\0x\0", 4));
    return memmem(bytes.constData(), size_t(bytes.size()), "mx", 2) != nullptr;
}

TPuzzleContent ReadOtherFormat(TFormatReader reader, const QByteArray& bytes, const QString& name) {
    if (bytes.size() > kMaxForeignFileSize)
        throw PuzzleRefusal(name, QStringLiteral("the file is larger than %1 MB, far beyond any "
                                                 "puzzle")
                                      .arg(kMaxForeignFileSize >> 20));
    return reader(bytes, name);
}

}  // namespace

TPuzzleContent ReadPuzzleBytes(const QByteArray& bytes, const QString& name) {
    const TFormatReader other = OtherFormatReader(bytes);
    if (!other && !StartsLikeQxv(bytes))
        throw PuzzleRefusal(name, QStringLiteral("it is not a puzzle file of a kind Plenwick reads "
                                                 "(QXV, Across Lite .puz, ipuz or Crossword "
                                                 "Compiler .jpz)"));
    // Parsing a large ipuz file as QXV first would cost as much as reading it: bytes that
    // cannot be QXV go to their own reader at once.
    if (other && !CouldBeQxv(bytes)) return ReadOtherFormat(other, bytes, name);
    try {
        return ReadQxvBytes(bytes, name);
    } catch (const TError&) {
        if (!other) throw;
        return ReadOtherFormat(other, bytes, name);
    }
}

TPuzzleContent ReadPuzzleFile(const QString& path) {
    const TFileHandle file = OpenRegularFile(path, QStringLiteral("puzzle file"));
    auto tooLarge = [&] {
        return TError(errorkind::kPuzzle,
                      QStringLiteral("%1: the file is larger than %2 MB, far beyond any puzzle")
                          .arg(ShownPath(path))
                          .arg(json::kMaxFileSize >> 20));
    };
    struct stat info {};
    if (fstat(file.fd(), &info) == 0 && info.st_size > json::kMaxFileSize) throw tooLarge();
    // The size is checked again on what was read: the file may grow while it is read.
    QByteArray bytes;
    if (!ReadUpTo(file.fd(), json::kMaxFileSize + 1, &bytes)) {
        const QString reason = SystemReason(errno);
        throw TError(
            errorkind::kRead,
            QStringLiteral("Cannot read puzzle file \"%1\": %2").arg(ShownPath(path), reason));
    }
    if (bytes.size() > json::kMaxFileSize) throw tooLarge();
    return ReadPuzzleBytes(bytes, path);
}

QString UnescapeQuotes(const QString& text) {
    if (!text.contains(u'\\')) return text;
    QString out = text;
    return out.replace(QStringLiteral("\\\""), QStringLiteral("\""));
}

}  // namespace plenwick
