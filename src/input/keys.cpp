#include "input/keys.h"

namespace plenwick {
QString UpperCase(const QString& text) { return text; }
char16_t UpperCase(char16_t ch) { return ch; }
char16_t ReplaceKey(char16_t key, uint8_t) { return key; }
bool KeyValid(char16_t, uint8_t) { return false; }
char16_t UsLayoutChar(uint32_t, bool) { return 0; }
}  // namespace plenwick
