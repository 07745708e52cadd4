#include "core/wordnumbers.h"

namespace plenwick {

TWordNumbers NumberWords(const TPuzzle& p) {
    TWordNumbers numbers;
    const size_t cells = size_t(p.rows) * p.columns;
    if (p.clueNumbers.size() == p.words.size() && p.cellNumbers.size() == cells) {
        numbers.ofWord = p.clueNumbers;
        numbers.ofCell = p.cellNumbers;
        return numbers;
    }
    numbers.ofCell.assign(cells, 0);
    std::vector<uint8_t> starts(cells, 0);
    for (const TWord& word : p.words)
        if (p.IsInside(word.column, word.row))
            starts[size_t(word.row) * p.columns + word.column] = 1;
    // Without a branch: where words start is as good as random to the processor, and a
    // 255 x 255 grid mispredicted would cost more than the rest of the numbering.
    uint16_t next = 0;
    for (size_t i = 0; i < cells; ++i) {
        next = uint16_t(next + starts[i]);
        numbers.ofCell[i] = uint16_t(next * starts[i]);
    }
    numbers.ofWord.reserve(p.words.size());
    for (const TWord& word : p.words)
        numbers.ofWord.push_back(p.IsInside(word.column, word.row)
                                     ? numbers.ofCell[size_t(word.row) * p.columns + word.column]
                                     : 0);
    return numbers;
}

}  // namespace plenwick
