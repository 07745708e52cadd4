#include "formats/formatrules.h"

#include <QHash>
#include <algorithm>

#include "storage/files.h"

namespace plenwick {

namespace {

// Letters with a stroke or a ligature, which have no decomposition into a base letter.
char16_t BaseOfUndecomposable(char16_t c) {
    switch (c) {
        case u'ß':
        case u'ẞ':
            return u'S';
        case u'Æ':
        case u'æ':
            return u'A';
        case u'Œ':
        case u'œ':
        case u'Ø':
        case u'ø':
            return u'O';
        case u'Ł':
        case u'ł':
            return u'L';
        case u'Đ':
        case u'đ':
        case u'Ð':
        case u'ð':
            return u'D';
        case u'Þ':
        case u'þ':
            return u'T';
        case u'Ħ':
        case u'ħ':
            return u'H';
        case u'ı':
            return u'I';
        default:
            return 0;
    }
}

// Inline tags clue writers use; others are shown as written.
bool IsInlineTag(QStringView name) {
    static const QStringList kTags = {
        QStringLiteral("b"),    QStringLiteral("i"),      QStringLiteral("u"),
        QStringLiteral("s"),    QStringLiteral("em"),     QStringLiteral("strong"),
        QStringLiteral("sup"),  QStringLiteral("sub"),    QStringLiteral("br"),
        QStringLiteral("span"), QStringLiteral("font"),   QStringLiteral("a"),
        QStringLiteral("p"),    QStringLiteral("div"),    QStringLiteral("small"),
        QStringLiteral("big"),  QStringLiteral("strike"), QStringLiteral("del"),
        QStringLiteral("ins"),  QStringLiteral("tt"),     QStringLiteral("code"),
        QStringLiteral("mark"), QStringLiteral("cite"),   QStringLiteral("q")};
    for (const QString& tag : kTags)
        if (name.compare(tag, Qt::CaseInsensitive) == 0) return true;
    return false;
}

const QHash<QString, char16_t>& NamedEntities() {
    static const QHash<QString, char16_t> kEntities = {
        {QStringLiteral("amp"), u'&'},     {QStringLiteral("lt"), u'<'},
        {QStringLiteral("gt"), u'>'},      {QStringLiteral("quot"), u'"'},
        {QStringLiteral("apos"), u'\''},   {QStringLiteral("nbsp"), u' '},
        {QStringLiteral("excl"), u'!'},    {QStringLiteral("hellip"), u'…'},
        {QStringLiteral("mdash"), u'—'},   {QStringLiteral("ndash"), u'–'},
        {QStringLiteral("lsquo"), u'‘'},   {QStringLiteral("rsquo"), u'’'},
        {QStringLiteral("ldquo"), u'“'},   {QStringLiteral("rdquo"), u'”'},
        {QStringLiteral("eacute"), u'é'},  {QStringLiteral("egrave"), u'è'},
        {QStringLiteral("aacute"), u'á'},  {QStringLiteral("iacute"), u'í'},
        {QStringLiteral("oacute"), u'ó'},  {QStringLiteral("uacute"), u'ú'},
        {QStringLiteral("ntilde"), u'ñ'},  {QStringLiteral("uuml"), u'ü'},
        {QStringLiteral("ouml"), u'ö'},    {QStringLiteral("auml"), u'ä'},
        {QStringLiteral("ccedil"), u'ç'},  {QStringLiteral("deg"), u'°'},
        {QStringLiteral("copy"), u'©'},    {QStringLiteral("times"), u'×'},
        {QStringLiteral("frac12"), u'½'},  {QStringLiteral("pound"), u'£'},
        {QStringLiteral("euro"), u'€'},    {QStringLiteral("cent"), u'¢'},
        {QStringLiteral("sect"), u'§'},    {QStringLiteral("para"), u'¶'},
        {QStringLiteral("middot"), u'·'},  {QStringLiteral("bull"), u'•'},
        {QStringLiteral("laquo"), u'«'},   {QStringLiteral("raquo"), u'»'},
        {QStringLiteral("iexcl"), u'¡'},   {QStringLiteral("iquest"), u'¿'},
        {QStringLiteral("shy"), u'\u00AD'}};
    return kEntities;
}

// The character of a reference at text[at] == '&', and the length of the reference; 0 length
// when it is none.
qsizetype ReadEntity(QStringView text, qsizetype at, QString* out) {
    // Looked for only as far as the longest reference reaches, so that a text of many "&"
    // is not searched to its end from each of them.
    const qsizetype end = text.mid(at + 1, 12).indexOf(u';');
    if (end < 0) return 0;
    const qsizetype semicolon = at + 1 + end;
    const QStringView body = text.mid(at + 1, semicolon - at - 1);
    if (body.size() >= 2 && body[0] == u'#') {
        bool ok = false;
        const uint code = body[1] == u'x' || body[1] == u'X' ? body.mid(2).toUInt(&ok, 16)
                                                             : body.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
        *out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        return semicolon - at + 1;
    }
    const auto found = NamedEntities().constFind(body.toString());
    if (found == NamedEntities().constEnd()) return 0;
    *out += QChar(*found);
    return semicolon - at + 1;
}

// The length of an inline tag at text[at] == '<', or 0 when it is none.
qsizetype InlineTagLength(QStringView text, qsizetype at) {
    qsizetype i = at + 1;
    if (i < text.size() && text[i] == u'/') ++i;
    const qsizetype nameStart = i;
    while (i < text.size() && i - nameStart < 8 && text[i].isLetterOrNumber() &&
           text[i].unicode() < 128)
        ++i;
    if (i == nameStart || !IsInlineTag(text.mid(nameStart, i - nameStart))) return 0;
    // A tag with its attributes fits in a few hundred characters; looking no further keeps a
    // text of many "<b" from being searched to its end from each of them.
    const qsizetype found = text.mid(i, 512).indexOf(u'>');
    if (found < 0) return 0;
    const qsizetype close = i + found;
    // Attributes may follow the name, but no other tag may start inside.
    if (text.mid(i, close - i).contains(u'<')) return 0;
    if (i < close && !text[i].isSpace() && text[i] != u'/') return 0;
    return close - at + 1;
}

bool IsBlockAt(const TPuzzleContent& p, int column, int row) {
    return !p.IsInside(column, row) || !p.IsLetterCell(column, row);
}

}  // namespace

TError PuzzleRefusal(const QString& name, const QString& reason) {
    return TError(errorkind::kPuzzle, ShownPath(name) + QStringLiteral(": ") + reason);
}

char16_t AnswerLetter(QStringView answer) {
    if (answer.isEmpty()) return 0;
    const char16_t first = answer[0].unicode();
    if (QChar::isHighSurrogate(first) || QChar::isLowSurrogate(first)) return u'\uFFFD';
    if (first <= 0x20 || (first >= 0x7F && first <= 0x9F)) return 0;
    if (first < 0x7F) return first >= u'a' && first <= u'z' ? char16_t(first - 0x20) : first;
    if (const char16_t base = BaseOfUndecomposable(first)) return base;
    const QString decomposed = QString(QChar(first)).normalized(QString::NormalizationForm_KD);
    if (!decomposed.isEmpty()) {
        const char16_t base = decomposed[0].toUpper().unicode();
        if (base >= u'A' && base <= u'Z') return base;
    }
    const char16_t upper = QChar(first).toUpper().unicode();
    return upper;
}

bool IsTypeableAnswer(char16_t letter) {
    return letter > 0x20 && letter < 0x7F && !(letter >= u'a' && letter <= u'z');
}

QString PlainClueText(QStringView html, bool decodeEntities) {
    QString out;
    out.reserve(html.size());
    for (qsizetype i = 0; i < html.size();) {
        const QChar c = html[i];
        if (c == u'<') {
            if (const qsizetype n = InlineTagLength(html, i)) {
                const QStringView tag = html.mid(i + 1, n - 2);
                if (tag.startsWith(u"br", Qt::CaseInsensitive)) out += u' ';
                i += n;
                continue;
            }
        } else if (c == u'&' && decodeEntities) {
            if (const qsizetype n = ReadEntity(html, i, &out)) {
                i += n;
                continue;
            }
        } else if (c == u'\n' || c == u'\r' || c == u'\t') {
            out += u' ';
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return out.simplified();
}

QString FromWindows1252(const QByteArray& bytes) {
    // 0x80-0x9F; the five the code page leaves undefined keep their Latin-1 code.
    static constexpr char16_t kHigh[32] = {u'€', 0x81, u'‚', u'ƒ', u'„', u'…', u'†', u'‡',
                                           u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x8D, u'Ž', 0x8F,
                                           0x90, u'‘', u'’', u'“', u'”', u'•', u'–', u'—',
                                           u'˜', u'™', u'š', u'›', u'œ', 0x9D, u'ž', u'Ÿ'};
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        o[i] = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b);
    }
    return out;
}

int RunLength(const TPuzzleContent& p, bool across, int column, int row) {
    if (IsBlockAt(p, column, row)) return 0;
    int length = 1;
    for (;;) {
        const int c = across ? column + length : column;
        const int r = across ? row : row + length;
        if (IsBlockAt(p, c, r)) break;
        if (across ? p.HasDottedLeftEdge(c, r) : p.HasDottedTopEdge(c, r)) break;
        ++length;
    }
    return length;
}

std::vector<TNumberedWord> NumberGrid(const TPuzzleContent& p, std::vector<uint16_t>* cellNumbers) {
    std::vector<TNumberedWord> across, down;
    cellNumbers->assign(size_t(p.rows) * p.columns, 0);
    int number = 0;
    for (int row = 0; row < p.rows; ++row) {
        for (int column = 0; column < p.columns; ++column) {
            if (IsBlockAt(p, column, row)) continue;
            const bool startsAcross =
                IsBlockAt(p, column - 1, row) || p.HasDottedLeftEdge(column, row);
            const bool startsDown =
                IsBlockAt(p, column, row - 1) || p.HasDottedTopEdge(column, row);
            const int acrossLength = startsAcross ? RunLength(p, true, column, row) : 0;
            const int downLength = startsDown ? RunLength(p, false, column, row) : 0;
            if (acrossLength < 2 && downLength < 2) continue;
            ++number;
            (*cellNumbers)[size_t(row) * p.columns + column] = uint16_t(number);
            if (acrossLength >= 2) across.push_back({number, true, row, column, acrossLength});
            if (downLength >= 2) down.push_back({number, false, row, column, downLength});
        }
    }
    std::vector<TNumberedWord> words;
    words.reserve(across.size() + down.size());
    // Both lists are in number order; for one number the across word comes first.
    std::merge(across.begin(), across.end(), down.begin(), down.end(), std::back_inserter(words),
               [](const TNumberedWord& a, const TNumberedWord& b) { return a.number < b.number; });
    return words;
}

void AddBarLeftOf(TPuzzleContent& p, int column, int row, std::vector<uint8_t>& seen) {
    if (column <= 0 || column >= p.columns || row < 0 || row >= p.rows) return;
    uint8_t& bits = seen[size_t(row) * p.columns + column];
    if (bits & 1) return;
    bits |= 1;
    p.dottedLeftEdges.push_back({uint8_t(column), uint8_t(row)});
}

void AddBarAbove(TPuzzleContent& p, int column, int row, std::vector<uint8_t>& seen) {
    if (row <= 0 || row >= p.rows || column < 0 || column >= p.columns) return;
    uint8_t& bits = seen[size_t(row) * p.columns + column];
    if (bits & 2) return;
    bits |= 2;
    p.dottedTopEdges.push_back({uint8_t(column), uint8_t(row)});
}

void WarnAboutUntypeableAnswers(TPuzzleContent& p) {
    int count = 0;
    QString example;
    for (char16_t c : p.solution.Cells()) {
        if (c == kSpace || IsTypeableAnswer(c)) continue;
        if (count++ == 0) example = QChar(c);
    }
    if (count == 0) return;
    p.openingWarnings.append(
        QStringLiteral("%1 %2 an answer no key can type (such as \"%3\"); only revealing "
                       "fills %4.")
            .arg(count)
            .arg(count == 1 ? QStringLiteral("cell holds") : QStringLiteral("cells hold"))
            .arg(example)
            .arg(count == 1 ? QStringLiteral("it") : QStringLiteral("them")));
}

}  // namespace plenwick
