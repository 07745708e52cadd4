#include "display/cluepanel.h"

namespace plenwick {
QStringList WrapClue(const QString& text, int) { return text.isEmpty() ? QStringList() : QStringList{text}; }
TCluePanel::TCluePanel(QImage iconRight, QImage iconDown) : iconRight_(std::move(iconRight)), iconDown_(std::move(iconDown)) {}
int TCluePanel::DrawCluePanel(const TPuzzle& p, int) { return p.mx * 20 + 22; }
}  // namespace plenwick
