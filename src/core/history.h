#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "core/puzzle.h"

namespace plenwick {

// One cell whose entry a change replaced. `index` counts the cells row by row.
struct TCellChange {
    uint32_t index = 0;
    char16_t before = kSpace;
    char16_t after = kSpace;
};

// Where the player was around a change: the cursor as the change found it and as it left it,
// and the typing direction.
struct TChangePlace {
    TCell cursorBefore;
    TCell cursorAfter;
    TDirection direction = TDirection::Across;
    // The typing direction the change left, where it turned (a letter typed at the end of one
    // word with the solving aids on may go on to a word of the other direction).
    std::optional<TDirection> directionAfter;

    bool operator==(const TChangePlace&) const = default;
};

// The changes made to one puzzle's entries, to take back and make again.
//
// A step keeps only the cells it changed, and a cell's letter is nearly always either empty or
// the solution's, so each is stored as a code of a few bits against the solution; only other
// letters are spelled out. A step over many cells is compressed besides: a whole 255x255 grid
// emptied or revealed then takes a few kilobytes where a list of its cells would take half a
// megabyte, so that kKeptSteps of them stay small.
class TEntryHistory {
  public:
    // The steps kept; older ones are forgotten.
    static constexpr size_t kKeptSteps = 1000;

    void Clear();

    // Adds a step after the ones that can be undone, and drops those that could have been redone.
    // `changes` lie in increasing order of index, and each changes its cell; without any the step
    // is not kept. `solution` is the grid the changes were made against.
    void Record(const TChangePlace& place, const std::vector<TCellChange>& changes,
                const TCellGrid& solution);

    bool CanUndo() const { return undoable_ > 0; }
    bool CanRedo() const { return undoable_ < steps_.size(); }
    size_t UndoableSteps() const { return undoable_; }
    size_t RedoableSteps() const { return steps_.size() - undoable_; }

    // Puts back the entries that the last step replaced, and returns where the player was around
    // it; nothing when no step can be undone. `entries` and `solution` are those the steps were
    // recorded against.
    std::optional<TChangePlace> Undo(TCellGrid& entries, const TCellGrid& solution);
    // Makes the last step undone again.
    std::optional<TChangePlace> Redo(TCellGrid& entries, const TCellGrid& solution);

    // The heap memory the steps take, as counted by their sizes and capacities.
    size_t MemoryBytes() const;

  private:
    struct TStep {
        TChangePlace place;
        bool compressed = false;
        QByteArray packed;
    };

    // Writes each of the step's cells with its letter from before the step or after it.
    static void Apply(const TStep& step, bool after, TCellGrid& entries, const TCellGrid& solution);

    std::deque<TStep> steps_;
    size_t undoable_ = 0;  // steps_[0, undoable_) can be undone, the rest redone
};

}  // namespace plenwick
