#include "model/jpzfile.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include <QHash>
#include <QPoint>
#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "model/formatrules.h"
#include "model/ziparchive.h"

namespace plenwick {

namespace {

bool IsZip(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

// Deeper nesting than any puzzle needs is refused, so the tree stays small to walk.
constexpr int kMaxDepth = 64;

class Document;

// One element with its attributes, its text (of all its descendants, as shown), and children.
// Attribute names and values stay in the document's one buffer, as UTF-8.
struct Element {
    const Document* document = nullptr;
    QString name;  // local name: namespaces vary between writers
    bool showsText = false;
    uint32_t firstAttribute = 0;
    uint32_t attributeCount = 0;
    std::string text;  // UTF-8, gathered only by the elements whose text is shown
    std::vector<const Element*> children;

    std::string_view RawAttribute(std::string_view key) const;
    QString Attribute(std::string_view key) const { return QString::fromUtf8(RawAttribute(key)); }
    // QString::toInt's rules, without making a QString.
    int NumberAttribute(std::string_view key, bool* ok) const {
        const std::string_view raw = RawAttribute(key);
        return QByteArray::fromRawData(raw.data(), qsizetype(raw.size())).toInt(ok);
    }
    const Element* Child(QStringView local) const {
        for (const Element* c : children)
            if (c->name == local) return c;
        return nullptr;
    }
};

bool HoldsText(QStringView name) {
    return name == u"clue" || name == u"title" || name == u"creator" || name == u"copyright" ||
           name == u"description" || name == u"instructions";
}

bool IsXmlWhitespace(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// The parsed file: its elements in one deque, so that a puzzle of a thousand cells costs few
// allocations, and the attributes' bytes in one string.
class Document {
  public:
    explicit Document(const QString& name) : name_(name) {}

    const Element& Root() const { return elements_.front(); }

    std::string_view Bytes(uint32_t at, uint32_t size) const {
        return std::string_view(bytes_).substr(at, size);
    }
    struct AttributeSpan {
        uint32_t nameAt, nameSize, valueAt, valueSize;
    };
    const AttributeSpan& AttributeAt(uint32_t i) const { return attributes_[i]; }

    // Throws the refusal that names what is wrong with the file.
    void Parse(const QByteArray& xml) {
        static const bool initialized = (xmlInitParser(), true);
        (void)initialized;
        // The default handlers keep the DTD's entities; the tree is built here instead.
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof handler);
        xmlSAXVersion(&handler, 2);
        handler.startElementNs = &Document::OnStart;
        handler.endElementNs = &Document::OnEnd;
        handler.characters = &Document::OnText;
        handler.cdataBlock = &Document::OnText;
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
        handler.serror = [](void*, xmlErrorPtr) {};

        const std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(
            xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr),
            [](xmlParserCtxtPtr c) {
                if (c->myDoc) xmlFreeDoc(c->myDoc);
                xmlFreeParserCtxt(c);
            });
        if (!context) throw std::bad_alloc();
        context_ = context.get();
        // libxml2's own handlers, kept for the DTD, take the context; so do these.
        context_->_private = this;
        // Declared entities are expanded, within libxml2's limits on their amplification.
        xmlCtxtUseOptions(context_, XML_PARSE_NOENT | XML_PARSE_NONET);

        constexpr qsizetype kChunk = qsizetype{1} << 24;
        qsizetype at = 0;
        int error = 0;
        do {
            const qsizetype size = std::min(kChunk, xml.size() - at);
            error =
                xmlParseChunk(context_, xml.constData() + at, int(size), at + size == xml.size());
            at += size;
        } while (error == 0 && at < xml.size() && !exception_ && refusal_.isEmpty());
        context_ = nullptr;
        if (exception_) std::rethrow_exception(exception_);
        if (!refusal_.isEmpty()) throw PuzzleRefusal(name_, refusal_);
        if (error == 0 && context->wellFormed && !elements_.empty()) return;
        const xmlError* last = xmlCtxtGetLastError(context.get());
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
        Document& d = Of(context);
        if (d.exception_ || !d.refusal_.isEmpty()) return;
        try {
            handle(d);
        } catch (...) {
            d.exception_ = std::current_exception();
            xmlStopParser(d.context_);
        }
    }
    static Document& Of(void* context) {
        return *static_cast<Document*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    }
    void Refuse(const QString& reason) {
        refusal_ = reason;
        xmlStopParser(context_);
    }

    static void OnStart(void* self, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
                        const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
        Guarded(self, [&](Document& d) {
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
        xmlSAX2EntityDecl(self, entity, type, publicId, systemId, content);
    }
    static void OnReference(void* self, const xmlChar* entity) {
        Guarded(self, [&](Document& d) {
            d.Refuse(QStringLiteral("its XML refers to the undeclared entity \"%1\"")
                         .arg(QString::fromUtf8(reinterpret_cast<const char*>(entity))));
        });
    }

    void Start(const char* localName, int attributeCount, const char** attributes) {
        if (open_.size() >= size_t(kMaxDepth))
            return Refuse(QStringLiteral("its XML is nested too deeply"));
        FlushText();
        Element& element = elements_.emplace_back();
        element.document = this;
        element.name = LocalName(localName);
        element.showsText = HoldsText(element.name);
        element.firstAttribute = uint32_t(attributes_.size());
        // Five pointers each: local name, prefix, URI, value and its end.
        for (int i = 0; i < attributeCount; ++i) {
            const char* const* a = attributes + 5 * i;
            // A prefixed attribute is not the one a reader asks for by its plain name.
            if (a[1]) continue;
            const size_t nameSize = std::strlen(a[0]), valueSize = size_t(a[4] - a[3]);
            attributes_.push_back({uint32_t(bytes_.size()), uint32_t(nameSize),
                                   uint32_t(bytes_.size() + nameSize), uint32_t(valueSize)});
            bytes_.append(a[0], nameSize).append(a[3], valueSize);
        }
        element.attributeCount = uint32_t(attributes_.size()) - element.firstAttribute;
        if (!open_.empty()) open_.back()->children.push_back(&element);
        open_.push_back(&element);
        if (element.showsText) ++holders_;
    }

    void End() {
        FlushText();
        if (open_.back()->showsText) --holders_;
        open_.pop_back();
    }

    // Text between two tags goes, once whole, to every open element that shows it.
    void FlushText() {
        if (pending_.empty()) return;
        // Layout between elements; inside shown text a space still counts.
        if (!IsXmlWhitespace(pending_) || (!open_.empty() && open_.back()->name == u"clue"))
            for (Element* e : open_)
                if (e->showsText) e->text += pending_;
        pending_.clear();
    }

    // Names repeat thousands of times; libxml2 keeps one copy of each, so each distinct one is
    // made a QString once and shared.
    QString LocalName(const char* localName) {
        for (const SharedName& shared : names_)
            if (shared.seenAt == localName) return shared.name;
        for (const SharedName& shared : names_)
            if (shared.bytes == localName) return shared.name;
        return names_.push_back({localName, localName, QString::fromUtf8(localName)}),
               names_.back().name;
    }

    const QString& name_;
    xmlParserCtxtPtr context_ = nullptr;
    std::deque<Element> elements_;
    std::vector<AttributeSpan> attributes_;
    std::string bytes_;
    std::vector<Element*> open_;
    std::string pending_;
    int holders_ = 0;
    struct SharedName {
        const char* seenAt;
        std::string bytes;
        QString name;
    };
    std::vector<SharedName> names_;
    QString refusal_;
    std::exception_ptr exception_;
};

std::string_view Element::RawAttribute(std::string_view key) const {
    for (uint32_t i = firstAttribute; i < firstAttribute + attributeCount; ++i) {
        const Document::AttributeSpan& a = document->AttributeAt(i);
        if (document->Bytes(a.nameAt, a.nameSize) == key)
            return document->Bytes(a.valueAt, a.valueSize);
    }
    return {};
}

// "3" or "1-5"; false when the text is neither.
bool ReadRange(const QString& text, int* first, int* last) {
    const QStringList parts = text.split(u'-');
    if (parts.size() > 2) return false;
    bool ok1 = false, ok2 = true;
    *first = parts[0].trimmed().toInt(&ok1);
    *last = parts.size() == 2 ? parts[1].trimmed().toInt(&ok2) : *first;
    return ok1 && ok2 && *first >= 1 && *last >= 1 && *first <= 256 && *last <= 256;
}

int LeadingNumber(const QString& text) {
    qsizetype digits = 0;
    const QString t = text.trimmed();
    while (digits < t.size() && digits < 6 && t[digits] >= u'0' && t[digits] <= u'9') ++digits;
    const int n = digits ? t.left(digits).toInt() : 0;
    return n <= 65535 ? n : 0;
}

bool IsTrue(const QString& text) {
    return text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"1";
}

class Reader {
  public:
    Reader(const Element& root, const QString& name) : root_(root), name_(name) {}

    void Read(TPuzzle& out) {
        if (root_.name != u"crossword-compiler" && root_.name != u"crossword-compiler-applet")
            Fail(QStringLiteral("it is XML but not a Crossword Compiler puzzle"));
        const Element* puzzle = root_.Child(u"rectangular-puzzle");
        if (!puzzle) Fail(QStringLiteral("it holds no rectangular puzzle"));
        const Element* crossword = puzzle->Child(u"crossword");
        if (!crossword) {
            for (const auto& child : puzzle->children) {
                if (child->name == u"metadata" || child->name == u"instructions") continue;
                if (child->name == u"diagramless")
                    Fail(
                        QStringLiteral("it is a diagramless puzzle, whose grid cannot be shown "
                                       "without giving its blocks away"));
                Fail(QStringLiteral("it is a puzzle of the kind \"%1\", not a crossword")
                         .arg(child->name));
            }
            Fail(QStringLiteral("it holds no crossword"));
        }

        out.format = TPuzzleFormat::Jpz;
        if (const Element* metadata = puzzle->Child(u"metadata")) {
            out.title = Text(metadata->Child(u"title"));
            out.author = Text(metadata->Child(u"creator"));
            out.copyright = Text(metadata->Child(u"copyright"));
            out.notes = Text(metadata->Child(u"description"));
        }
        if (const QString instructions = Text(puzzle->Child(u"instructions"));
            !instructions.isEmpty())
            out.notes += (out.notes.isEmpty() ? QString() : QStringLiteral("\n\n")) + instructions;

        const Element* grid = crossword->Child(u"grid");
        if (!grid) Fail(QStringLiteral("its crossword has no grid"));
        ReadGrid(*grid, out);
        ReadWords(*crossword, out);
        ReadClues(*crossword, out);
        WarnAboutUntypeableAnswers(out);
    }

  private:
    [[noreturn]] void Fail(const QString& reason) const { throw PuzzleRefusal(name_, reason); }

    static QString Text(const Element* e) {
        return e ? PlainClueText(QString::fromUtf8(e->text), false) : QString();
    }

    void ReadGrid(const Element& grid, TPuzzle& out) {
        bool okWidth = false, okHeight = false;
        const int width = grid.NumberAttribute("width", &okWidth);
        const int height = grid.NumberAttribute("height", &okHeight);
        if (!okWidth || !okHeight || width < 1 || height < 1 || width > 255 || height > 255)
            Fail(QStringLiteral("its grid's width and height are not numbers from 1 to 255"));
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
        for (const auto& cell : grid.children) {
            if (cell->name != u"cell") continue;
            bool okX = false, okY = false;
            const int c = cell->NumberAttribute("x", &okX) - 1;
            const int r = cell->NumberAttribute("y", &okY) - 1;
            if (!okX || !okY || !out.IsInside(c, r))
                Fail(QStringLiteral("it has a cell at x=\"%1\" y=\"%2\", outside its %3 by %4 grid")
                         .arg(cell->Attribute("x"), cell->Attribute("y"))
                         .arg(width)
                         .arg(height));
            const size_t i = size_t(r) * width + c;
            if (listed[i])
                Fail(QStringLiteral("it lists the cell at x=%1 y=%2 twice").arg(c + 1).arg(r + 1));
            listed[i] = 1;
            const QString type = cell->Attribute("type");
            if (type == u"block" || type == u"void" || type == u"clue") continue;
            const QString answer = cell->Attribute("solution");
            char16_t letter = AnswerLetter(answer);
            if (letter == 0) {
                missingAnswer = true;
                letter = u'?';
            }
            out.solution[r][c] = letter;
            numbers[i] = uint16_t(LeadingNumber(cell->Attribute("number")));
            anyNumber = anyNumber || numbers[i] > 0;
            if (cell->Attribute("background-shape").compare(u"circle", Qt::CaseInsensitive) == 0)
                circled[i] = anyCircle = true;
            if (IsTrue(cell->Attribute("top-bar"))) AddBarAbove(out, c, r, seen);
            if (IsTrue(cell->Attribute("bottom-bar"))) AddBarAbove(out, c, r + 1, seen);
            if (IsTrue(cell->Attribute("left-bar"))) AddBarLeftOf(out, c, r, seen);
            if (IsTrue(cell->Attribute("right-bar"))) AddBarLeftOf(out, c + 1, r, seen);
            char16_t shown = AnswerLetter(cell->Attribute("solve-state"));
            if (shown == 0 && IsTrue(cell->Attribute("hint"))) shown = letter;
            if (shown != 0 && shown != u'?') {
                fill[r][c] = shown;
                anyFill = true;
            }
        }
        bool anyLetter = false;
        for (char16_t ch : out.solution.Cells()) anyLetter = anyLetter || ch != kSpace;
        if (!anyLetter) Fail(QStringLiteral("its grid has no letter cell"));
        out.Reindex();
        if (anyCircle) out.circledCells = std::move(circled);
        if (anyFill) out.storedFill = std::move(fill);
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
    void ReadWords(const Element& crossword, const TPuzzle& out) {
        for (const auto& word : crossword.children) {
            if (word->name != u"word") continue;
            QList<QPoint> cells;
            auto addRange = [&](const Element& from) {
                int x1, x2, y1, y2;
                if (!ReadRange(from.Attribute("x"), &x1, &x2) ||
                    !ReadRange(from.Attribute("y"), &y1, &y2))
                    Fail(QStringLiteral("word %1 has cells that are not numbers or ranges")
                             .arg(word->Attribute("id")));
                const int dx = x2 >= x1 ? 1 : -1, dy = y2 >= y1 ? 1 : -1;
                for (int y = y1;; y += dy) {
                    for (int x = x1;; x += dx) {
                        cells.append(QPoint(x - 1, y - 1));
                        if (cells.size() > 256)
                            Fail(QStringLiteral("word %1 has more cells than a grid line")
                                     .arg(word->Attribute("id")));
                        if (x == x2) break;
                    }
                    if (y == y2) break;
                }
            };
            if (!word->Attribute("x").isEmpty()) addRange(*word);
            for (const auto& child : word->children)
                if (child->name == u"cells") addRange(*child);
            if (cells.isEmpty()) continue;

            bool across = cells.size() == 1 || cells[1].y() == cells[0].y();
            const QPoint step = across ? QPoint(1, 0) : QPoint(0, 1);
            for (qsizetype k = 0; k < cells.size(); ++k) {
                const QPoint& cell = cells[k];
                if ((k > 0 && cell != cells[k - 1] + step) || !out.IsInside(cell.x(), cell.y()) ||
                    !out.IsLetterCell(cell.x(), cell.y()))
                    Fail(QStringLiteral("word %1 is not a row or column of letter cells")
                             .arg(word->Attribute("id")));
            }
            words_.insert(word->Attribute("id"),
                          {cells.size() == 1, across, cells[0], int(cells.size())});
        }
    }

    void ReadClues(const Element& crossword, TPuzzle& out) const {
        for (const bool across : {true, false}) {
            for (const auto& block : crossword.children) {
                if (block->name != u"clues") continue;
                const QString title = Text(block->Child(u"title")).toLower();
                const bool titledAcross = title.contains(u"across");
                const bool titledDown = title.contains(u"down");
                for (const auto& clue : block->children) {
                    if (clue->name != u"clue") continue;
                    const QString id = clue->Attribute("word");
                    const auto found = words_.constFind(id);
                    if (found == words_.constEnd())
                        Fail(QStringLiteral("a clue names the word \"%1\", which the puzzle does "
                                            "not have")
                                 .arg(id));
                    // A word of one cell goes the way its list's title says.
                    const bool wordAcross =
                        found->single ? !titledDown || titledAcross : found->across;
                    if (wordAcross != across) continue;
                    QString text = PlainClueText(QString::fromUtf8(clue->text), false);
                    const QString format = clue->Attribute("format");
                    if (!format.isEmpty()) text += QStringLiteral(" (%1)").arg(format);
                    const QPoint start = found->start;
                    out.words.push_back(
                        {across, uint8_t(start.y()), uint8_t(start.x()), uint8_t(found->length)});
                    out.clues.append(text);
                    int number = LeadingNumber(clue->Attribute("number"));
                    if (number == 0)
                        number = out.cellNumbers[size_t(start.y()) * out.columns + start.x()];
                    out.clueNumbers.push_back(number);
                }
            }
        }
        if (out.words.empty()) Fail(QStringLiteral("it has no clues"));
    }

    struct Word {
        bool single = false;
        bool across = false;
        QPoint start;
        int length = 0;
    };

    const Element& root_;
    const QString& name_;
    QHash<QString, Word> words_;
};

}  // namespace

bool LooksLikeJpz(const QByteArray& bytes) {
    if (IsZip(bytes)) return true;
    const QByteArray text =
        (bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3, 4096) : bytes.left(4096)).trimmed();
    return text.startsWith("<") &&
           (text.contains("crossword-compiler") || text.contains("rectangular-puzzle"));
}

void ReadJpzBytes(const QByteArray& bytes, const QString& name, TPuzzle& p) {
    const QByteArray xml = IsZip(bytes) ? Unzip(bytes, name) : bytes;
    Document document(name);
    document.Parse(xml);
    TPuzzle read;
    Reader(document.Root(), name).Read(read);
    TakePuzzle(read, p);
}

}  // namespace plenwick
