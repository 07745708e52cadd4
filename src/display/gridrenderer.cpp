#include "display/gridrenderer.h"

namespace plenwick {
void TGridRenderer::DrawGrid(QImage&, const TPuzzle&, int, int) {}
}  // namespace plenwick
