#include "core/clueentries.h"

#include <algorithm>

#include "core/wordnumbers.h"

namespace plenwick {

TClueEntries ListClues(const TPuzzle& p) {
    const std::vector<int> numbers = NumberWords(p).ofWord;
    const auto numberOf = [&](size_t word) { return word < numbers.size() ? numbers[word] : 0; };
    // The words are put in order as (number, index) pairs rather than the entries themselves:
    // a 255 x 255 puzzle lists 20,000 clues as it opens, and a stable sort moving whole
    // entries, texts and all, cost three times as much.
    std::vector<std::pair<int, int>> across;
    std::vector<std::pair<int, int>> down;
    for (size_t i = 0; i < p.words.size(); ++i)
        (p.words[i].across ? across : down).emplace_back(numberOf(i), int(i));
    TClueEntries entries;
    entries.rowOfWord.assign(p.words.size(), -1);
    const auto fill = [&](std::vector<std::pair<int, int>>& order, TDirection direction,
                          std::vector<TClueEntry>& list) {
        std::sort(order.begin(), order.end());
        list.reserve(order.size());
        for (const auto& [number, word] : order) {
            entries.rowOfWord[size_t(word)] = int32_t(list.size());
            TClueEntry& entry = list.emplace_back();
            entry.direction = direction;
            entry.number = number;
            if (word < p.clues.size()) entry.text = p.clues[word];
            entry.word = word;
        }
    };
    fill(across, TDirection::Across, entries.across);
    fill(down, TDirection::Down, entries.down);
    return entries;
}

}  // namespace plenwick
