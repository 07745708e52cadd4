/*
 * Checks how a key press becomes a letter in a cell. The character comes from the key's position
 * on a US keyboard or, for a chord, from the event's text; UpperCase then raises ASCII letters,
 * TranslateKey maps the result to the puzzle's alphabet, and IsValidEntry decides whether a cell
 * may hold it. The functions are tested one at a time, and one test runs the last three in
 * sequence, because the key map and the valid set must agree. Most tests walk a table of cases and
 * name the failing key in the message.
 */
#include "core/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

using namespace plenwick;

namespace {

// The length is passed along, so the view needs no terminating zero.
QString Show(std::u16string_view text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Applies TranslateKey to each character of `keys`.
std::u16string Translate(std::u16string_view keys, TAlphabet alphabet) {
    // One character comes out for each key, so the two strings of a table row line up position by
    // position.
    std::u16string out;
    for (char16_t key : keys) out += TranslateKey(key, alphabet);
    return out;
}

}  // namespace

// Fixed strings show the rule at a glance, and the loop then checks it for each character below
// U+0500, which takes in the whole basic Cyrillic block.
TEST(Keys, UpperCaseChangesAsciiLettersOnly) {
    EXPECT_EQ(UpperCase(QStringLiteral("azAZ09[]{}`~ ")), QStringLiteral("AZAZ09[]{}`~ "));
    // Cyrillic and Latin-1 lower case stay as they are.
    EXPECT_EQ(UpperCase(QStringLiteral("жšé")), QStringLiteral("жšé"));
    // A null string equals an empty one here, so this only asks that no characters appear.
    EXPECT_EQ(UpperCase(QString()), QString());
    for (char16_t ch = 0; ch < 0x500; ++ch) {
        // Capitals lie 32 below their small letters in ASCII: 'a' is 97 and 'A' is 65.
        const char16_t expected = ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch;
        ASSERT_EQ(UpperCase(ch), expected) << int(ch);
    }
}

// A key gives the same capital with and without Shift, so both rows of a pair expect the same
// letters. The letters follow the Serbian keyboard, which is why y gives З and z gives Ѕ. Digits
// and unused punctuation give a space, but '?' gives Ж although the '/' on the same key gives a
// space.
TEST(Keys, CyrillicKeyMapGivesTheSerbianLetterOfEachKey) {
    struct Case {
        std::u16string_view keys;
        std::u16string_view letters;
    } cases[] = {
        {u"qwertyuiop", u"ЉЊЕРТЗУИОП"},
        {u"QWERTYUIOP", u"ЉЊЕРТЗУИОП"},
        {u"asdfghjkl", u"АСДФГХЈКЛ"},
        {u"ASDFGHJKL", u"АСДФГХЈКЛ"},
        {u"zxcvbnm", u"ЅЏЦВБНМ"},
        {u"ZXCVBNM", u"ЅЏЦВБНМ"},
        {u"[{", u"ШШ"},
        {u"]}", u"ЂЂ"},
        {u";:", u"ЧЧ"},
        {u"'\"", u"ЋЋ"},
        {u"\\|?", u"ЖЖЖ"},
        {u"`1234567890-=~!@#$%^&*()_+,./<>", u"                               "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(Translate(c.keys, TAlphabet::SerbianCyrillic)), Show(c.letters))
            << Show(c.keys).toStdString();
    }
}

// The unshifted bracket, semicolon, apostrophe and backslash become their shifted partners. Small
// letters pass through unchanged, so a caller that wants capitals has to apply UpperCase first.
TEST(Keys, LatinModeOnlyFoldsTheBracketKeys) {
    struct Case {
        std::u16string_view keys;
        std::u16string_view result;
    } cases[] = {
        {u"[];'\\", u"{}:\"|"},
        {u"{}:\"|", u"{}:\"|"},
        {u"azAZ09`~,./<>?- ", u"azAZ09`~,./<>?- "},
        {u"ЉжЙ", u"ЉжЙ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(Translate(c.keys, TAlphabet::Latin)), Show(c.result))
            << Show(c.keys).toStdString();
    }
}

// Characters with no place in the map come back as they are instead of turning into a space. That
// covers control characters, NUL and letters that are already Cyrillic.
TEST(Keys, CyrillicModeLeavesKeysOutsideTheMapAlone) {
    for (char16_t key : {u'\b', u'\t', u'\r', u'\x7f', u'Љ', u'ж', u'é', u'\x00'}) {
        EXPECT_EQ(TranslateKey(key, TAlphabet::SerbianCyrillic), key) << int(key);
    }
    EXPECT_EQ(TranslateKey(u' ', TAlphabet::SerbianCyrillic), u' ');
}

// The expected set is written out by hand and compared with IsValidEntry over all 65536 UTF-16
// units. It holds the 30 letters of the Serbian alphabet plus Ѕ, which the z key produces.
TEST(Keys, ValidEntriesAreSpaceAndTheCapitalsOfTheAlphabet) {
    const std::u16string_view serbian = u"АБВГДЂЕЖЗИЈКЛЉМНЊОПРСТЋУФХЦЧЏШЅ";
    // Guards the list itself: a letter lost or added while editing would otherwise shift the blame
    // to IsValidEntry.
    ASSERT_EQ(serbian.size(), 31u);
    // The counter is wider than char16_t on purpose, since a 16-bit one would wrap from 0xFFFF to
    // 0 and never end the loop.
    for (char32_t code = 0; code <= 0xFFFF; ++code) {
        const char16_t ch = char16_t(code);
        const bool latin = ch == u' ' || (ch >= u'A' && ch <= u'Z');
        const bool cyrillic = ch == u' ' || serbian.find(ch) != std::u16string_view::npos;
        ASSERT_EQ(IsValidEntry(ch, TAlphabet::Latin), latin) << std::hex << int(code);
        ASSERT_EQ(IsValidEntry(ch, TAlphabet::SerbianCyrillic), cyrillic) << std::hex << int(code);
    }
}

// States the edges without relying on the letter list of the previous test. The Cyrillic capitals
// are not one unbroken range: U+0403 and U+0419 are refused between accepted neighbours. For
// Latin, '@' and '[' are the characters just before A and just after Z.
TEST(Keys, ValidSetBoundaries) {
    constexpr TAlphabet kLatin = TAlphabet::Latin;
    constexpr TAlphabet kCyrillic = TAlphabet::SerbianCyrillic;
    struct Case {
        char16_t key;
        TAlphabet alphabet;
        bool valid;
    } cases[] = {
        {u'\u0401', kCyrillic, false}, {u'\u0402', kCyrillic, true},
        {u'\u0403', kCyrillic, false}, {u'\u0405', kCyrillic, true},
        {u'\u0407', kCyrillic, false}, {u'\u0408', kCyrillic, true},
        {u'\u040B', kCyrillic, true},  {u'\u040C', kCyrillic, false},
        {u'\u040F', kCyrillic, true},  {u'\u0418', kCyrillic, true},
        {u'\u0419', kCyrillic, false}, {u'\u041A', kCyrillic, true},
        {u'\u0428', kCyrillic, true},  {u'\u0429', kCyrillic, false},
        {u'\u0430', kCyrillic, false},  // а
        {u'\u0448', kCyrillic, false},  // ш
        {u'A', kCyrillic, false},      {u' ', kCyrillic, true},
        {u'@', kLatin, false},         {u'A', kLatin, true},
        {u'Z', kLatin, true},          {u'[', kLatin, false},
        {u'a', kLatin, false},         {u' ', kLatin, true},
        {u'\u0410', kLatin, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidEntry(c.key, c.alphabet), c.valid)
            << std::hex << int(c.key) << " alphabet " << int(c.alphabet);
    }
}

TEST(Keys, EveryMappedKeyGivesAValidCyrillicEntry) {
    // The map and the valid set must agree: no printable US key may produce an entry that is
    // then refused, or typing some keys would silently do nothing.
    for (char16_t key = 0x20; key < 0x7F; ++key) {
        // The order matters: small letters are raised first, and only the translated character is
        // judged.
        EXPECT_TRUE(IsValidEntry(TranslateKey(UpperCase(key), TAlphabet::SerbianCyrillic),
                                 TAlphabet::SerbianCyrillic))
            << char(key);
    }
    // Digits empty the cell in a Cyrillic puzzle and are ignored in a Latin one.
    EXPECT_EQ(TranslateKey(u'5', TAlphabet::SerbianCyrillic), u' ');
    EXPECT_FALSE(IsValidEntry(TranslateKey(u'5', TAlphabet::Latin), TAlphabet::Latin));
}

// Each row lists keys with consecutive codes. In the row that starts at 24, index 3 is code 27,
// which gives 'r', or 'R' with Shift.
TEST(Keys, UsLayoutByKeyPosition) {
    struct Case {
        uint32_t first;
        std::u16string_view plain;
        std::u16string_view shifted;
    } cases[] = {
        {10, u"1234567890-=", u"!@#$%^&*()_+"},
        {24, u"qwertyuiop[]", u"QWERTYUIOP{}"},
        {38, u"asdfghjkl;'`", u"ASDFGHJKL:\"~"},
        {51, u"\\zxcvbnm,./", u"|ZXCVBNM<>?"},
        {65, u" ", u" "},
        {94, u"<", u">"},
    };
    for (const Case& c : cases) {
        // The length of `plain` also bounds the reads from `shifted`, so both strings of a row
        // must be equally long.
        for (size_t i = 0; i < c.plain.size(); ++i) {
            const uint32_t code = c.first + uint32_t(i);
            EXPECT_EQ(UsLayoutChar(code, false), c.plain[i]) << code;
            EXPECT_EQ(UsLayoutChar(code, true), c.shifted[i]) << code;
        }
    }
}

// Zero means that the key has no character. Many of these codes sit right beside a mapped row,
// such as 9, 22, 23, 36, 37 and 50, and the largest ones must not read beyond a table.
TEST(Keys, NonCharacterKeysHaveNoUsLayoutChar) {
    // Escape, Backspace, Tab, Return, Ctrl, Shift, Alt, Caps Lock, F1, keypad 7, arrows, beyond.
    for (uint32_t code : {0u,  1u,  8u,  9u,  22u,  23u,  36u,  37u,  50u,  62u,  64u,
                          66u, 67u, 79u, 95u, 111u, 113u, 114u, 116u, 255u, 256u, 0xFFFFFFFFu}) {
        EXPECT_EQ(UsLayoutChar(code, false), 0) << code;
        EXPECT_EQ(UsLayoutChar(code, true), 0) << code;
    }
}

// Without Ctrl, Alt or Meta the key's position decides, so code 24 gives 'q' even if the desktop's
// layout made a "z" of it. With one of them, or where the position has no US character, the first
// character of the event's text counts. Shift and the keypad flag do not make a chord.
TEST(Keys, CharacterOfAKeyPressComesFromItsPositionUnlessItIsAChord) {
    const QString none;
    struct Case {
        const char* name;
        uint32_t keyCode;
        Qt::KeyboardModifiers modifiers;
        QString text;  // what the desktop's layout made of the key
        // Optional, because a typed NUL must stay distinct from no character at all.
        std::optional<char16_t> typed;
    } cases[] = {
        {"a letter key, whatever the layout says", 24, Qt::NoModifier, "z", u'q'},
        {"with Shift", 24, Qt::ShiftModifier, "Z", u'Q'},
        {"a digit key with Shift", 10, Qt::ShiftModifier, "1", u'!'},
        {"the keypad is no chord", 10, Qt::KeypadModifier, "x", u'1'},
        {"Ctrl keeps the event's text", 24, Qt::ControlModifier, "\x11", u'\x11'},
        {"Ctrl with Shift", 24, Qt::ControlModifier | Qt::ShiftModifier, "Q", u'Q'},
        {"Alt keeps the event's text", 24, Qt::AltModifier, "\u00E4", u'\u00E4'},
        {"Meta keeps the event's text", 24, Qt::MetaModifier, "w", u'w'},
        {"no US character at the key", 22, Qt::NoModifier, "\b", u'\b'},
        {"a synthesised event has no key code", 0, Qt::NoModifier, "\u0436", u'\u0436'},
        {"only the first of several characters", 0, Qt::NoModifier, "ab", u'a'},
        {"a NUL is still a character", 0, Qt::NoModifier, QString(QChar(0)), char16_t(0)},
        {"no US character and no text", 50, Qt::NoModifier, none, std::nullopt},
        {"a chord without text", 24, Qt::ControlModifier, none, std::nullopt},
        {"no key code and no text", 0, Qt::NoModifier, none, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharacterForKey(c.keyCode, c.modifiers, c.text), c.typed) << c.name;
    }
}
