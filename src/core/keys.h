#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

#include "core/puzzle.h"

namespace plenwick {

// a-z become A-Z; nothing else changes (Cyrillic lower case stays lower case).
QString UpperCase(const QString& text);
char16_t UpperCase(char16_t ch);

// The character the puzzle's alphabet puts on the key that gives `key` on a US keyboard.
char16_t TranslateKey(char16_t key, TAlphabet alphabet);

// Whether `key` may be entered in a cell: space and A-Z, or space and the 31 Serbian Cyrillic
// capitals.
bool IsValidEntry(char16_t key, TAlphabet alphabet);

// Whether the puzzle's answers may hold digits and ASCII symbols beside their letters: those of
// every format but QXV may, and there each printable ASCII key enters itself, letters
// upper-cased, without the translations above. A QXV puzzle's keys stay as they always were.
bool TakesAsciiSymbols(const TPuzzle& p);

// Whether `key` may be entered in a puzzle that takes ASCII symbols: space through '~'.
bool IsAsciiEntry(char16_t key);

// The character a US keyboard gives at the key with this X11/Wayland key code (evdev code + 8),
// or 0 when the code is not a character key of the US layout.
char16_t UsLayoutChar(uint32_t nativeScanCode, bool shift);

// The character a key press types: the US layout's at the key's position, so that any desktop
// layout types what a US keyboard gives. A press without a key code (a synthesised one), a
// chord with Ctrl, Alt or Meta, and a key the US layout has no character on type the first
// character of the event's own text. Nothing when that text is empty too.
std::optional<char16_t> CharacterForKey(uint32_t nativeScanCode, Qt::KeyboardModifiers modifiers,
                                        QStringView text);

}  // namespace plenwick
