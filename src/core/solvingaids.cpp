/*
 * Works out where the cursor goes in a puzzle from its words and entries, changing neither.
 * TClueOrder ranks the words once; the functions find the word under a cell, list its letter cells
 * and pick one by whether it is filled, asking the order for another word when they leave this
 * one. Words travel as indexes, and -1 for no word passes through Step and WordCells without a
 * check by the caller. An order fits only the word list it was built from.
 */
#include "core/solvingaids.h"

#include <algorithm>
#include <tuple>

#include "core/wordnumbers.h"

namespace plenwick {

namespace {

TDirection DirectionOf(const TWord& word) {
    return word.across ? TDirection::Across : TDirection::Down;
}

TDirection Other(TDirection direction) {
    return direction == TDirection::Across ? TDirection::Down : TDirection::Across;
}

bool IsEmpty(const TPuzzle& p, TCell cell) {
    return p.entries[cell.row][cell.column] == kSpace;
}

// Where `cell` lies among `cells`; -1 when it is not one of them.
int PlaceIn(const std::vector<TCell>& cells, TCell cell) {
    const auto found = std::find(cells.begin(), cells.end(), cell);
    return found == cells.end() ? -1 : int(found - cells.begin());
}

// Accepts the same cells as WordCells, so that WordStart finds a place in each ranked word. The
// two tests have to change together.
bool HasLetterCell(const TPuzzle& p, const TWord& w) {
    for (int k = 0; k < w.length; ++k) {
        const int column = w.column + (w.across ? k : 0);
        const int row = w.row + (w.across ? 0 : k);
        if (p.IsInside(column, row) && p.IsLetterCell(column, row)) return true;
    }
    return false;
}

}  // namespace

TClueOrder::TClueOrder(const TPuzzle& p) {
    const TWordNumbers numbers = NumberWords(p);
    const int count = int(p.words.size());
    words_.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        if (HasLetterCell(p, p.words[size_t(i)])) words_.push_back(i);
    // Across before down, then by number; the file's order settles the rest.
    std::stable_sort(words_.begin(), words_.end(), [&](int a, int b) {
        // False sorts before true, hence the negation: across 5, down 1 and across 2 come out as
        // across 2, across 5, down 1.
        return std::make_tuple(!p.words[a].across, numbers.ofWord[a]) <
               std::make_tuple(!p.words[b].across, numbers.ofWord[b]);
    });
    // The inverse of words_, with a slot for each puzzle word: four words ordered as {2, 0, 3}
    // give ranks {1, -1, 0, 2}.
    rank_.assign(size_t(count), -1);
    for (size_t place = 0; place < words_.size(); ++place)
        rank_[size_t(words_[place])] = int(place);
}

int TClueOrder::Step(int word, int steps) const {
    if (word < 0 || word >= int(rank_.size()) || rank_[size_t(word)] < 0) return -1;
    const int count = int(words_.size());
    // A remainder keeps the sign of a negative number, so count is added before the second one: of
    // 5 words, one step back from place 0 gives -1, then 4. A ranked word means count is at least
    // 1.
    const int place = ((rank_[size_t(word)] + steps) % count + count) % count;
    return words_[size_t(place)];
}

int WordOfCell(const TPuzzle& p, TCell cell, TDirection direction) {
    return direction == TDirection::Across ? p.AcrossWordAt(cell.column, cell.row)
                                           : p.DownWordAt(cell.column, cell.row);
}

std::vector<TCell> WordCells(const TPuzzle& p, int word) {
    std::vector<TCell> cells;
    if (word < 0 || word >= int(p.words.size())) return cells;
    const TWord& w = p.words[size_t(word)];
    cells.reserve(w.length);
    for (int k = 0; k < w.length; ++k) {
        const int column = w.column + (w.across ? k : 0);
        const int row = w.row + (w.across ? 0 : k);
        // The test comes before the narrowing to uint8_t. Skipped cells close up, so a position in
        // the list need not equal k.
        if (p.IsInside(column, row) && p.IsLetterCell(column, row))
            cells.push_back({uint8_t(column), uint8_t(row)});
    }
    return cells;
}

std::optional<TCursorPlace> WordStart(const TPuzzle& p, int word) {
    const std::vector<TCell> cells = WordCells(p, word);
    if (cells.empty()) return std::nullopt;
    const auto empty =
        std::find_if(cells.begin(), cells.end(), [&](TCell cell) { return IsEmpty(p, cell); });
    // The index is in range here, since WordCells returns nothing for a bad one.
    return TCursorPlace{empty == cells.end() ? cells.front() : *empty,
                        DirectionOf(p.words[size_t(word)])};
}

TCursorPlace PlaceAfterTyping(const TPuzzle& p, const TClueOrder& order, TCell typed,
                              TDirection direction) {
    const TCursorPlace stay{typed, direction};
    const int word = WordOfCell(p, typed, direction);
    const std::vector<TCell> cells = WordCells(p, word);
    const int at = PlaceIn(cells, typed);
    if (at < 0) return stay;
    // Looks only forward: typing in cell 1 of 0 to 4 with cell 2 filled and 3 empty goes to 3;
    // with 2 to 4 all filled it goes to 2. A gap before the typed cell is passed over.
    for (size_t k = size_t(at) + 1; k < cells.size(); ++k)
        if (IsEmpty(p, cells[k])) return {cells[k], direction};
    if (at + 1 < int(cells.size())) return {cells[size_t(at) + 1], direction};
    return WordStart(p, order.Step(word, 1)).value_or(stay);
}

std::optional<TCursorPlace> NeighbourWord(const TPuzzle& p, const TClueOrder& order, TCell at,
                                          TDirection direction, bool forward) {
    if (order.Empty()) return std::nullopt;
    int word = WordOfCell(p, at, direction);
    // A step of 0 only asks whether the word is ranked, which also catches -1.
    if (order.Step(word, 0) < 0) word = WordOfCell(p, at, Other(direction));
    const int next = order.Step(word, forward ? 1 : -1);
    if (next >= 0) return WordStart(p, next);
    return WordStart(p, forward ? order.Words().front() : order.Words().back());
}

TBackspace Backspace(const TPuzzle& p, TCell at, TDirection direction) {
    TBackspace result{std::nullopt, at};
    if (!p.IsInside(at.column, at.row) || !p.IsLetterCell(at.column, at.row)) return result;
    result.erase = at;
    if (!IsEmpty(p, at)) return result;
    const std::vector<TCell> cells = WordCells(p, WordOfCell(p, at, direction));
    const int place = PlaceIn(cells, at);
    // Place 0 and -1 both leave the cursor where it was. Nothing is emptied here: the caller acts
    // on the result.
    if (place > 0) result.erase = result.cursor = cells[size_t(place) - 1];
    return result;
}

std::optional<TCell> StepOverBlocks(const TPuzzle& p, TCell at, int columns, int rows) {
    // A zero step would stay on one cell, and the loop might never end.
    if (columns == 0 && rows == 0) return std::nullopt;
    // Held as int, so a step left from column 0 gives -1 instead of wrapping to 255.
    int column = at.column + columns;
    int row = at.row + rows;
    for (; p.IsInside(column, row); column += columns, row += rows)
        if (p.IsLetterCell(column, row)) return TCell{uint8_t(column), uint8_t(row)};
    return std::nullopt;
}

}  // namespace plenwick
