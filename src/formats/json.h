#pragma once

// The lenient JSON dialect puzzle files are written in. Beyond plain JSON it accepts comments,
// apostrophe strings, \x escapes, unquoted names and values, trailing commas and anything after
// the top-level value. Text is either UTF-16LE (after FF FE) or one byte per character.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace plenwick::json {

// Nesting deeper than this is refused, so that a hostile file cannot exhaust the stack.
inline constexpr int kMaxDepth = 512;

// Larger files are refused before decoding. The largest grid with long clues stays far below;
// the value tree can take several times the file's size.
inline constexpr qsizetype kMaxFileSize = qsizetype{64} << 20;

enum class Type : uint8_t { kNull, kFalse, kTrue, kInteger, kReal, kString, kArray, kObject };

struct Error {
    QString message;
    int line = 0;    // 1-based
    int column = 0;  // 1-based, in characters of the decoded text
};

struct Position {
    int line = 0;
    int column = 0;
};

class Document;

// Memory for a document's buffers, which for a large puzzle are megabytes written once from
// start to end: see AllocateLargeBlock, whose huge pages pay for themselves here.
void* AllocateBuffer(size_t bytes);
inline void FreeBuffer(void* buffer) {
    std::free(buffer);
}

template <class T>
struct TBufferAllocator {
    using value_type = T;
    TBufferAllocator() = default;
    template <class U>
    TBufferAllocator(const TBufferAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateBuffer(n * sizeof(T))); }
    void deallocate(T* p, size_t) { FreeBuffer(p); }
    template <class U>
    bool operator==(const TBufferAllocator<U>&) const {
        return true;
    }
};

struct TBufferDeleter {
    void operator()(void* buffer) const { FreeBuffer(buffer); }
};

// A handle on one value of a Document; valid only while the Document lives. A default or a
// failed lookup gives an absent value (IsAbsent), whose conversions all give "nothing".
class Value {
  public:
    Value() = default;

    bool IsAbsent() const { return doc_ == nullptr; }
    Type type() const;
    bool IsArray() const { return !IsAbsent() && type() == Type::kArray; }
    bool IsObject() const { return !IsAbsent() && type() == Type::kObject; }
    bool IsString() const { return !IsAbsent() && type() == Type::kString; }

    // Number of elements or members; 0 for anything else.
    uint32_t Size() const;
    // The member's name when this value was found in an object.
    std::u16string_view Name() const;
    // Characters of a text value; empty for anything else.
    std::u16string_view String() const;
    // The last member of that exact name, or an absent value.
    Value Member(std::u16string_view name) const;
    // Where the value starts in the file.
    Position Where() const;

    // The conversions a reader asks for. Integer: integers as they are; fractions rounded to the
    // nearest, halves to even; true 1, false 0; text read whole as a decimal or "$"/"x"/"0x"
    // hexadecimal integer, else 0; anything else 0. Numbers beyond the 64-bit range saturate at
    // its ends, so "low 8 bits" of a huge value is well defined (255 above, 0 below).
    int64_t ToInteger() const;  // inline fast path for plain integers
    // False for false, null, zero and empty text; true for everything else.
    bool ToFlag() const;
    // Text as it is; any other value as JSON (numbers exactly as written in the file).
    QString ToText() const;

    class Iterator {
      public:
        Value operator*() const { return Value(doc_, index_); }
        Iterator& operator++();
        bool operator!=(const Iterator& o) const { return index_ != o.index_; }

      private:
        friend class Value;
        Iterator(const Document* doc, uint32_t index) : doc_(doc), index_(index) {}
        const Document* doc_;
        uint32_t index_;
    };
    // Elements of an array or members of an object, in file order (duplicates included).
    Iterator begin() const;
    Iterator end() const;

  private:
    friend class Document;
    Value(const Document* doc, uint32_t index) : doc_(doc), index_(index) {}
    void AppendJson(QString& out) const;
    int64_t ConvertToInteger() const;

    const Document* doc_ = nullptr;
    uint32_t index_ = 0;
};

class Document {
  public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Reads the bytes of a file. On failure returns false and describes the first fault in
    // `error`; the document is then empty.
    bool Parse(const QByteArray& bytes, Error* error);

    Value Root() const { return nodes_.empty() ? Value() : Value(this, 0); }
    // Line and column of a character offset in the decoded text.
    Position Where(uint32_t offset) const;

    // Values are stored in one flat vector in document order; a container's elements follow it
    // directly and `next` skips over a whole subtree.
    struct Node {
        Type type = Type::kNull;
        uint32_t pos = 0;      // offset of the value's first character in the text
        uint32_t next = 0;     // index of the node after this value's subtree
        uint32_t nameOfs = 0;  // member name, when the value sits in an object
        uint32_t nameLen = 0;
        uint32_t len = 0;  // characters of a text or a number as written; children of a container
        union {
            int64_t integer;
            double real;
            uint32_t textOfs;  // where a text's decoded characters start
        } v = {0};
    };

  private:
    friend class Value;
    friend class Parser;

    QByteArray bytes_;   // the file as given, for line and column of errors
    int textStart_ = 0;  // bytes before the text (the FF FE mark)
    bool utf16_ = false;
    // Decoded characters; escaped strings are decoded in place, which never lengthens them.
    std::unique_ptr<char16_t[], TBufferDeleter> text_;
    uint32_t textLen_ = 0;
    std::vector<Node, TBufferAllocator<Node>> nodes_;
};

// The accessors a reader calls once per member, inline so that walking a large file costs
// little beyond the parse itself.

inline Type Value::type() const {
    return doc_->nodes_[index_].type;
}

inline uint32_t Value::Size() const {
    if (IsAbsent()) return 0;
    const Document::Node& n = doc_->nodes_[index_];
    return n.type == Type::kArray || n.type == Type::kObject ? n.len : 0;
}

inline std::u16string_view Value::Name() const {
    if (IsAbsent()) return {};
    const Document::Node& n = doc_->nodes_[index_];
    return std::u16string_view(doc_->text_.get() + n.nameOfs, n.nameLen);
}

inline std::u16string_view Value::String() const {
    if (IsAbsent()) return {};
    const Document::Node& n = doc_->nodes_[index_];
    if (n.type != Type::kString) return {};
    return std::u16string_view(doc_->text_.get() + n.v.textOfs, n.len);
}

inline int64_t Value::ToInteger() const {
    if (!IsAbsent()) {
        const Document::Node& n = doc_->nodes_[index_];
        if (n.type == Type::kInteger) return n.v.integer;
    }
    return ConvertToInteger();
}

inline Value::Iterator& Value::Iterator::operator++() {
    index_ = doc_->nodes_[index_].next;
    return *this;
}

inline Value::Iterator Value::begin() const {
    if (Size() == 0) return end();
    return Iterator(doc_, index_ + 1);
}

inline Value::Iterator Value::end() const {
    if (IsAbsent()) return Iterator(nullptr, 0);
    return Iterator(doc_, doc_->nodes_[index_].next);
}

// Reads a text as an integer the way member values are converted: optional leading spaces,
// optional sign, then decimal digits or "$", "x", "0x" and hexadecimal digits, and nothing else.
// Anything else, or a decimal number outside the 64-bit range, gives 0.
int64_t TextToInteger(std::u16string_view text);

}  // namespace plenwick::json
