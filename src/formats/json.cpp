/*
 * Turns the bytes of a lenient JSON file into one flat vector of nodes and answers queries on it.
 * Document::Parse widens the bytes to 16-bit characters, then runs Parser, a recursive descent
 * that appends a node per value in document order and decodes escapes inside the same text buffer.
 * A fault throws Failure, which Parse catches and turns into a line and column through Where,
 * counted over the untouched original bytes. Value handles hold just a document pointer and a node
 * index, so they read the nodes and text on demand and need a successful Parse first. The
 * conversions at the end turn a node into an integer, a flag or text.
 */
#include "formats/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

#include "storage/memory.h"

namespace plenwick::json {

namespace {

// Thrown only to leave the recursive descent at the first fault.
struct Failure {
    // Counted in characters from the start of the decoded text, the unit Document::Where takes.
    uint32_t offset;
    QString message;
};

// Just these four characters separate tokens; a no-break space, for example, is ordinary text and
// can begin or end an unquoted value.
inline bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}
inline bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Returns -1 for a character that is no hexadecimal digit, which ParseString reports as a bad
// escape and TextToInteger answers with 0.
inline int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Rounds half to even without depending on the floating-point environment, then saturates.
int64_t RealToInteger(double d) {
    if (std::isnan(d)) return 0;
    double r = std::round(d);  // halves away from zero
    // An exact half that was rounded to an odd number goes back one step towards zero: 2.5 rounds
    // to 3 and becomes 2, -2.5 rounds to -3 and becomes -2, while 3.5 rounds to 4 and stays. For
    // an infinity the difference is NaN, so the test fails and the limits below decide.
    if (std::fabs(d - std::trunc(d)) == 0.5 && std::fmod(r, 2.0) != 0.0) r -= std::copysign(1.0, d);
    // 2^63 is exact in a double; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (r >= kLimit) return std::numeric_limits<int64_t>::max();
    // -2^63 itself is representable, so the comparison is strict here, while the upper one
    // includes its limit.
    if (r < -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

// std::from_chars leaves the value alone when it is out of range; decide from the decimal
// magnitude whether the number overflowed to infinity or underflowed to zero.
double OutOfRangeReal(std::string_view s) {
    // Expects text that ScanNumber has accepted, so malformed input is not reported. The result is
    // an estimate of where the first significant digit stands, which is enough to tell huge from
    // tiny.
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == '-') negative = true, ++i;
    long intDigits = 0;
    // Leading zeros add nothing to the size of a number: "000123" counts three integer digits.
    bool seenNonZero = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (s[i] != '0') seenNonZero = true;
        if (seenNonZero) ++intDigits;
    }
    long fracZeros = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        // Zeros after the point matter just when the integer part is zero, and then only those
        // before the first other digit: "0.001" gives 2.
        bool counting = !seenNonZero;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            if (counting && s[i] == '0')
                ++fracZeros;
            else
                counting = false;
        }
    }
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
        // The exponent stops growing once it has nine digits, so a very long one cannot overflow;
        // later digits are still consumed.
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            if (exponent < 100000000) exponent = exponent * 10 + (s[i] - '0');
        if (expNegative) exponent = -exponent;
    }
    // "1e400" has one integer digit and gives 401, hence infinity. "0.001e-400" has two zeros
    // after the point and gives -402, hence zero.
    const long magnitude = intDigits > 0 ? intDigits + exponent : exponent - fracZeros;
    const double r = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -r : r;
}

// Narrows the number to bytes because std::from_chars takes char, and it reads the point the same
// way in every locale. Numbers of up to 64 characters stay on the stack; longer ones use the
// string.
double ParseReal(const char16_t* p, uint32_t len) {
    char small[64];
    std::string large;
    char* buf = small;
    if (len > sizeof small) {
        large.resize(len);
        buf = large.data();
    }
    for (uint32_t i = 0; i < len; ++i) buf[i] = static_cast<char>(p[i]);  // ASCII only
    double d = 0;
    const auto [end, ec] = std::from_chars(buf, buf + len, d);
    (void)end;
    if (ec == std::errc::result_out_of_range) return OutOfRangeReal(std::string_view(buf, len));
    return d;
}

// The length is in characters, not bytes, and the caller must fill the buffer. The deleter
// releases it through FreeBuffer, the counterpart of AllocateBuffer.
std::unique_ptr<char16_t[], TBufferDeleter> NewText(uint32_t length) {
    return std::unique_ptr<char16_t[], TBufferDeleter>(
        static_cast<char16_t*>(AllocateBuffer(length * sizeof(char16_t))));
}

}  // namespace

// FreeBuffer passes the pointer to std::free, so whatever allocates here has to return memory that
// can be released that way.
void* AllocateBuffer(size_t bytes) {
    return AllocateLargeBlock(bytes);
}

// Works directly on the caller's text and node vector, so both must outlive it. Each parsing
// method starts at p_ and leaves it just after what it consumed, and a fault abandons the parse at
// once, so no method repairs its state before failing.
class Parser {
  public:
    Parser(char16_t* text, uint32_t len,
           std::vector<Document::Node, TBufferAllocator<Document::Node>>& nodes)
        : base_(text), p_(text), end_(text + len), nodes_(nodes) {}

    void ParseDocument() {
        SkipSpace();
        // Reached for an empty file and for one with just spaces and comments. ParseValue reads
        // *p_ without a check, so each caller has to rule out the end first.
        if (p_ == end_) Fail(p_, QStringLiteral("the file holds no value"));
        ParseValue(0, 0);
        // Whatever follows the top-level value is ignored.
    }

  private:
    [[noreturn]] void Fail(const char16_t* at, QString message) {
        throw Failure{static_cast<uint32_t>(at - base_), std::move(message)};
    }

    uint32_t Offset(const char16_t* at) const { return static_cast<uint32_t>(at - base_); }

    // Skips any mix of spaces and comments, looping because more spaces or another comment may
    // follow a comment. A lone "/" is left in place for the caller, where it can begin unquoted
    // text.
    void SkipSpace() {
        for (;;) {
            while (p_ != end_ && IsSpace(*p_)) ++p_;
            if (end_ - p_ < 2 || *p_ != u'/') return;
            if (p_[1] == u'/') {
                p_ += 2;
                while (p_ != end_ && *p_ != u'\n') ++p_;
            } else if (p_[1] == u'*') {
                const char16_t* start = p_;
                p_ += 2;
                for (;;) {
                    // Points at the start of the comment, since the end of the file would not show
                    // which comment was left open.
                    if (end_ - p_ < 2) Fail(start, QStringLiteral("the comment is not closed"));
                    if (p_[0] == u'*' && p_[1] == u'/') break;
                    ++p_;
                }
                p_ += 2;
            } else {
                return;
            }
        }
    }

    // At a value's first character (not a space).
    void ParseValue(uint32_t nameOfs, uint32_t nameLen) {
        // The index, not the reference below, identifies this node across nested parsing:
        // appending children may reallocate the vector and leave references dangling.
        const uint32_t index = static_cast<uint32_t>(nodes_.size());
        Document::Node& node = nodes_.emplace_back();
        node.pos = Offset(p_);
        node.nameOfs = nameOfs;
        node.nameLen = nameLen;
        switch (*p_) {
            case u'{':
                ParseObject(index);
                break;
            case u'[':
                ParseArray(index);
                break;
            case u'"':
            case u'\'': {
                uint32_t ofs, len;
                ParseString(&ofs, &len);
                Document::Node& n = nodes_[index];
                n.type = Type::kString;
                n.v.textOfs = ofs;
                n.len = len;
                break;
            }
            case u',':
            case u']':
            case u'}':
                Fail(p_, QStringLiteral("a value is expected here"));
            default:
                // Passing the reference is possible here because ParseScalar appends no nodes.
                ParseScalar(node);
                break;
        }
        // All descendants are stored by now, so the vector's size is the index just past the
        // subtree. For [1,[2,3],4] the nodes are numbered 0 to 5; the inner array is node 2 and
        // gets next = 5, which leads straight to the 4.
        nodes_[index].next = static_cast<uint32_t>(nodes_.size());
    }

    // Counts the containers open at the moment, which also bounds the recursion of AppendJson over
    // the finished tree. Depth 512 is accepted, the next level is refused.
    void Enter(const char16_t* at) {
        if (++depth_ > kMaxDepth)
            Fail(at,
                 QStringLiteral("arrays and objects are nested more than %1 deep").arg(kMaxDepth));
    }

    // The items of an array or the members of an object, after its opening bracket and up to
    // its closing one; a comma may stand after the last. Returns how many there were.
    template <class TParseItem>
    uint32_t ParseItems(char16_t closer, const QString& endsInside, const QString& expected,
                        TParseItem parseItem) {
        // Must come before the bracket is stepped over, so that a nesting fault points at that
        // bracket.
        Enter(p_);
        ++p_;
        uint32_t count = 0;
        SkipSpace();
        if (p_ != end_ && *p_ == closer) {
            ++p_;
        } else {
            for (;;) {
                // parseItem reads a character right away, so the end has to be ruled out before
                // each call.
                if (p_ == end_) Fail(p_, endsInside);
                parseItem();
                ++count;
                SkipSpace();
                if (p_ == end_) Fail(p_, endsInside);
                if (*p_ == closer) {
                    ++p_;
                    break;
                }
                if (*p_ != u',') Fail(p_, expected);
                ++p_;
                SkipSpace();
                // This accepts a comma after the last item, as in [1,2,]. An empty item such as
                // [1,,2] still fails, because ParseValue refuses to start at a comma.
                if (p_ != end_ && *p_ == closer) {
                    ++p_;
                    break;
                }
            }
        }
        // Leaving the container frees its level, so siblings do not add up towards the limit.
        --depth_;
        return count;
    }

    void ParseArray(uint32_t index) {
        const uint32_t count =
            ParseItems(u']', QStringLiteral("the file ends inside an array"),
                       QStringLiteral("',' or ']' is expected here"), [this] { ParseValue(0, 0); });
        // Looked up after the items are parsed, when the vector has stopped moving for this
        // container. The count covers direct children, not the whole subtree.
        Document::Node& n = nodes_[index];
        n.type = Type::kArray;
        n.len = count;
    }

    void ParseObject(uint32_t index) {
        const QString endsInside = QStringLiteral("the file ends inside an object");
        const uint32_t count =
            ParseItems(u'}', endsInside, QStringLiteral("',' or '}' is expected here"), [&] {
                uint32_t nameOfs, nameLen;
                const char16_t c = *p_;
                if (c == u'"' || c == u'\'') {
                    ParseString(&nameOfs, &nameLen);
                    SkipSpace();
                    if (p_ == end_ || *p_ != u':')
                        Fail(p_, QStringLiteral("':' is expected after the member name"));
                } else if (c == u',' || c == u'{' || c == u'[' || c == u']' || c == u':') {
                    // These characters cannot begin an unquoted name. Refusing them here reports
                    // the fault where it stands instead of taking everything up to some later
                    // colon as the name.
                    Fail(p_, QStringLiteral("a member name is expected here"));
                } else {
                    // An unquoted name runs up to the colon, spaces and all.
                    const char16_t* start = p_;
                    while (p_ != end_ && *p_ != u':') ++p_;
                    if (p_ == end_)
                        Fail(start, QStringLiteral("the member name has no ':' after it"));
                    nameOfs = Offset(start);
                    nameLen = static_cast<uint32_t>(p_ - start);
                }
                ++p_;  // the colon
                SkipSpace();
                if (p_ == end_) Fail(p_, endsInside);
                ParseValue(nameOfs, nameLen);
            });
        Document::Node& n = nodes_[index];
        n.type = Type::kObject;
        n.len = count;
    }

    // At the opening quote. The decoded characters are written over the escaped ones, which
    // takes no room the string did not already have.
    void ParseString(uint32_t* ofs, uint32_t* len) {
        // Remembered for the messages about unclosed text, which point at the opening quote.
        const char16_t* open = p_;
        const char16_t quote = *p_++;
        char16_t* const start = p_;
        while (p_ != end_ && *p_ != quote && *p_ != u'\\') ++p_;
        if (p_ == end_) Fail(open, QStringLiteral("the text is not closed"));
        // Nothing needs copying before the first backslash. From there on, out trails p_, because
        // every escape is at least two characters long and yields one, so unread input is not
        // overwritten.
        char16_t* out = p_;
        while (*p_ != quote) {
            if (*p_ != u'\\') {
                *out++ = *p_++;
            } else {
                if (end_ - p_ < 2) Fail(open, QStringLiteral("the text is not closed"));
                const char16_t e = p_[1];
                p_ += 2;
                switch (e) {
                    case u'b':
                        *out++ = u'\b';
                        break;
                    case u't':
                        *out++ = u'\t';
                        break;
                    case u'n':
                        *out++ = u'\n';
                        break;
                    case u'f':
                        *out++ = u'\f';
                        break;
                    case u'r':
                        *out++ = u'\r';
                        break;
                    case u'u':
                    case u'x': {
                        const int digits = e == u'u' ? 4 : 2;
                        if (end_ - p_ < digits) Fail(p_ - 2, BadEscape(e));
                        unsigned value = 0;
                        for (int i = 0; i < digits; ++i) {
                            const int h = HexDigit(p_[i]);
                            if (h < 0) Fail(p_ - 2, BadEscape(e));
                            value = value * 16 + static_cast<unsigned>(h);
                        }
                        p_ += digits;
                        *out++ = static_cast<char16_t>(value);
                        break;
                    }
                    // Any other escaped character stands for itself, which covers both quotes, the
                    // backslash and the slash.
                    default:
                        *out++ = e;
                        break;
                }
            }
            // The loop condition reads *p_, so the end must be ruled out after every step.
            if (p_ == end_) Fail(open, QStringLiteral("the text is not closed"));
        }
        ++p_;  // closing quote
        *ofs = Offset(start);
        *len = static_cast<uint32_t>(out - start);
    }

    static QString BadEscape(char16_t e) {
        return e == u'u' ? QStringLiteral("\"\\u\" must be followed by four hexadecimal digits")
                         : QStringLiteral("\"\\x\" must be followed by two hexadecimal digits");
    }

    // A number or literal must end where a value may end; "12abc", "trueish" or "0x10" are
    // unquoted text instead. Checking only the next character keeps "[1 2]" a missing comma,
    // which is the more likely fault, rather than the text "1 2".
    bool EndsValue() const {
        if (p_ == end_) return true;
        const char16_t c = *p_;
        if (IsSpace(c) || c == u',' || c == u']' || c == u'}') return true;
        return c == u'/' && end_ - p_ >= 2 && (p_[1] == u'/' || p_[1] == u'*');
    }

    // Moves p_ just on a match and does not look at what follows: "nullable" matches "null" here,
    // then EndsValue refuses it and ParseScalar starts over as unquoted text.
    bool Literal(std::u16string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size()) return false;
        if (std::u16string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    // A number, true, false, null, or else unquoted text.
    void ParseScalar(Document::Node& node) {
        char16_t* const start = p_;
        const char16_t c = *p_;
        if (c == u't' || c == u'f' || c == u'n') {
            Type type = Type::kNull;
            bool matched = false;
            if (Literal(u"true"))
                type = Type::kTrue, matched = true;
            else if (Literal(u"false"))
                type = Type::kFalse, matched = true;
            else if (Literal(u"null"))
                matched = true;
            if (matched && EndsValue()) {
                node.type = type;
                return;
            }
            p_ = start;
        } else if (c == u'-' || IsDigit(c)) {
            // Most numbers in a puzzle are short plain integers: take them in one pass.
            const bool negative = c == u'-';
            char16_t* q = p_ + negative;
            char16_t* const digits = q;
            uint64_t magnitude = 0;
            // Eighteen digits stay below 10^18, so neither the magnitude nor its negation can
            // overflow an int64_t. A longer number stops at another digit and takes the general
            // path below.
            while (q != end_ && IsDigit(*q) && q - digits < 18)
                magnitude = magnitude * 10 + (*q++ - u'0');
            // Fractions and exponents are left to ScanNumber, and so is a number that runs to the
            // very end of the text, where *q could not be read.
            if (q != digits && q != end_ && *q != u'.' && *q != u'e' && *q != u'E' &&
                !IsDigit(*q)) {
                p_ = q;
                if (EndsValue()) {
                    node.type = Type::kInteger;
                    node.v.integer = negative ? -static_cast<int64_t>(magnitude)
                                              : static_cast<int64_t>(magnitude);
                    // The length includes the sign, since AppendJson repeats the number from pos
                    // exactly as it was written.
                    node.len = static_cast<uint32_t>(q - start);
                    return;
                }
                p_ = start;
            }
            if (ScanNumber() && EndsValue()) {
                MakeNumber(node, start);
                return;
            }
            p_ = start;
        }
        // Unquoted text: up to the next comma or closing bracket, without trailing spaces and
        // line breaks. It starts at a non-space, so it is never empty.
        while (p_ != end_ && *p_ != u',' && *p_ != u']' && *p_ != u'}') ++p_;
        const char16_t* last = p_;
        while (IsSpace(last[-1])) --last;
        node.type = Type::kString;
        node.v.textOfs = Offset(start);
        node.len = static_cast<uint32_t>(last - start);
    }

    // JSON number grammar, leading zeros allowed.
    bool ScanNumber() {
        if (*p_ == u'-') ++p_;
        if (p_ == end_ || !IsDigit(*p_)) return false;
        while (p_ != end_ && IsDigit(*p_)) ++p_;
        if (p_ != end_ && *p_ == u'.') {
            ++p_;
            if (p_ == end_ || !IsDigit(*p_)) return false;
            while (p_ != end_ && IsDigit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == u'e' || *p_ == u'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == u'+' || *p_ == u'-')) ++p_;
            if (p_ == end_ || !IsDigit(*p_)) return false;
            while (p_ != end_ && IsDigit(*p_)) ++p_;
        }
        return true;
    }

    void MakeNumber(Document::Node& node, const char16_t* start) {
        const uint32_t len = static_cast<uint32_t>(p_ - start);
        node.len = len;
        const char16_t* q = start;
        const bool negative = *q == u'-';
        if (negative) ++q;
        // Integers that fit 64 bits stay exact; everything else is a double.
        uint64_t magnitude = 0;
        bool fits = true;
        for (; q != p_ && IsDigit(*q); ++q) {
            const unsigned d = *q - u'0';
            // Tests before multiplying whether the next digit still fits. Once it does not, the
            // magnitude wraps, which is harmless because fits stays false and the value is not
            // used.
            if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) fits = false;
            magnitude = magnitude * 10 + d;
        }
        // The negative side reaches one further: -9223372036854775808 stays an integer, while
        // 9223372036854775808 becomes a double.
        const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
        // q falls short of p_ when a point or an exponent follows the digits, so "1e2" is stored
        // as the real 100 although its value is whole.
        if (q == p_ && fits && magnitude <= limit) {
            node.type = Type::kInteger;
            // Modular conversion is well defined; -2^63 arrives through 0 - 2^63.
            node.v.integer =
                negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        } else {
            node.type = Type::kReal;
            node.v.real = ParseReal(start, len);
        }
    }

    char16_t* base_;
    char16_t* p_;
    char16_t* end_;
    std::vector<Document::Node, TBufferAllocator<Document::Node>>& nodes_;
    int depth_ = 0;
};

// Can be called again on the same object, which replaces the text and nodes. Value handles from
// before must be dropped, as their indices would then refer to the new nodes.
bool Document::Parse(const QByteArray& bytes, Error* error) {
    nodes_.clear();
    text_.reset();
    textLen_ = 0;
    bytes_ = bytes;
    utf16_ = false;
    textStart_ = 0;

    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    auto fail = [&](const QString& message, uint32_t offset) {
        // Where needs bytes_, utf16_ and textStart_ as they are for this file, so they are set
        // before a fault can be reported. Clearing the nodes is what makes Root absent after a
        // failure.
        const Position at = Where(offset);
        nodes_.clear();
        if (error) *error = Error{message, at.line, at.column};
        return false;
    };
    if (size >= 3 && raw[0] == 0xEF && raw[1] == 0xBB && raw[2] == 0xBF)
        return fail(QStringLiteral("the file starts with a UTF-8 byte-order mark, which cannot be "
                                   "read; save it as UTF-16 or without the mark"),
                    0);
    // This limit also keeps every size and offset within the 32-bit fields of the nodes.
    if (size > kMaxFileSize)
        return fail(QStringLiteral("the file is larger than %1 MB, far beyond any puzzle")
                        .arg(kMaxFileSize >> 20),
                    0);

    if (size >= 2 && raw[0] == 0xFF && raw[1] == 0xFE) {
        utf16_ = true;
        textStart_ = 2;
        textLen_ = static_cast<uint32_t>((size - 2) / 2);  // an odd last byte is dropped
        text_ = NewText(textLen_ + 1);
        for (uint32_t i = 0; i < textLen_; ++i)
            text_[i] = static_cast<char16_t>(raw[2 + 2 * i] | (raw[3 + 2 * i] << 8));
    } else {
        textLen_ = static_cast<uint32_t>(size);
        text_ = NewText(textLen_ + 1);
        // Each byte becomes the character of the same number, so 0xE9 turns into U+00E9, and a
        // character offset is also a byte offset.
        for (uint32_t i = 0; i < textLen_; ++i) text_[i] = raw[i];
    }

    // A puzzle has roughly one value per eight characters; avoid most regrowth.
    nodes_.reserve(textLen_ / 8 + 4);
    Parser parser(text_.get(), textLen_, nodes_);
    try {
        parser.ParseDocument();
    } catch (const Failure& f) {
        return fail(f.message, f.offset);
    }
    return true;
}

Position Document::Where(uint32_t offset) const {
    // Counted over the original bytes: strings have been decoded in place since, and a decoded
    // "\n" must not count as a line break.
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes_.constData()) + textStart_;
    Position at{1, 1};
    for (uint32_t i = 0; i < offset; ++i) {
        const unsigned c = utf16_ ? raw[2 * i] | (raw[2 * i + 1] << 8) : raw[i];
        if (c == u'\n') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
    }
    return at;
}

// ---- Value ----

Value Value::Member(std::u16string_view name) const {
    if (!IsObject()) return {};
    const auto& nodes = doc_->nodes_;
    const char16_t* text = doc_->text_.get();
    uint32_t found = 0;
    bool any = false;
    // Children start right after the container's node, and following next steps over nested
    // subtrees, so names deeper down are not compared. The loop runs on after a match so that the
    // last duplicate wins.
    for (uint32_t i = index_ + 1, end = nodes[index_].next; i < end; i = nodes[i].next) {
        const Document::Node& n = nodes[i];
        if (n.nameLen == name.size() && std::u16string_view(text + n.nameOfs, n.nameLen) == name)
            found = i, any = true;
    }
    return any ? Value(doc_, found) : Value();
}

Position Value::Where() const {
    if (IsAbsent()) return {};
    return doc_->Where(doc_->nodes_[index_].pos);
}

int64_t Value::ConvertToInteger() const {
    if (IsAbsent()) return 0;
    const Document::Node& n = doc_->nodes_[index_];
    switch (n.type) {
        case Type::kInteger:
            return n.v.integer;
        case Type::kReal:
            return RealToInteger(n.v.real);
        case Type::kTrue:
            return 1;
        case Type::kString:
            // Covers unquoted forms too: 0x10 in a file is kept as text by ParseScalar and becomes
            // 16 here.
            return TextToInteger(String());
        default:
            return 0;
    }
}

bool Value::ToFlag() const {
    if (IsAbsent()) return false;
    const Document::Node& n = doc_->nodes_[index_];
    switch (n.type) {
        case Type::kFalse:
        case Type::kNull:
            return false;
        case Type::kInteger:
            return n.v.integer != 0;
        case Type::kReal:
            return n.v.real != 0.0;
        case Type::kString:
            // Only the length counts, so the quoted texts "false" and "0" are both true.
            return n.len != 0;
        // True itself lands here, and so do arrays and objects, even empty ones.
        default:
            return true;
    }
}

QString Value::ToText() const {
    if (IsAbsent()) return {};
    if (type() == Type::kString) {
        const std::u16string_view s = String();
        // Copies the characters, so the result does not depend on the document staying alive.
        return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
    }
    QString out;
    AppendJson(out);
    return out;
}

namespace {
void AppendQuoted(QString& out, std::u16string_view s) {
    out += u'"';
    for (const char16_t c : s) {
        switch (c) {
            case u'"':
                out += u"\\\"";
                break;
            case u'\\':
                out += u"\\\\";
                break;
            case u'\b':
                out += u"\\b";
                break;
            case u'\f':
                out += u"\\f";
                break;
            case u'\n':
                out += u"\\n";
                break;
            case u'\r':
                out += u"\\r";
                break;
            case u'\t':
                out += u"\\t";
                break;
            default:
                if (c < 0x20)
                    out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
                else
                    out += QChar(c);
        }
    }
    out += u'"';
}
}  // namespace

// Must not be called on an absent value, as it reads the node unchecked; ToText tests for that
// first, and iteration yields present values.
void Value::AppendJson(QString& out) const {
    const Document::Node& n = doc_->nodes_[index_];
    switch (n.type) {
        case Type::kNull:
            out += u"null";
            break;
        case Type::kFalse:
            out += u"false";
            break;
        case Type::kTrue:
            out += u"true";
            break;
        case Type::kInteger:
        case Type::kReal:
            // Number characters still stand as the file had them, because decoding in place
            // changes just the inside of quoted strings.
            out += QStringView(doc_->text_.get() + n.pos, n.len);
            break;
        case Type::kString:
            AppendQuoted(out, String());
            break;
        case Type::kArray: {
            out += u'[';
            bool first = true;
            for (const Value element : *this) {
                if (!first) out += u',';
                first = false;
                element.AppendJson(out);
            }
            out += u']';
            break;
        }
        case Type::kObject: {
            // A repeated name counts once, with its last value.
            std::unordered_map<std::u16string_view, uint32_t> last;
            // Later duplicates overwrite earlier ones, leaving the index of the last member for
            // each name. The keys are views into the document's text, so no names are copied.
            for (const Value member : *this) last[member.Name()] = member.index_;
            out += u'{';
            bool first = true;
            for (const Value member : *this) {
                // A repeated name therefore appears at its last position: {"a":1,"b":2,"a":3} is
                // written as {"b":2,"a":3}.
                if (last[member.Name()] != member.index_) continue;
                if (!first) out += u',';
                first = false;
                AppendQuoted(out, member.Name());
                out += u':';
                member.AppendJson(out);
            }
            out += u'}';
            break;
        }
    }
}

int64_t TextToInteger(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool negative = false;
    // The sign comes before any hexadecimal prefix, so "-$10" gives -16.
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    bool hex = false;
    if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Empty text, a bare sign and a bare prefix such as "0x" end here.
    if (i == s.size()) return 0;
    uint64_t magnitude = 0;
    if (hex) {
        // Up to 64 bits, taken as the two's-complement pattern.
        for (; i < s.size(); ++i) {
            const int h = HexDigit(s[i]);
            // A set bit in the top four would be shifted out by the next digit, so such a number
            // counts as too large. Leading zeros do not use up room. "$FFFFFFFFFFFFFFFF" just fits
            // and gives -1.
            if (h < 0 || magnitude >> 60) return 0;
            magnitude = magnitude * 16 + static_cast<unsigned>(h);
        }
    } else {
        for (; i < s.size(); ++i) {
            if (!IsDigit(s[i])) return 0;
            const unsigned d = s[i] - u'0';
            // The bound is 2^63 rather than the largest positive value, so that
            // "-9223372036854775808" gets through; the test after the loop then rejects 2^63
            // without a minus sign.
            if (magnitude > ((uint64_t{1} << 63) - d) / 10) return 0;  // beyond 64 bits
            magnitude = magnitude * 10 + d;
        }
        if (!negative && magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return 0;
    }
    // Negating in unsigned arithmetic avoids signed overflow for a magnitude of 2^63.
    const uint64_t value = negative ? 0 - magnitude : magnitude;
    return static_cast<int64_t>(value);
}

}  // namespace plenwick::json
