#include "input/typing.h"

namespace plenwick {
TTypeResult TypeChar(TPuzzle&, char16_t) { return {}; }
int CellFromPixel(int pixel) { return (pixel - 1) / 20; }
}  // namespace plenwick
