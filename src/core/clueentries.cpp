/*
 * Sorts a puzzle's words into an across and a down list by clue number, and builds the way back
 * from a word to its row. Rows carry only a number and a word index; the text is looked up by that
 * index.
 */
#include "core/clueentries.h"

#include <algorithm>

#include "core/wordnumbers.h"

namespace plenwick {

const QString& TClueList::Text(int row) const {
    // Static, because the caller gets a reference that must outlive this call.
    static const QString kNone;
    const int word = rows[size_t(row)].word;
    return word >= 0 && word < texts.size() ? texts[word] : kNone;
}

TClueEntries ListClues(const TPuzzle& p) {
    const std::vector<int> numbers = NumberWords(p).ofWord;
    TClueEntries entries;
    const size_t across = size_t(
        std::count_if(p.words.begin(), p.words.end(), [](const TWord& w) { return w.across; }));
    entries.across.rows.reserve(across);
    entries.down.rows.reserve(p.words.size() - across);
    for (size_t i = 0; i < p.words.size(); ++i)
        (p.words[i].across ? entries.across : entries.down)
            .rows.push_back({i < numbers.size() ? numbers[i] : 0, int(i)});
    entries.rowOfWord.assign(p.words.size(), -1);
    for (TClueList* list : {&entries.across, &entries.down}) {
        // Clues of one number keep the file's order, which is their words' order.
        std::sort(list->rows.begin(), list->rows.end(),
                  [](const TClueEntry& a, const TClueEntry& b) {
                      return a.number != b.number ? a.number < b.number : a.word < b.word;
                  });
        // Rows are final only after the sort. Words across 5, across 2, down 1 give rowOfWord 1,
        // 0, 0.
        for (size_t row = 0; row < list->rows.size(); ++row)
            entries.rowOfWord[size_t(list->rows[row].word)] = int32_t(row);
        list->texts = p.clues;
    }
    return entries;
}

}  // namespace plenwick
