#include "formats/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace plenwick;

namespace {

QByteArray Utf16Le(std::u16string_view text, bool mark = true) {
    QByteArray out;
    if (mark) out += "\xFF\xFE";
    for (char16_t c : text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

QByteArray Utf16Be(std::u16string_view text) {
    QByteArray out;
    for (char16_t c : text) {
        out += char(c >> 8);
        out += char(c & 0xFF);
    }
    return out;
}

// Parses or fails the test; the document outlives the returned root.
json::Value MustParse(json::Document& doc, const QByteArray& bytes) {
    json::Error error;
    EXPECT_TRUE(doc.Parse(bytes, &error)) << bytes.constData() << " -> " << error.line << ":"
                                          << error.column << " " << error.message.toStdString();
    return doc.Root();
}

QString Notation(const char* input) {
    json::Document doc;
    return MustParse(doc, input).ToText();
}

// The first element of a one-element array, for the conversion tables.
json::Value Element(json::Document& doc, const char* valueText) {
    return *MustParse(doc, QByteArray("[") + valueText + "]").begin();
}

}  // namespace

TEST(JsonDialect, AcceptedSyntaxAndTheValueItGives) {
    struct Case {
        const char* input;
        const char* json;  // the value in plain JSON notation
    } cases[] = {
        {R"({"a":1,"b":[true,false,null],"c":{}})", R"({"a":1,"b":[true,false,null],"c":{}})"},
        {" [ ] ", "[]"},
        // Comments wherever whitespace may stand, up to a line feed or "*/".
        {"/* lead */ [1, // rest of line\n 2 /* between */ , 3]", "[1,2,3]"},
        {"{/*a*/\"k\"/*b*/:/*c*/1/*d*/}", R"({"k":1})"},
        {"[1//no line feed at the end\n]", "[1]"},
        {R"(["/* not a comment */ // nor this"])", R"(["/* not a comment */ // nor this"])"},
        // Apostrophe strings hold the other quote as is.
        {R"(['say "hi"', "it's"])", R"(["say \"hi\"","it's"])"},
        {R"({'k':'v'})", R"({"k":"v"})"},
        // Unquoted names run up to the colon, spaces included.
        {"{mx : 5, my name:6}", R"({"mx ":5,"my name":6})"},
        // Unquoted text runs to a comma or closing bracket, trailing spaces and breaks dropped.
        {"[abc def  , x\r\n]", R"(["abc def","x"])"},
        {"{a: it's: fine // kept\n}", R"({"a":"it's: fine // kept"})"},
        {"[True, NULL, False, trueish, nullx]", R"(["True","NULL","False","trueish","nullx"])"},
        {"[12abc, -, 1., .5, +1, 0x10, 1/2, True x]",
         R"(["12abc","-","1.",".5","+1","0x10","1/2","True x"])"},
        // Numbers keep the notation they were written in.
        {"[1.50, -0, 1E2, 007]", "[1.50,-0,1E2,007]"},
        // Trailing commas.
        {"[1,2,]", "[1,2]"},
        {"{\"a\":1,}", R"({"a":1})"},
        {"[[],]", "[[]]"},
        // Anything after the top-level value.
        {R"({"a":1} garbage {)", R"({"a":1})"},
        {"[1] [2]", "[1]"},
        {"5 garbage", "5"},
        {"true, false", "true"},
        // The later of two equal names counts.
        {R"({"a":1,"b":2,"a":3})", R"({"b":2,"a":3})"},
        // Nesting up to the limit.
        {"[[[[{\"a\":[{}]}]]]]", "[[[[{\"a\":[{}]}]]]]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Notation(c.input), c.json) << c.input;
}

TEST(JsonDialect, Escapes) {
    struct Case {
        const char* literal;
        std::u16string_view text;
    } cases[] = {
        {R"("\b\t\n\f\r")", u"\b\t\n\f\r"},
        {R"("\u0416\u0436")", u"Жж"},
        {R"("\uD83D\uDE00")", u"\U0001F600"},
        {R"("\u0000")", std::u16string_view(u"\0", 1)},
        {R"("\x41\x7a\xE9")", u"Azé"},
        // A backslash before any other character stands for that character.
        {R"("\q\/\\\"\'")", u"q/\\\"'"},
        {R"('\'\"')", u"'\""},
        {R"("a\
b")",
         u"a\nb"},
        {R"("plain")", u"plain"},
    };
    for (const Case& c : cases) {
        json::Document doc;
        EXPECT_EQ(Element(doc, c.literal).String(), c.text) << c.literal;
    }
}

TEST(JsonDialect, MemberLookup) {
    json::Document doc;
    const json::Value root = MustParse(doc, R"({"a":1,"m\x78":2,"A":3,"a":4, "b" : {"c":5}})");
    EXPECT_EQ(root.Size(), 5u);  // duplicates are kept, lookups find the last
    EXPECT_EQ(root.Member(u"a").ToInteger(), 4);
    EXPECT_EQ(root.Member(u"mx").ToInteger(), 2);  // names are decoded like any string
    EXPECT_EQ(root.Member(u"A").ToInteger(), 3);   // case matters
    EXPECT_EQ(root.Member(u"b").Member(u"c").ToInteger(), 5);
    EXPECT_TRUE(root.Member(u"z").IsAbsent());
    EXPECT_TRUE(root.Member(u"b").Member(u"c").Member(u"d").IsAbsent());
}

TEST(JsonConversion, Integer) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* value;
        int64_t integer;
    } cases[] = {
        {"5", 5},
        {"-7", -7},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        // Fractions round to the nearest, halves to the even neighbour.
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"-3.5", -4},
        {"2.4999", 2},
        {"2.6", 3},
        {"1e2", 100},
        {"0.5", 0},
        // Beyond 64 bits the value saturates.
        {"99999999999999999999", kMax},
        {"-99999999999999999999", kMin},
        {"1e400", kMax},
        {"-1e400", kMin},
        {"1e-400", 0},
        {"true", 1},
        {"false", 0},
        {"null", 0},
        {"[1]", 0},
        {"{\"a\":1}", 0},
        // Text is read whole: decimal with leading spaces and a sign, or hexadecimal.
        {"\"42\"", 42},
        {"\"  -42\"", -42},
        {"\"+7\"", 7},
        {"\"$1F\"", 31},
        {"\"x10\"", 16},
        {"\"0x10\"", 16},
        {"\"0X1f\"", 31},
        {"\"-$10\"", -16},
        {"\"$FFFFFFFFFFFFFFFF\"", -1},
        {"0x10", 16},  // unquoted text
        {"\"42 \"", 0},
        {"\"4 2\"", 0},
        {"\"1.5\"", 0},
        {"\"abc\"", 0},
        {"\"\"", 0},
        {"\"$\"", 0},
        {"\"-\"", 0},
        {"\"99999999999999999999\"", 0},
        {"\"$10000000000000000\"", 0},
    };
    for (const Case& c : cases) {
        json::Document doc;
        EXPECT_EQ(Element(doc, c.value).ToInteger(), c.integer) << c.value;
    }
}

TEST(JsonConversion, Flag) {
    struct Case {
        const char* value;
        bool flag;
    } cases[] = {
        {"false", false}, {"null", false}, {"0", false},       {"0.0", false}, {"-0", false},
        {"\"\"", false},  {"true", true},  {"1", true},        {"-1", true},   {"0.1", true},
        {"\"0\"", true},  {"[]", true},    {"{}", true},       {"True", true}, {"\"false\"", true},
        {"FALSE", true},  {"' '", true},   {"\"null\"", true},
    };
    for (const Case& c : cases) {
        json::Document doc;
        EXPECT_EQ(Element(doc, c.value).ToFlag(), c.flag) << c.value;
    }
}

TEST(JsonConversion, TextOfOtherValuesIsTheirNotation) {
    struct Case {
        const char* value;
        const char* text;
    } cases[] = {
        {"\"as is \\\"q\\\"\"", "as is \"q\""},
        {"12", "12"},
        {"-1.50e3", "-1.50e3"},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {"[1, 'a', [ ]]", "[1,\"a\",[]]"},
        {R"({"k":"v\"w\\x\n\u0001"})", R"({"k":"v\"w\\x\n\u0001"})"},
    };
    for (const Case& c : cases) {
        json::Document doc;
        EXPECT_EQ(Element(doc, c.value).ToText(), c.text) << c.value;
    }
}

TEST(JsonEncoding, MarksDecideHowBytesBecomeCharacters) {
    const QByteArray utf16 = Utf16Le(u"{\"a\":\"Жx\"}");
    QByteArray oddByte = utf16;
    oddByte += '\x7B';
    struct Case {
        const char* name;
        QByteArray bytes;
        std::u16string_view a;  // the text of member "a"; empty when there is none
    } cases[] = {
        {"UTF-16LE after FF FE", utf16, u"Жx"},
        {"odd last byte ignored", oddByte, u"Жx"},
        {"one byte per character", "{\"a\":\"\xE9\xFF\"}", u"\u00E9\u00FF"},
        {"no UTF-8 decoding", "{\"a\":\"\xD0\x96\"}", u"\u00D0\u0096"},
        {"FE FF gives no members", Utf16Be(u"\uFEFF{\"a\":\"x\"}"), u""},
        {"UTF-16 without the mark gives no members", Utf16Le(u"{\"a\":\"x\"}", false), u""},
    };
    for (const Case& c : cases) {
        json::Document doc;
        json::Error error;
        if (!doc.Parse(c.bytes, &error)) {
            EXPECT_TRUE(c.a.empty()) << c.name << ": " << error.message.toStdString();
            continue;
        }
        EXPECT_EQ(doc.Root().Member(u"a").String(), c.a) << c.name;
    }
}

TEST(JsonEncoding, Utf8MarkIsRefused) {
    json::Document doc;
    json::Error error;
    EXPECT_FALSE(doc.Parse("\xEF\xBB\xBF{\"a\":1}", &error));
    EXPECT_TRUE(error.message.contains("UTF-8")) << error.message.toStdString();
    EXPECT_TRUE(doc.Root().IsAbsent());
}

TEST(JsonErrors, PlaceAndReason) {
    struct Case {
        QByteArray input;
        int line, column;
        const char* reason;
    } cases[] = {
        {"", 1, 1, "no value"},
        {"  // nothing but a comment", 1, 27, "no value"},
        {"{\"a\":1", 1, 7, "ends inside an object"},
        {"[1,2", 1, 5, "ends inside an array"},
        {"{\"a\":1 \"b\":2}", 1, 8, "',' or '}'"},
        {"{\n  \"a\": 1\n  \"b\": 2}", 3, 3, "',' or '}'"},
        {"[1,,2]", 1, 4, "value is expected"},
        // A number or literal followed by more than spaces lacks a comma.
        {"[1 2]", 1, 4, "',' or ']'"},
        {"{\"a\":true \"b\"}", 1, 11, "',' or '}'"},
        {"[,]", 1, 2, "value is expected"},
        {"{\"a\":}", 1, 6, "value is expected"},
        {"{,}", 1, 2, "member name"},
        {"{\"a\" 1}", 1, 6, "':'"},
        {"{abc}", 1, 2, "no ':'"},
        {"[\"abc", 1, 2, "not closed"},
        {"['abc\"]", 1, 2, "not closed"},
        {"[\"abc\\", 1, 2, "not closed"},
        {"[1 /* open", 1, 4, "comment is not closed"},
        {"[\"\\u12G4\"]", 1, 3, "four hexadecimal"},
        {"[\"\\u12\"]", 1, 3, "four hexadecimal"},
        {"[\"\\x4\"]", 1, 3, "two hexadecimal"},
        // Decoded "\n" escapes are not line breaks of the file.
        {"[\"\\n\\n\", }", 1, 10, "value is expected"},
        {"\r\n\r\n  [1,,", 3, 6, "value is expected"},
        // Columns count characters, also in UTF-16.
        {Utf16Le(u"{\"Ж\" 1}"), 1, 6, "':'"},
    };
    for (const Case& c : cases) {
        json::Document doc;
        json::Error error;
        ASSERT_FALSE(doc.Parse(c.input, &error)) << c.input.constData();
        EXPECT_EQ(error.line, c.line) << c.input.constData();
        EXPECT_EQ(error.column, c.column) << c.input.constData();
        EXPECT_TRUE(error.message.contains(c.reason))
            << c.input.constData() << " -> " << error.message.toStdString();
    }
}

TEST(JsonErrors, NestingIsLimited) {
    auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    json::Document doc;
    json::Error error;
    EXPECT_TRUE(doc.Parse(nested(json::kMaxDepth), &error));
    EXPECT_FALSE(doc.Parse(nested(json::kMaxDepth + 1), &error));
    EXPECT_EQ(error.column, json::kMaxDepth + 1);
    EXPECT_FALSE(doc.Parse(QByteArray(200000, '['), &error));
    EXPECT_TRUE(error.message.contains("nested")) << error.message.toStdString();
    EXPECT_FALSE(doc.Parse(QByteArray(200000, '{').replace("{", "{a:"), &error));
}

// Documents of megabytes, whose text and values take the buffers a large puzzle takes: every
// value is kept, and so is every value of a document with more values than the parser expected
// for its length (short numbers), which makes it grow its list of values as it goes.
TEST(JsonDocument, MegabytesOfValuesAreAllKept) {
    constexpr int kCount = 600000;
    QByteArray numbers = "{\"n\":[";
    for (int i = 0; i < kCount; ++i) numbers += QByteArray::number(i % 10) + ',';
    numbers += "],\"end\":\"last\"}";
    QByteArray texts = "{\"n\":[";
    for (int i = 0; i < kCount; ++i) texts += "\"" + QByteArray::number(i) + "\",";
    texts += "],\"end\":\"last\"}";
    std::u16string wide;
    for (const char c : texts) wide += char16_t(uchar(c));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool texts;
    } cases[] = {
        {"short numbers, one byte each", numbers, false},
        {"texts, one byte each", texts, true},
        {"texts, UTF-16", Utf16Le(wide), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json::Document doc;
        const json::Value root = MustParse(doc, c.bytes);
        const json::Value n = root.Member(u"n");
        ASSERT_EQ(n.Size(), uint32_t(kCount));
        int i = 0;
        int firstWrong = -1;
        for (const json::Value v : n) {
            const bool right = c.texts ? v.ToText() == QString::number(i) : v.ToInteger() == i % 10;
            if (!right && firstWrong < 0) firstWrong = i;
            ++i;
        }
        EXPECT_EQ(firstWrong, -1);
        EXPECT_EQ(i, kCount);
        EXPECT_EQ(root.Member(u"end").String(), u"last");
        EXPECT_EQ(root.Member(u"end").Where().line, 1);
    }
}
