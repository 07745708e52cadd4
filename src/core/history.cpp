#include "core/history.h"

#include <QtGlobal>

namespace plenwick {

namespace {

// A cell's letter as a step stores it, told against the cell's solution.
enum TLetterCode : uint8_t {
    kEmptyCode = 0,
    kSolutionCode = 1,
    kSpelledCode = 2,  // two bytes of the letter follow
};

// Smaller steps, a few typed letters, would gain less than zlib's own header and trailer.
constexpr qsizetype kCompressAbove = 256;
// A step's codes repeat so much that zlib's slower levels shrink them little further, while
// emptying a large grid would wait for them.
constexpr int kCompressionLevel = 1;

uint8_t CodeOf(char16_t letter, char16_t solution) {
    if (letter == kSpace) return kEmptyCode;
    return letter == solution ? kSolutionCode : kSpelledCode;
}

void AppendNumber(QByteArray& out, uint32_t value) {
    // Seven bits a byte, the high bit set on every byte but the last.
    while (value >= 0x80) {
        out.append(char((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

void AppendLetter(QByteArray& out, char16_t letter) {
    out.append(char(letter & 0xFF));
    out.append(char(letter >> 8));
}

// Reads what AppendNumber and AppendLetter wrote; the bytes are the history's own.
struct TPackedReader {
    const uint8_t* at;

    uint32_t Number() {
        uint32_t value = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t byte = *at++;
            value |= uint32_t(byte & 0x7F) << shift;
            if (byte < 0x80) return value;
        }
    }
    char16_t Letter() {
        const char16_t letter = char16_t(at[0] | (at[1] << 8));
        at += 2;
        return letter;
    }
    char16_t Letter(uint8_t code, char16_t solution) {
        switch (code) {
            case kEmptyCode:
                return kSpace;
            case kSolutionCode:
                return solution;
            default:
                return Letter();
        }
    }
};

}  // namespace

void TEntryHistory::Clear() {
    steps_.clear();
    undoable_ = 0;
}

void TEntryHistory::Record(const TChangePlace& place, const std::vector<TCellChange>& changes,
                           const TCellGrid& solution) {
    if (changes.empty()) return;
    const std::vector<char16_t>& answers = solution.Cells();
    TStep step;
    step.place = place;
    // Each cell: how far it lies past the one after the previous cell, then both codes in one
    // byte, then the letters spelled out.
    QByteArray& packed = step.packed;
    packed.reserve(qsizetype(changes.size()) * 3 + 8);
    uint32_t next = 0;
    for (const TCellChange& change : changes) {
        Q_ASSERT(change.index >= next && change.index < answers.size());
        const char16_t answer = answers[change.index];
        const uint8_t before = CodeOf(change.before, answer);
        const uint8_t after = CodeOf(change.after, answer);
        AppendNumber(packed, change.index - next);
        packed.append(char(before | (after << 2)));
        if (before == kSpelledCode) AppendLetter(packed, change.before);
        if (after == kSpelledCode) AppendLetter(packed, change.after);
        next = change.index + 1;
    }
    if (packed.size() > kCompressAbove) {
        packed = qCompress(packed, kCompressionLevel);
        step.compressed = true;
    }
    packed.squeeze();

    steps_.erase(steps_.begin() + std::ptrdiff_t(undoable_), steps_.end());
    steps_.push_back(std::move(step));
    if (steps_.size() > kKeptSteps) steps_.pop_front();
    undoable_ = steps_.size();
}

std::optional<TChangePlace> TEntryHistory::Undo(TCellGrid& entries, const TCellGrid& solution) {
    if (!CanUndo()) return std::nullopt;
    const TStep& step = steps_[--undoable_];
    Apply(step, false, entries, solution);
    return step.place;
}

std::optional<TChangePlace> TEntryHistory::Redo(TCellGrid& entries, const TCellGrid& solution) {
    if (!CanRedo()) return std::nullopt;
    const TStep& step = steps_[undoable_++];
    Apply(step, true, entries, solution);
    return step.place;
}

void TEntryHistory::Apply(const TStep& step, bool after, TCellGrid& entries,
                          const TCellGrid& solution) {
    const QByteArray bytes = step.compressed ? qUncompress(step.packed) : step.packed;
    std::vector<char16_t>& cells = entries.Cells();
    const std::vector<char16_t>& answers = solution.Cells();
    TPackedReader reader{reinterpret_cast<const uint8_t*>(bytes.constData())};
    const uint8_t* const end = reader.at + bytes.size();
    uint32_t index = 0;
    while (reader.at < end) {
        index += reader.Number();
        const uint8_t codes = *reader.at++;
        Q_ASSERT(index < cells.size() && index < answers.size());
        const char16_t answer = answers[index];
        // Both letters are read, so that the next cell starts where it should.
        const char16_t before = reader.Letter(codes & 3, answer);
        const char16_t afterLetter = reader.Letter(codes >> 2, answer);
        cells[index] = after ? afterLetter : before;
        ++index;
    }
}

size_t TEntryHistory::MemoryBytes() const {
    size_t bytes = steps_.size() * sizeof(TStep);
    for (const TStep& step : steps_)
        if (step.packed.capacity() > 0)
            bytes += sizeof(QArrayData) + size_t(step.packed.capacity());
    return bytes;
}

}  // namespace plenwick
