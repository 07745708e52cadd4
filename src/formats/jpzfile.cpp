/*
 * Turns the bytes of a crossword, plain XML or zipped, into a TPuzzleContent. ReadJpzBytes unzips
 * where needed and has Document parse the XML through libxml2's callbacks into a flat array of
 * Elements; Reader then walks that tree for the grid, the words and the clues, in that order,
 * since the later steps look up what the earlier ones stored. Names are compared as pointers into
 * the parser's dictionary and attribute values are views into one buffer, so the Document must
 * outlive whatever reads from it. A file that breaks the rules ends in a PuzzleRefusal that gives
 * the reason.
 */
#include "formats/jpzfile.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include <QByteArrayView>
#include <QPoint>
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "formats/formatrules.h"
#include "formats/ziparchive.h"
#include "storage/sharedlibrary.h"

namespace plenwick {

namespace {

// The second signature is that of the end record, with which a zip archive without entries begins.
bool IsZip(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

// The part of libxml2's interface the reader takes. libxml2 is loaded when the first XML
// puzzle is opened, not at every start: few players ever open one.
#define PLENWICK_XML_FUNCTIONS(X) \
    X(xmlInitParser)              \
    X(xmlSAXVersion)              \
    X(xmlSAX2EntityDecl)          \
    X(xmlCreatePushParserCtxt)    \
    X(xmlCtxtUseOptions)          \
    X(xmlParseChunk)              \
    X(xmlStopParser)              \
    X(xmlCtxtGetLastError)        \
    X(xmlDictLookup)              \
    X(xmlFreeDoc)                 \
    X(xmlFreeParserCtxt)          \
    X(xmlSetGenericErrorFunc)
// The functions are called through members of the same names, so one that the reader starts to use
// has to be added to the list above.
PLENWICK_LATE_LIBRARY(TXmlLibrary, PLENWICK_XML_FUNCTIONS)

void IgnoreXmlMessage(void*, const char*, ...) {}

// The static local loads the library once, on the first call, even if several threads arrive
// together. A failed load is kept as well: later calls see the same loadError and do not try
// again.
const TXmlLibrary& Xml() {
    static const TXmlLibrary library = [] {
        TXmlLibrary loaded = LoadLateLibrary<TXmlLibrary>({"libxml2.so.2", "libxml2.so"});
        // After a failed load there is no function to call, so the set-up depends on loadError
        // being empty.
        if (loaded.loadError.isEmpty()) loaded.xmlInitParser();
        return loaded;
    }();
    return library;
}

// Deeper nesting than any puzzle needs is refused, so the tree stays small to walk.
constexpr int kMaxDepth = 64;

// The element and attribute names the reader asks for.
enum class Name : uint8_t {
    // The order must match kNames below, because Document stores the address of kNames[i] in
    // names_[i] and NameOf reads it back by enumerator.
    CrosswordCompiler,
    CrosswordCompilerApplet,
    RectangularPuzzle,
    Crossword,
    Metadata,
    Instructions,
    Diagramless,
    Title,
    Creator,
    Copyright,
    Description,
    Grid,
    Cell,
    Word,  // an element, and the attribute by which a clue names its word
    Cells,
    Clues,
    Clue,
    X,
    Y,
    Width,
    Height,
    Id,
    Type,
    Solution,
    Number,
    BackgroundShape,
    TopBar,
    BottomBar,
    LeftBar,
    RightBar,
    SolveState,
    Hint,
    Format,
    // Not a name but the number of them, which sizes the tables indexed by Name; it has to stay
    // last.
    Count
};
constexpr const char* kNames[] = {"crossword-compiler",
                                  "crossword-compiler-applet",
                                  "rectangular-puzzle",
                                  "crossword",
                                  "metadata",
                                  "instructions",
                                  "diagramless",
                                  "title",
                                  "creator",
                                  "copyright",
                                  "description",
                                  "grid",
                                  "cell",
                                  "word",
                                  "cells",
                                  "clues",
                                  "clue",
                                  "x",
                                  "y",
                                  "width",
                                  "height",
                                  "id",
                                  "type",
                                  "solution",
                                  "number",
                                  "background-shape",
                                  "top-bar",
                                  "bottom-bar",
                                  "left-bar",
                                  "right-bar",
                                  "solve-state",
                                  "hint",
                                  "format"};
// This catches a name added to one list and not to the other. It cannot see two entries in a
// different order.
static_assert(std::size(kNames) == size_t(Name::Count));

// Element needs the name for its back pointer, while Document holds its Elements by value and so
// has to be defined after them.
class Document;

// One element with its attributes, its text (of all its descendants, as shown), and children.
// Names are the parser's own copies: libxml2 keeps each distinct name once in its dictionary,
// so a name is compared by its address. Attribute values stay in the document's one buffer.
struct Element {
    // Needed to turn the positions below into elements and a Name into its address. It holds the
    // Document's own address, so a Document must stay where it was parsed.
    const Document* document = nullptr;
    const char* name = nullptr;  // local name: namespaces vary between writers
    bool showsText = false;
    // The attributes lie side by side in the document's array, from firstAttribute on for
    // attributeCount entries: 40 and 3 stand for entries 40, 41 and 42. This holds because Start
    // stores one tag's attributes before the next tag is opened.
    uint32_t firstAttribute = 0;
    uint32_t attributeCount = 0;
    std::string text;  // UTF-8, gathered only by the elements whose text is shown
    // Positions in the document's elements; 0, the root's, stands for none.
    uint32_t firstChildAt = 0;
    uint32_t nextSiblingAt = 0;
    // Used while the tree is built: Open links a new child behind the last one without walking the
    // whole chain of siblings.
    uint32_t lastChildAt = 0;

    const Element* FirstChild() const;
    const Element* NextSibling() const;

    bool Is(Name wanted) const;
    // A missing attribute gives a view with null data, one written as empty a view of size 0 with
    // real data; empty() is true for both.
    std::string_view RawAttribute(Name key) const;
    // The values of `keys` (names as NameOf gives them), in one pass over the attributes; a
    // missing one is left a null view.
    void RawAttributes(const char* const* keys, size_t count, std::string_view* values) const;
    // Makes a QString on each call, so the reader uses it for the wording of refusals and takes
    // the raw view elsewhere.
    QString Attribute(Name key) const { return QString::fromUtf8(RawAttribute(key)); }
    int NumberAttribute(Name key, bool* ok) const;
    // Looks at direct children and stops at the first match, so a second grid or title under the
    // same parent is ignored. The cost is a walk along the siblings.
    const Element* Child(Name wanted) const {
        for (const Element* c = FirstChild(); c; c = c->NextSibling())
            if (c->Is(wanted)) return c;
        return nullptr;
    }
};

// These four characters are XML's own white space; a no-break space counts as text. An empty text
// passes too, as no character in it fails.
bool IsXmlWhitespace(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Plain decimal digits, the way nearly every number in these files is written; anything else
// is left to the general rules.
bool ReadDigits(std::string_view text, int* value) {
    // Nine digits give at most 999999999, which fits an int, so the multiplication below cannot
    // overflow. Longer texts go to the caller's slower route, which checks the range.
    if (text.empty() || text.size() > 9) return false;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    *value = n;
    return true;
}

// A missing attribute arrives as an empty view, fails both routes and gives 0 with ok false. A
// text such as "-3" fails ReadDigits but is a number to toInt, so callers still have to check the
// range.
int NumberText(std::string_view raw, bool* ok) {
    int value = 0;
    if (ReadDigits(raw, &value)) {
        *ok = true;
        return value;
    }
    // QString::toInt's rules, without making a QString.
    return QByteArray::fromRawData(raw.data(), qsizetype(raw.size())).toInt(ok);
}

// The parsed file: its elements in one array, so that a puzzle of a thousand cells costs few
// allocations, and the attributes' values in one string. The parser is kept for as long as the
// tree, since the names live in its dictionary.
class Document {
  public:
    explicit Document(const QString& name) : name_(name) {}

    // Valid once Parse has returned normally, since that requires at least one element.
    const Element& Root() const { return elements_.front(); }
    // Position 0 can mean none because the root, the first element opened, is nobody's child or
    // sibling.
    const Element* At(uint32_t i) const { return i ? &elements_[i] : nullptr; }
    // Parse fills the table before it feeds the first bytes, so the callbacks can already rely on
    // it.
    const char* NameOf(Name n) const { return names_[size_t(n)]; }

    // Values are copied to the document's one buffer.
    struct AttributeSpan {
        const char* name;
        // Offsets rather than pointers, because the buffer may move while it grows during the
        // parse.
        uint32_t valueAt, valueSize;
    };
    std::string_view Value(const AttributeSpan& a) const {
        return std::string_view(bytes_).substr(a.valueAt, a.valueSize);
    }
    const AttributeSpan& AttributeAt(uint32_t i) const { return attributes_[i]; }

    // Throws the refusal that names what is wrong with the file.
    void Parse(const QByteArray& xml) {
        const TXmlLibrary& library = Xml();
        if (!library.loadError.isEmpty())
            throw PuzzleRefusal(name_, QStringLiteral("it is XML, and libxml2, which reads that, "
                                                      "cannot be loaded (%1)")
                                           .arg(library.loadError));
        // The default handlers keep the DTD's entities; the tree is built here instead.
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof handler);
        // The defaults go in first, so that the assignments below replace some of them. Asking for
        // version 2 also marks the handler as one whose namespace-aware callbacks, startElementNs
        // and endElementNs, are used.
        library.xmlSAXVersion(&handler, 2);
        handler.startElementNs = &Document::OnStart;
        handler.endElementNs = &Document::OnEnd;
        handler.characters = &Document::OnText;
        handler.cdataBlock = &Document::OnText;
        // Where white space matters is decided in FlushText, so it takes the same way as other
        // text here.
        handler.ignorableWhitespace = &Document::OnText;
        handler.entityDecl = &Document::OnEntityDeclaration;
        handler.reference = &Document::OnReference;
        // Nothing outside the file is ever read: no external DTD or entity is fetched.
        handler.resolveEntity = [](void*, const xmlChar*, const xmlChar*) -> xmlParserInputPtr {
            return nullptr;
        };
        handler.externalSubset = nullptr;
        handler.comment = nullptr;
        handler.processingInstruction = nullptr;
        handler.warning = nullptr;
        handler.error = nullptr;
        // Dropping the report loses nothing: libxml2 also keeps the last error in the context,
        // where the end of Parse picks it up.
        handler.serror = [](void*, xmlErrorPtr) {};

        // Some of libxml2's complaints (a bad byte in a declared encoding) bypass the handlers
        // above and go to standard error, once for every bad byte; the refusal says it all.
        library.xmlSetGenericErrorFunc(nullptr, &IgnoreXmlMessage);
        // With null user data libxml2 hands the context itself to the callbacks, and Of counts on
        // that. The handler is copied into the context, so the local one may go out of scope.
        parser_.reset(library.xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr));
        if (!parser_) throw std::bad_alloc();
        xmlParserCtxtPtr context = parser_.get();
        // Looking the names up enters them in the dictionary. When the file uses the same name
        // later, the parser gets this same address for it, which makes comparing pointers enough.
        for (size_t i = 0; i < size_t(Name::Count); ++i) {
            names_[i] = reinterpret_cast<const char*>(library.xmlDictLookup(
                context->dict, reinterpret_cast<const xmlChar*>(kNames[i]), -1));
            if (!names_[i]) throw std::bad_alloc();
        }
        // A puzzle's file spends some thirty bytes on each cell; the array grows if need be.
        elements_.reserve(size_t(xml.size()) / 24 + 16);
        // Values come out of the file's own text, so its size is normally enough. Expanded
        // entities can make them longer, and then the string grows.
        bytes_.reserve(size_t(xml.size()));
        attributes_.reserve(elements_.capacity() * 2);
        // libxml2's own handlers, kept for the DTD, take the context; so do these.
        context->_private = this;
        // Declared entities are expanded, within libxml2's limits on their amplification.
        library.xmlCtxtUseOptions(context, XML_PARSE_NOENT | XML_PARSE_NONET);

        // xmlParseChunk takes its size as an int, so the file goes in pieces of 16 MiB; one of 40
        // MiB takes three calls, of 16, 16 and 8. The last piece carries the flag that ends the
        // document. An empty file still gets one call, with size 0 and that flag, because the loop
        // tests at its end.
        constexpr qsizetype kChunk = qsizetype{1} << 24;
        qsizetype at = 0;
        int error = 0;
        do {
            const qsizetype size = std::min(kChunk, xml.size() - at);
            error = library.xmlParseChunk(context, xml.constData() + at, int(size),
                                          at + size == xml.size());
            at += size;
        } while (error == 0 && at < xml.size() && !exception_ && refusal_.isEmpty());
        // A parser stopped by a callback reports an error of its own. The stored exception and
        // refusal are therefore looked at first, or the user would read of invalid XML instead of
        // the real reason.
        if (exception_) std::rethrow_exception(exception_);
        if (!refusal_.isEmpty()) throw PuzzleRefusal(name_, refusal_);
        if (error == 0 && context->wellFormed && !elements_.empty()) return;
        const xmlError* last = library.xmlCtxtGetLastError(context);
        const QString what = last && last->message ? QString::fromUtf8(last->message).trimmed()
                                                   : QStringLiteral("no element found");
        throw PuzzleRefusal(name_, QStringLiteral("it is not valid XML (line %1, column %2: %3)")
                                       .arg(last ? last->line : 0)
                                       .arg(last ? last->int2 : 0)
                                       .arg(what));
    }

  private:
    // libxml2 is C: nothing may be thrown through it. The first fault stops the parse and is
    // thrown once libxml2 has returned.
    template <typename Handle>
    static void Guarded(void* context, Handle handle) {
        // Callbacks that still arrive after a fault do nothing, so the first reason is kept and a
        // half-built tree is not touched. End relies on this: after a refused start tag, open_ has
        // no entry for the element.
        Document& d = Of(context);
        if (d.exception_ || !d.refusal_.isEmpty()) return;
        try {
            handle(d);
        } catch (...) {
            d.exception_ = std::current_exception();
            Xml().xmlStopParser(d.parser_.get());
        }
    }
    // Depends on Parse having set _private before the first chunk goes in.
    static Document& Of(void* context) {
        return *static_cast<Document*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    }
    // Records the reason and returns instead of throwing, so control goes back through libxml2 in
    // the ordinary way; Parse throws it afterwards.
    void Refuse(const QString& reason) {
        refusal_ = reason;
        Xml().xmlStopParser(parser_.get());
    }

    static void OnStart(void* self, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
                        const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
        Guarded(self, [&](Document& d) {
            // The count includes attributes that the DTD supplies by default, so those are stored
            // like written ones. The URI and prefix of the element are dropped.
            d.Start(reinterpret_cast<const char*>(localName), attributeCount,
                    reinterpret_cast<const char**>(attributes));
        });
    }
    static void OnEnd(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
        Guarded(self, [](Document& d) { d.End(); });
    }
    static void OnText(void* self, const xmlChar* text, int size) {
        // Text outside the elements that show it is never kept.
        if (Of(self).holders_ > 0)
            Guarded(self, [&](Document& d) {
                // One run of text can come in several calls, split at an entity or at the end of a
                // chunk. The pieces are joined here and judged as a whole in FlushText at the next
                // tag.
                d.pending_.append(reinterpret_cast<const char*>(text), size_t(size));
            });
    }
    static void OnEntityDeclaration(void* self, const xmlChar* entity, int type,
                                    const xmlChar* publicId, const xmlChar* systemId,
                                    xmlChar* content) {
        // Entities that stand for other files are never fetched; a file that names them is
        // refused rather than read with holes.
        if (systemId || publicId ||
            (type != XML_INTERNAL_GENERAL_ENTITY && type != XML_INTERNAL_PARAMETER_ENTITY))
            return Guarded(self, [&](Document& d) {
                d.Refuse(QStringLiteral("its XML declares the external entity \"%1\"")
                             .arg(QString::fromUtf8(reinterpret_cast<const char*>(entity))));
            });
        // An internal entity goes to libxml2's own handler, which records it where the parser will
        // look when the entity is used. Without this call a declared entity could not be expanded.
        Xml().xmlSAX2EntityDecl(self, entity, type, publicId, systemId, content);
    }
    // Under XML_PARSE_NOENT the content of a declared entity is put in place of the reference and
    // parsed there, so what is reported here is a name without a declaration.
    static void OnReference(void* self, const xmlChar* entity) {
        Guarded(self, [&](Document& d) {
            d.Refuse(QStringLiteral("its XML refers to the undeclared entity \"%1\"")
                         .arg(QString::fromUtf8(reinterpret_cast<const char*>(entity))));
        });
    }

    // An element whose text the reader takes must be listed here, or its text stays empty. The
    // title of a clue list is covered by the same entry as the puzzle's title.
    bool HoldsText(const char* name) const {
        return name == NameOf(Name::Clue) || name == NameOf(Name::Title) ||
               name == NameOf(Name::Creator) || name == NameOf(Name::Copyright) ||
               name == NameOf(Name::Description) || name == NameOf(Name::Instructions);
    }

    void Start(const char* localName, int attributeCount, const char** attributes) {
        // Tested before the element is opened: 64 open elements are accepted and a start tag
        // inside the 64th is refused.
        if (open_.size() >= size_t(kMaxDepth))
            return Refuse(QStringLiteral("its XML is nested too deeply"));
        Open(localName);
        // Five pointers each: local name, prefix, URI, value and its end.
        for (int i = 0; i < attributeCount; ++i) {
            const char* const* a = attributes + 5 * i;
            // A prefixed attribute is not the one a reader asks for by its plain name.
            if (!a[1]) {
                // The value is not terminated by a null; its length comes from the pointer to its
                // end.
                const size_t size = size_t(a[4] - a[3]);
                // The offset is the buffer's size before the value is appended, so this entry has
                // to be made ahead of the append.
                attributes_.push_back({a[0], uint32_t(bytes_.size()), uint32_t(size)});
                bytes_.append(a[3], size);
                ++elements_[open_.back()].attributeCount;
            }
        }
    }

    void Open(const char* localName) {
        FlushText();
        const uint32_t at = uint32_t(elements_.size());
        // The reference stays good to the end of the method because no further element is added in
        // it.
        Element& element = elements_.emplace_back();
        element.document = this;
        element.name = localName;
        element.showsText = HoldsText(localName);
        element.firstAttribute = uint32_t(attributes_.size());
        if (!open_.empty()) {
            // Taken after emplace_back, which may move the array. For children at 5 and 9,
            // firstChildAt becomes 5, then element 5 gets nextSiblingAt 9, and lastChildAt ends as
            // 9.
            Element& parent = elements_[open_.back()];
            if (parent.lastChildAt)
                elements_[parent.lastChildAt].nextSiblingAt = at;
            else
                parent.firstChildAt = at;
            parent.lastChildAt = at;
        }
        open_.push_back(at);
        // Counts the open elements that show text, nested ones included; End takes each off again.
        // At 0, OnText can drop what it is given.
        if (element.showsText) ++holders_;
    }

    void End() {
        // Flushed before the element is taken off the stack, since the text before an end tag
        // still belongs to the element being closed.
        FlushText();
        if (elements_[open_.back()].showsText) --holders_;
        open_.pop_back();
    }

    // Text between two tags goes, once whole, to every open element that shows it.
    void FlushText() {
        // Must run before open_ changes, so that its last entry is the element the text was
        // written in. In a clue made of a bold word, a space and an italic word, the space lies
        // directly in the clue and is kept; dropping it would join the two words. The same space
        // directly in a title is dropped.
        if (pending_.empty()) return;
        // Layout between elements; inside shown text a space still counts.
        if (!IsXmlWhitespace(pending_) ||
            (!open_.empty() && elements_[open_.back()].Is(Name::Clue)))
            for (const uint32_t at : open_)
                if (elements_[at].showsText) elements_[at].text += pending_;
        // Cleared even if no element took the text, or it would be joined to the next run.
        pending_.clear();
    }

    static void FreeParser(xmlParserCtxtPtr c) {
        // The default handlers kept for the DTD build a document in myDoc, and freeing the context
        // does not release it.
        if (c->myDoc) Xml().xmlFreeDoc(c->myDoc);
        Xml().xmlFreeParserCtxt(c);
    }

    // A reference: the string given to the constructor must outlive the Document.
    const QString& name_;
    // Empty until Parse. The deleter reads through its pointer without a test, which is fine
    // because unique_ptr does not call it for null.
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser_{nullptr, &FreeParser};
    std::array<const char*, size_t(Name::Count)> names_{};
    std::vector<Element> elements_;
    std::vector<AttributeSpan> attributes_;
    // Views from Value can be held once Parse is over; before that an append may move the bytes.
    std::string bytes_;
    // The path from the root to the innermost open element, as positions, since pointers would not
    // survive growth of the array.
    std::vector<uint32_t> open_;
    std::string pending_;
    int holders_ = 0;
    // Empty means no refusal. Together with exception_ it tells Guarded and the loop in Parse to
    // stop.
    QString refusal_;
    std::exception_ptr exception_;
};

bool Element::Is(Name wanted) const {
    // Compares addresses, so it holds just for names from this document's own dictionary.
    return name == document->NameOf(wanted);
}
const Element* Element::FirstChild() const {
    return document->At(firstChildAt);
}
const Element* Element::NextSibling() const {
    return document->At(nextSiblingAt);
}

std::string_view Element::RawAttribute(Name key) const {
    const char* wanted = document->NameOf(key);
    for (uint32_t i = firstAttribute; i < firstAttribute + attributeCount; ++i) {
        const Document::AttributeSpan& a = document->AttributeAt(i);
        if (a.name == wanted) return document->Value(a);
    }
    return {};
}

void Element::RawAttributes(const char* const* keys, size_t count, std::string_view* values) const {
    for (uint32_t i = firstAttribute; i < firstAttribute + attributeCount; ++i) {
        const Document::AttributeSpan& a = document->AttributeAt(i);
        for (size_t k = 0; k < count; ++k)
            if (a.name == keys[k]) {
                // The null test keeps the first value found, so the caller has to pass views that
                // are still null; anything left from another element would stay. An attribute
                // written as empty has non-null data and counts as found.
                if (!values[k].data()) values[k] = document->Value(a);
                break;
            }
    }
}

int Element::NumberAttribute(Name key, bool* ok) const {
    return NumberText(RawAttribute(key), ok);
}

// "3" or "1-5"; false when the text is neither.
bool ReadRange(const QString& text, int* first, int* last) {
    // "1-5" splits into two parts and "1-2-3" into three, which is refused. "-5" gives an empty
    // first part, which is no number. The ends may run backwards, as in "5-1"; this is left to the
    // caller.
    const QStringList parts = text.split(u'-');
    if (parts.size() > 2) return false;
    bool ok1 = false, ok2 = true;
    *first = parts[0].trimmed().toInt(&ok1);
    *last = parts.size() == 2 ? parts[1].trimmed().toInt(&ok2) : *first;
    return ok1 && ok2 && *first >= 1 && *last >= 1 && *first <= 256 && *last <= 256;
}

bool ReadRange(std::string_view text, int* first, int* last) {
    // Without a dash, substr takes the whole text and both ends get the same value; "3-7" gives 3
    // and 7 with no QString made.
    const size_t dash = text.find('-');
    if (ReadDigits(text.substr(0, dash), first) &&
        (dash == std::string_view::npos ? (*last = *first, true)
                                        : ReadDigits(text.substr(dash + 1), last)))
        return *first >= 1 && *last >= 1 && *first <= 256 && *last <= 256;
    // Reached by texts such as "3 - 7", whose spaces ReadDigits refuses and the other overload
    // trims.
    return ReadRange(QString::fromUtf8(text), first, last);
}

// Reads the digits at the front: "12a" gives 12 and "a12" gives 0. Six digits at most are taken,
// so the value fits an int, and one above 65535 becomes 0 because cell numbers are kept in 16
// bits. Callers read 0 as no number.
int LeadingNumber(const QString& text) {
    qsizetype digits = 0;
    const QString t = text.trimmed();
    while (digits < t.size() && digits < 6 && t[digits] >= u'0' && t[digits] <= u'9') ++digits;
    const int n = digits ? t.left(digits).toInt() : 0;
    return n <= 65535 ? n : 0;
}

int LeadingNumber(std::string_view text) {
    if (text.empty()) return 0;
    // Leading white space and other odd beginnings go to the overload above, which trims. From a
    // digit on, both give the same result.
    if (text[0] < '0' || text[0] > '9') return LeadingNumber(QString::fromUtf8(text));
    int n = 0;
    for (size_t i = 0; i < text.size() && i < 6 && text[i] >= '0' && text[i] <= '9'; ++i)
        n = n * 10 + (text[i] - '0');
    return n <= 65535 ? n : 0;
}

// "TRUE" and "1" count; "yes", an empty value and a missing attribute do not.
bool IsTrue(std::string_view text) {
    if (text.empty()) return false;
    const QString t = QString::fromUtf8(text);
    return t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1";
}

// Returns 0 where there is no answer, which ReadGrid tells apart from a letter.
char16_t CellLetter(std::string_view answer) {
    if (answer.empty()) return 0;
    // Only the first character counts: one byte when it is ASCII.
    if (static_cast<unsigned char>(answer[0]) < 0x80) {
        const char16_t first = char16_t(answer[0]);
        return AnswerLetter(QStringView(&first, 1));
    }
    // A byte of 0x80 or more belongs to a longer UTF-8 sequence, so the text has to be decoded
    // before its first character is known.
    return AnswerLetter(QString::fromUtf8(answer));
}

// Text that is printable ASCII without markup and with single spaces inside only is already
// what PlainClueText would make of it, as most clues are.
QString PlainText(const std::string& text) {
    const auto isPlain = [&] {
        if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
        char previous = 0;
        for (const char c : text) {
            // Bytes of non-ASCII characters fail here whether char is signed (below the space) or
            // unsigned (above the tilde), so such text is decoded as UTF-8 below. For what passes,
            // Latin-1 gives the same characters.
            if (c < ' ' || c > '~' || c == '<' || (c == ' ' && previous == ' ')) return false;
            previous = c;
        }
        return true;
    };
    return isPlain() ? QString::fromLatin1(text.data(), qsizetype(text.size()))
                     : PlainClueText(QString::fromUtf8(text), false);
}

// Fills one TPuzzleContent from a parsed tree. It holds references to the root and the name, and
// words_ carries the result of ReadWords to ReadClues.
class Reader {
  public:
    Reader(const Element& root, const QString& name) : root_(root), name_(name) {}

    void Read(TPuzzleContent& out) {
        if (!root_.Is(Name::CrosswordCompiler) && !root_.Is(Name::CrosswordCompilerApplet))
            Fail(QStringLiteral("it is XML but not a Crossword Compiler puzzle"));
        const Element* puzzle = root_.Child(Name::RectangularPuzzle);
        if (!puzzle) Fail(QStringLiteral("it holds no rectangular puzzle"));
        const Element* crossword = puzzle->Child(Name::Crossword);
        if (!crossword) {
            for (const Element* child = puzzle->FirstChild(); child; child = child->NextSibling()) {
                // These two can stand before the puzzle proper and tell nothing of its kind. The
                // first child of another name decides the message, as Fail does not return.
                if (child->Is(Name::Metadata) || child->Is(Name::Instructions)) continue;
                if (child->Is(Name::Diagramless))
                    Fail(
                        QStringLiteral("it is a diagramless puzzle, whose grid cannot be shown "
                                       "without giving its blocks away"));
                Fail(QStringLiteral("it is a puzzle of the kind \"%1\", not a crossword")
                         .arg(QString::fromUtf8(child->name)));
            }
            Fail(QStringLiteral("it holds no crossword"));
        }

        out.format = TPuzzleFormat::Jpz;
        if (const Element* metadata = puzzle->Child(Name::Metadata)) {
            out.title = Text(metadata->Child(Name::Title));
            out.author = Text(metadata->Child(Name::Creator));
            out.copyright = Text(metadata->Child(Name::Copyright));
            out.notes = Text(metadata->Child(Name::Description));
        }
        // Instructions follow the description in the notes, with a blank line between them if both
        // are present.
        if (const QString instructions = Text(puzzle->Child(Name::Instructions));
            !instructions.isEmpty())
            out.notes += (out.notes.isEmpty() ? QString() : QStringLiteral("\n\n")) + instructions;

        const Element* grid = crossword->Child(Name::Grid);
        if (!grid) Fail(QStringLiteral("its crossword has no grid"));
        // ReadWords tests its cells against the size and letters set here, and ReadClues uses the
        // words and, for clues without a number, the cell numbers. Another order would test
        // against an empty grid.
        ReadGrid(*grid, out);
        ReadWords(*crossword, out);
        ReadClues(*crossword, out);
        WarnAboutUntypeableAnswers(out);
    }

  private:
    // Marked noreturn since callers go on to use what they have just tested, such as the grid
    // pointer, without an else.
    [[noreturn]] void Fail(const QString& reason) const { throw PuzzleRefusal(name_, reason); }

    static QString Text(const Element* e) { return e ? PlainText(e->text) : QString(); }

    void ReadGrid(const Element& grid, TPuzzleContent& out) {
        bool okWidth = false, okHeight = false;
        const int width = grid.NumberAttribute(Name::Width, &okWidth);
        const int height = grid.NumberAttribute(Name::Height, &okHeight);
        if (!okWidth || !okHeight || width < 1 || height < 1 || width > 255 || height > 255)
            Fail(QStringLiteral("its grid's width and height are not numbers from 1 to 255"));
        // The check above keeps both sizes within a uint8_t.
        out.rows = uint8_t(height);
        out.columns = uint8_t(width);
        const size_t cells = size_t(width) * height;
        // Cells the grid does not list are blocks.
        out.solution.Resize(height, width, kSpace);
        std::vector<uint8_t> listed(cells, 0), circled(cells, 0), seen(cells, 0);
        std::vector<uint16_t> numbers(cells, 0);
        TCellGrid fill;
        fill.Resize(height, width, kSpace);
        bool anyCircle = false, anyNumber = false, anyFill = false, missingAnswer = false;
        // A cell's attributes, the commonest first; a grid has hundreds of cells.
        constexpr Name kKeys[] = {
            Name::X,         Name::Y,          Name::Solution,        Name::Number,
            Name::Type,      Name::SolveState, Name::TopBar,          Name::LeftBar,
            Name::BottomBar, Name::RightBar,   Name::BackgroundShape, Name::Hint};
        constexpr size_t kCount = std::size(kKeys);
        std::array<const char*, kCount> keys;
        for (size_t k = 0; k < kCount; ++k) keys[k] = grid.document->NameOf(kKeys[k]);
        // Gives the place of a key in kKeys, so the list can be reordered freely. A key missing
        // from it would give kCount, one past the end of values, so a new lookup needs its entry
        // in the list.
        const auto at = [&](Name key) {
            return size_t(std::find(std::begin(kKeys), std::end(kKeys), key) - std::begin(kKeys));
        };
        const size_t xAt = at(Name::X), yAt = at(Name::Y), solutionAt = at(Name::Solution),
                     numberAt = at(Name::Number), typeAt = at(Name::Type),
                     solveStateAt = at(Name::SolveState), topBarAt = at(Name::TopBar),
                     leftBarAt = at(Name::LeftBar), bottomBarAt = at(Name::BottomBar),
                     rightBarAt = at(Name::RightBar), shapeAt = at(Name::BackgroundShape),
                     hintAt = at(Name::Hint);
        for (const Element* cell = grid.FirstChild(); cell; cell = cell->NextSibling()) {
            if (!cell->Is(Name::Cell)) continue;
            // Made anew for each cell, because RawAttributes fills in just the views that are
            // still null.
            std::array<std::string_view, kCount> values{};
            cell->RawAttributes(keys.data(), kCount, values.data());
            bool okX = false, okY = false;
            // The file counts x and y from 1, the grid from 0.
            const int c = NumberText(values[xAt], &okX) - 1;
            const int r = NumberText(values[yAt], &okY) - 1;
            if (!okX || !okY || !out.IsInside(c, r))
                Fail(QStringLiteral("it has a cell at x=\"%1\" y=\"%2\", outside its %3 by %4 grid")
                         .arg(cell->Attribute(Name::X), cell->Attribute(Name::Y))
                         .arg(width)
                         .arg(height));
            // The flat arrays run row by row: in a grid 15 wide, x=3 y=2 becomes column 2, row 1
            // and index 1 * 15 + 2 = 17.
            const size_t i = size_t(r) * width + c;
            if (listed[i])
                Fail(QStringLiteral("it lists the cell at x=%1 y=%2 twice").arg(c + 1).arg(r + 1));
            // Marked before the type is looked at, so a block listed twice is refused like a
            // letter cell.
            listed[i] = 1;
            const std::string_view type = values[typeAt];
            // The cell keeps the kSpace it was filled with, and its number, bars and shape are not
            // read.
            if (type == "block" || type == "void" || type == "clue") continue;
            char16_t letter = CellLetter(values[solutionAt]);
            if (letter == 0) {
                // The question mark keeps the cell a letter cell, so words can run through it. The
                // flag locks the answers at the end.
                missingAnswer = true;
                letter = u'?';
            }
            out.solution[r][c] = letter;
            // A rebus: printed whole with the solution, typed by its first letter.
            if (values[solutionAt].size() > 1)
                if (const QString whole = QString::fromUtf8(values[solutionAt]).trimmed();
                    whole.size() > 1)
                    out.wholeAnswers.insert(r * out.columns + c, whole);
            numbers[i] = uint16_t(LeadingNumber(values[numberAt]));
            anyNumber = anyNumber || numbers[i] > 0;
            if (const std::string_view shape = values[shapeAt];
                !shape.empty() &&
                QString::fromUtf8(shape).compare(u"circle", Qt::CaseInsensitive) == 0)
                circled[i] = anyCircle = true;
            if (IsTrue(values[topBarAt])) AddBarAbove(out, c, r, seen);
            // Bars are passed as the top or left edge of a cell, so the bottom bar of row 4 is the
            // one above row 5. A border given by both of its neighbours thus names the same edge
            // in both calls.
            if (IsTrue(values[bottomBarAt])) AddBarAbove(out, c, r + 1, seen);
            if (IsTrue(values[leftBarAt])) AddBarLeftOf(out, c, r, seen);
            if (IsTrue(values[rightBarAt])) AddBarLeftOf(out, c + 1, r, seen);
            // A letter already entered comes first; a hint cell without one shows its answer. The
            // test below keeps out the question mark that stands for a missing answer, which is
            // not something the player typed.
            char16_t shown = CellLetter(values[solveStateAt]);
            if (shown == 0 && IsTrue(values[hintAt])) shown = letter;
            if (shown != 0 && shown != u'?') {
                fill[r][c] = shown;
                anyFill = true;
            }
        }
        bool anyLetter = false;
        for (char16_t ch : out.solution.Cells()) anyLetter = anyLetter || ch != kSpace;
        if (!anyLetter) Fail(QStringLiteral("its grid has no letter cell"));
        // Comes after the loop has placed the letters and bars, and before NumberGrid is given the
        // content.
        out.Reindex();
        // Circles and fill are stored if at least one cell has them; otherwise the members stay as
        // they were.
        if (anyCircle) out.circledCells = std::move(circled);
        if (anyFill) out.storedFill = std::move(fill);
        // One number in the file is enough for the file's numbering to be taken as a whole, with 0
        // for cells that have none. The grid is numbered here if the file gives no number.
        if (anyNumber)
            out.cellNumbers = std::move(numbers);
        else
            NumberGrid(out, &out.cellNumbers);
        if (missingAnswer) {
            out.answersLocked = true;
            out.openingWarnings.append(
                QStringLiteral("The file does not give every answer, so no letter can be checked "
                               "or revealed and the puzzle is never reported solved."));
        }
    }

    // Word id -> its first cell, direction and length. A word's cells are ranges ("1-5") in
    // the word's own x and y or in its <cells> children.
    void ReadWords(const Element& crossword, const TPuzzleContent& out) {
        // Shared by the words and cleared for each, so its memory is used again.
        std::vector<QPoint> cells;
        for (const Element* word = crossword.FirstChild(); word; word = word->NextSibling()) {
            if (!word->Is(Name::Word)) continue;
            cells.clear();
            auto addRange = [&](const Element& from) {
                int x1, x2, y1, y2;
                if (!ReadRange(from.RawAttribute(Name::X), &x1, &x2) ||
                    !ReadRange(from.RawAttribute(Name::Y), &y1, &y2))
                    Fail(QStringLiteral("word %1 has cells that are not numbers or ranges")
                             .arg(word->Attribute(Name::Id)));
                // Each axis runs from its first end to its last, in either direction. The loops
                // test for the end after the step's work, so that both ends are included and a
                // single value gives one pass.
                const int dx = x2 >= x1 ? 1 : -1, dy = y2 >= y1 ? 1 : -1;
                for (int y = y1;; y += dy) {
                    for (int x = x1;; x += dx) {
                        cells.emplace_back(x - 1, y - 1);
                        // Ranges on both axes could name up to 256 * 256 cells; this stops the
                        // count as soon as it passes what a line can hold.
                        if (cells.size() > 256)
                            Fail(QStringLiteral("word %1 has more cells than a grid line")
                                     .arg(word->Attribute(Name::Id)));
                        if (x == x2) break;
                    }
                    if (y == y2) break;
                }
            };
            // The word's own range goes first and its child ranges follow in file order. The order
            // matters, because the check below wants each cell next to the one before.
            if (!word->RawAttribute(Name::X).empty()) addRange(*word);
            for (const Element* child = word->FirstChild(); child; child = child->NextSibling())
                if (child->Is(Name::Cells)) addRange(*child);
            // Such a word is left out of words_, so a clue that names it is refused in ReadClues.
            if (cells.empty()) continue;

            // The first two cells set the direction: the same row means across. For a single cell
            // the value is provisional, and ReadClues decides.
            bool across = cells.size() == 1 || cells[1].y() == cells[0].y();
            const QPoint step = across ? QPoint(1, 0) : QPoint(0, 1);
            for (size_t k = 0; k < cells.size(); ++k) {
                // Each cell must be one step right of or below the last. An x of "5-1" gives
                // columns 4 down to 0, and the second of these already fails, so a word written
                // backwards is refused.
                const QPoint& cell = cells[k];
                if ((k > 0 && cell != cells[k - 1] + step) || !out.IsInside(cell.x(), cell.y()) ||
                    !out.IsLetterCell(cell.x(), cell.y()))
                    Fail(QStringLiteral("word %1 is not a row or column of letter cells")
                             .arg(word->Attribute(Name::Id)));
            }
            // If two words share an id, the later one replaces the earlier.
            words_.insert_or_assign(word->RawAttribute(Name::Id),
                                    Word{cells.size() == 1, across, cells[0], int(cells.size())});
        }
    }

    void ReadClues(const Element& crossword, TPuzzleContent& out) const {
        // Two passes over the same lists put the across clues before the down clues, whatever
        // their order in the file.
        for (const bool across : {true, false}) {
            for (const Element* block = crossword.FirstChild(); block;
                 block = block->NextSibling()) {
                if (!block->Is(Name::Clues)) continue;
                const QString title = Text(block->Child(Name::Title)).toLower();
                const bool titledAcross = title.contains(u"across");
                const bool titledDown = title.contains(u"down");
                for (const Element* clue = block->FirstChild(); clue; clue = clue->NextSibling()) {
                    if (!clue->Is(Name::Clue)) continue;
                    const std::string_view id = clue->RawAttribute(Name::Word);
                    const auto found = words_.find(id);
                    if (found == words_.end())
                        Fail(QStringLiteral("a clue names the word \"%1\", which the puzzle does "
                                            "not have")
                                 .arg(QString::fromUtf8(id)));
                    const Word& word = found->second;
                    // A word of one cell goes the way its list's title says.
                    const bool wordAcross = word.single ? !titledDown || titledAcross : word.across;
                    // The other pass takes this clue, so each clue is added once.
                    if (wordAcross != across) continue;
                    QString text = PlainText(clue->text);
                    // A format of "3,4" adds " (3,4)" to the clue's text.
                    if (const std::string_view format = clue->RawAttribute(Name::Format);
                        !format.empty())
                        text += QStringLiteral(" (%1)").arg(QString::fromUtf8(format));
                    const QPoint start = word.start;
                    // The row goes before the column here, while QPoint has x first. The casts
                    // hold, since ReadWords refused words that leave a grid of at most 255 by 255.
                    out.words.push_back(
                        {across, uint8_t(start.y()), uint8_t(start.x()), uint8_t(word.length)});
                    out.clues.append(text);
                    int number = LeadingNumber(clue->RawAttribute(Name::Number));
                    // Without a number of its own the clue takes that of its first cell, which is
                    // 0 if the file numbers other cells but not this one.
                    if (number == 0)
                        number = out.cellNumbers[size_t(start.y()) * out.columns + start.x()];
                    // words, clues and clueNumbers get one entry each per clue, so the same index
                    // in the three means the same clue.
                    out.clueNumbers.push_back(number);
                }
            }
        }
        if (out.words.empty()) Fail(QStringLiteral("it has no clues"));
    }

    struct Word {
        // Set for a word of one cell, whose direction cannot be told from its cells.
        bool single = false;
        bool across = false;
        QPoint start;
        int length = 0;
    };

    const Element& root_;
    const QString& name_;
    // Keyed by the ids' bytes in the document, which outlives the reader.
    std::unordered_map<std::string_view, Word> words_;
};

}  // namespace

bool LooksLikeJpz(const QByteArray& bytes) {
    // A zip is accepted by its signature alone; what it holds is found out when it is read.
    if (IsZip(bytes)) return true;
    // Looks at the first 4096 bytes, after a UTF-8 byte order mark if there is one, so a big file
    // is not searched to its end.
    const QByteArray text =
        (bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3, 4096) : bytes.left(4096)).trimmed();
    return text.startsWith("<") &&
           (text.contains("crossword-compiler") || text.contains("rectangular-puzzle"));
}

TPuzzleContent ReadJpzBytes(const QByteArray& bytes, const QString& name) {
    const QByteArray xml = IsZip(bytes) ? Unzip(bytes, name) : bytes;
    // Declared before the Reader, which keeps references and views into it until Read returns.
    // Parse has to come first, as Root needs an element.
    Document document(name);
    document.Parse(xml);
    TPuzzleContent read;
    Reader(document.Root(), name).Read(read);
    return read;
}

}  // namespace plenwick
