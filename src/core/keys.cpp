#include "core/keys.h"

#include <array>
#include <string_view>

namespace plenwick {

namespace {

// Position i of the target is what a Serbian keyboard has on the key that gives source[i] on a
// US keyboard. Keys without a Serbian letter give a space, which empties a cell.
constexpr std::u16string_view kKeySource =
    u"`1234567890-=~!@#$%^&*()_+"
    u"[]{};':\""
    u",./\\<>?|"
    u"qwertyuiopasdfghjklzxcvbnm"
    u"QWERTYUIOPASDFGHJKLZXCVBNM";
constexpr std::u16string_view kKeyTarget =
    u"                          "
    u"ШЂШЂЧЋЧЋ"
    u"      ЖЖ"
    u"ЉЊЕРТЗУИОПАСДФГХЈКЛЅЏЦВБНМ"
    u"ЉЊЕРТЗУИОПАСДФГХЈКЛЅЏЦВБНМ";
static_assert(kKeySource.size() == 94 && kKeyTarget.size() == 94);

constexpr bool IsSerbianCapital(char16_t key) {
    return key == u'\u0402' || key == u'\u0405' || (key >= u'\u0408' && key <= u'\u040B') ||
           (key >= u'\u040F' && key <= u'\u0418') || (key >= u'\u041A' && key <= u'\u0428');
}

struct TKeyPosition {
    char16_t plain = 0;
    char16_t shifted = 0;
};

// The US layout by X11 key code (evdev code + 8), so that a player with any layout types what
// a US keyboard would give at the same place.
constexpr std::array<TKeyPosition, 96> MakeUsLayout() {
    std::array<TKeyPosition, 96> table{};
    auto row = [&table](uint32_t first, std::u16string_view plain, std::u16string_view shifted) {
        for (size_t i = 0; i < plain.size(); ++i) table[first + i] = {plain[i], shifted[i]};
    };
    row(10, u"1234567890-=", u"!@#$%^&*()_+");
    row(24, u"qwertyuiop[]", u"QWERTYUIOP{}");
    row(38, u"asdfghjkl;'`", u"ASDFGHJKL:\"~");
    row(51, u"\\zxcvbnm,./", u"|ZXCVBNM<>?");
    row(65, u" ", u" ");
    // The extra key left of Z on ISO keyboards, as the US layout defines it.
    row(94, u"<", u">");
    return table;
}
constexpr std::array<TKeyPosition, 96> kUsLayout = MakeUsLayout();

}  // namespace

QString UpperCase(const QString& text) {
    QString result = text;
    for (QChar& ch : result) ch = QChar(UpperCase(ch.unicode()));
    return result;
}

char16_t UpperCase(char16_t ch) {
    return ch >= u'a' && ch <= u'z' ? ch - (u'a' - u'A') : ch;
}

char16_t TranslateKey(char16_t key, TAlphabet alphabet) {
    switch (key) {
        case u'[':
            key = u'{';
            break;
        case u']':
            key = u'}';
            break;
        case u';':
            key = u':';
            break;
        case u'\'':
            key = u'"';
            break;
        case u'\\':
            key = u'|';
            break;
        default:
            break;
    }
    if (alphabet == TAlphabet::SerbianCyrillic) {
        const size_t at = kKeySource.find(key);
        if (at != std::u16string_view::npos) return kKeyTarget[at];
    }
    return key;
}

bool IsValidEntry(char16_t key, TAlphabet alphabet) {
    if (key == u' ') return true;
    if (alphabet == TAlphabet::SerbianCyrillic) return IsSerbianCapital(key);
    return key >= u'A' && key <= u'Z';
}

bool TakesAsciiSymbols(const TPuzzle& p) {
    return p.format != TPuzzleFormat::Qxv && p.alphabet == TAlphabet::Latin;
}

bool IsAsciiEntry(char16_t key) {
    return key >= u' ' && key <= u'~';
}

char16_t UsLayoutChar(uint32_t nativeScanCode, bool shift) {
    if (nativeScanCode >= kUsLayout.size()) return 0;
    const TKeyPosition& key = kUsLayout[nativeScanCode];
    return shift ? key.shifted : key.plain;
}

std::optional<char16_t> CharacterForKey(uint32_t nativeScanCode, Qt::KeyboardModifiers modifiers,
                                        QStringView text) {
    const bool chord = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!chord && nativeScanCode != 0) {
        const char16_t ch = UsLayoutChar(nativeScanCode, modifiers & Qt::ShiftModifier);
        if (ch != 0) return ch;
    }
    if (text.isEmpty()) return std::nullopt;
    return text.at(0).unicode();
}

}  // namespace plenwick
