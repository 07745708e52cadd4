#include "core/clueentries.h"

#include <algorithm>

#include "core/wordnumbers.h"

namespace plenwick {

TClueEntries ListClues(const TPuzzle& p) {
    const std::vector<int> numbers = NumberWords(p).ofWord;
    TClueEntries entries;
    for (size_t i = 0; i < p.words.size(); ++i) {
        const TWord& word = p.words[i];
        TClueEntry entry;
        entry.direction = word.across ? TDirection::Across : TDirection::Down;
        entry.number = i < numbers.size() ? numbers[i] : 0;
        if (qsizetype(i) < p.clues.size()) entry.text = p.clues[qsizetype(i)];
        entry.word = int(i);
        (word.across ? entries.across : entries.down).push_back(std::move(entry));
    }
    entries.rowOfWord.assign(p.words.size(), -1);
    for (std::vector<TClueEntry>* list : {&entries.across, &entries.down}) {
        std::stable_sort(list->begin(), list->end(), [](const TClueEntry& a, const TClueEntry& b) {
            return a.number < b.number;
        });
        for (size_t row = 0; row < list->size(); ++row)
            entries.rowOfWord[size_t((*list)[row].word)] = int32_t(row);
    }
    return entries;
}

}  // namespace plenwick
