#include "input/keys.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace plenwick;

namespace {

QString Show(std::u16string_view text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Applies ReplaceKey to each character of `keys`.
std::u16string Translate(std::u16string_view keys, uint8_t cs) {
    std::u16string out;
    for (char16_t key : keys) out += ReplaceKey(key, cs);
    return out;
}

}  // namespace

TEST(Keys, UpperCaseChangesAsciiLettersOnly) {
    EXPECT_EQ(UpperCase(QStringLiteral("azAZ09[]{}`~ ")), QStringLiteral("AZAZ09[]{}`~ "));
    // Cyrillic and Latin-1 lower case stay as they are.
    EXPECT_EQ(UpperCase(QStringLiteral("жšé")), QStringLiteral("жšé"));
    EXPECT_EQ(UpperCase(QString()), QString());
    for (char16_t ch = 0; ch < 0x500; ++ch) {
        const char16_t expected = ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch;
        ASSERT_EQ(UpperCase(ch), expected) << int(ch);
    }
}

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
        EXPECT_EQ(Show(Translate(c.keys, 1)), Show(c.letters)) << Show(c.keys).toStdString();
    }
}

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
    for (uint8_t cs : {0, 2, 255}) {
        for (const Case& c : cases) {
            EXPECT_EQ(Show(Translate(c.keys, cs)), Show(c.result))
                << "cs " << int(cs) << ": " << Show(c.keys).toStdString();
        }
    }
}

TEST(Keys, CyrillicModeLeavesKeysOutsideTheMapAlone) {
    for (char16_t key : {u'\b', u'\t', u'\r', u'\x7f', u'Љ', u'ж', u'é', u'\x00'}) {
        EXPECT_EQ(ReplaceKey(key, 1), key) << int(key);
    }
    EXPECT_EQ(ReplaceKey(u' ', 1), u' ');
}

TEST(Keys, ValidEntriesAreSpaceAndTheCapitalsOfTheAlphabet) {
    const std::u16string_view serbian = u"АБВГДЂЕЖЗИЈКЛЉМНЊОПРСТЋУФХЦЧЏШЅ";
    ASSERT_EQ(serbian.size(), 31u);
    for (char32_t code = 0; code <= 0xFFFF; ++code) {
        const char16_t ch = char16_t(code);
        const bool latin = ch == u' ' || (ch >= u'A' && ch <= u'Z');
        const bool cyrillic = ch == u' ' || serbian.find(ch) != std::u16string_view::npos;
        ASSERT_EQ(KeyValid(ch, 0), latin) << std::hex << int(code);
        ASSERT_EQ(KeyValid(ch, 7), latin) << std::hex << int(code);
        ASSERT_EQ(KeyValid(ch, 1), cyrillic) << std::hex << int(code);
    }
}

TEST(Keys, ValidSetBoundaries) {
    struct Case {
        char16_t key;
        uint8_t cs;
        bool valid;
    } cases[] = {
        {u'\u0401', 1, false}, {u'\u0402', 1, true},  {u'\u0403', 1, false}, {u'\u0405', 1, true},
        {u'\u0407', 1, false}, {u'\u0408', 1, true},  {u'\u040B', 1, true},  {u'\u040C', 1, false},
        {u'\u040F', 1, true},  {u'\u0418', 1, true},  {u'\u0419', 1, false}, {u'\u041A', 1, true},
        {u'\u0428', 1, true},  {u'\u0429', 1, false}, {u'\u0430', 1, false},  // а
        {u'\u0448', 1, false},                                                // ш
        {u'A', 1, false},      {u' ', 1, true},       {u'@', 0, false},      {u'A', 0, true},
        {u'Z', 0, true},       {u'[', 0, false},      {u'a', 0, false},      {u' ', 0, true},
        {u'\u0410', 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyValid(c.key, c.cs), c.valid) << std::hex << int(c.key) << " cs " << int(c.cs);
    }
}

TEST(Keys, EveryMappedKeyGivesAValidCyrillicEntry) {
    // The map and the valid set must agree: no printable US key may produce an entry that is
    // then refused, or typing some keys would silently do nothing.
    for (char16_t key = 0x20; key < 0x7F; ++key) {
        EXPECT_TRUE(KeyValid(ReplaceKey(UpperCase(key), 1), 1)) << char(key);
    }
    // Digits empty the cell in a Cyrillic puzzle and are ignored in a Latin one.
    EXPECT_EQ(ReplaceKey(u'5', 1), u' ');
    EXPECT_FALSE(KeyValid(ReplaceKey(u'5', 0), 0));
}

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
        for (size_t i = 0; i < c.plain.size(); ++i) {
            const uint32_t code = c.first + uint32_t(i);
            EXPECT_EQ(UsLayoutChar(code, false), c.plain[i]) << code;
            EXPECT_EQ(UsLayoutChar(code, true), c.shifted[i]) << code;
        }
    }
}

TEST(Keys, NonCharacterKeysHaveNoUsLayoutChar) {
    // Escape, Backspace, Tab, Return, Ctrl, Shift, Alt, Caps Lock, F1, keypad 7, arrows, beyond.
    for (uint32_t code : {0u,  1u,  8u,  9u,  22u,  23u,  36u,  37u,  50u,  62u,  64u,
                          66u, 67u, 79u, 95u, 111u, 113u, 114u, 116u, 255u, 256u, 0xFFFFFFFFu}) {
        EXPECT_EQ(UsLayoutChar(code, false), 0) << code;
        EXPECT_EQ(UsLayoutChar(code, true), 0) << code;
    }
}
