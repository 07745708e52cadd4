#include "model/progress.h"

namespace plenwick {
QString ProgressPathFor(const QString& puzzlePath) { return puzzlePath + ".RES_CW"; }
void RestoreProgress(TPuzzle&) {}
void SaveProgress(const TPuzzle&) {}
void DeleteProgress(const TPuzzle&) {}
}  // namespace plenwick
