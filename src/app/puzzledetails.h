#pragma once

#include <QString>

#include "core/puzzle.h"

namespace plenwick {

// What "About this puzzle" says: the title, author, copyright and notes the file gives, each
// only when it is there, and whether the answers are locked.
QString PuzzleDetailsText(const TPuzzle& p);

// What the player is told once a puzzle has opened: the file's name, then each of its opening
// warnings once and, for locked answers, which commands are off. Empty when there is nothing
// to tell.
QString OpeningNoticeText(const TPuzzle& p);

}  // namespace plenwick
