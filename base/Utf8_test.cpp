#include "base/Utf8.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace wtarvel {
namespace {

using utf8::Invalid;
using utf8::LoneSurrogate;

std::string encoded(char32_t c) {
    std::string out;
    utf8::encode(c, std::back_inserter(out));
    return out;
}

std::string appended(std::u16string_view text, LoneSurrogate lone) {
    std::string out;
    utf8::append(text, out, lone);
    return out;
}

// Every character decode() gives for `bytes`.
std::vector<char32_t> decoded(std::string_view bytes, char32_t onInvalid = Invalid) {
    std::vector<char32_t> characters;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        characters.push_back(utf8::decode(p, end, onInvalid));
    }
    return characters;
}

TEST(Utf8Test, EncodesEachCodePointInItsBytes) {
    struct Case {
        char32_t c;
        std::string bytes;
    };
    const Case cases[] = {
        {0x0000, std::string(1, '\0')},
        {U'A', "A"},
        {0x007F, "\x7F"},
        {0x0080, "\xC2\x80"},
        {0x0103, "\xC4\x83"},
        {0x07FF, "\xDF\xBF"},
        {0x0800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD800, "\xED\xA0\x80"},
        {0xDFFF, "\xED\xBF\xBF"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encoded(c.c), c.bytes) << std::hex << std::uint32_t(c.c);
    }
}

TEST(Utf8Test, AppendsUtf16UnderEitherPolicyForLoneSurrogates) {
    struct Case {
        std::u16string text;
        std::string ownBytes;
        std::string replaced;
    };
    const Case cases[] = {
        {u"", "", ""},
        {u"kg", "kg", "kg"},
        {std::u16string(1, u'\0'), std::string(1, '\0'), std::string(1, '\0')},
        {u"Față șnur", "Fa\xC8\x9B\xC4\x83 \xC8\x99nur", "Fa\xC8\x9B\xC4\x83 \xC8\x99nur"},
        {u"\u07FF\u0800\uFFFF", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
         "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        // A high surrogate at the end, and before a unit that is no low one.
        {std::u16string{u'a', 0xD800}, "a\xED\xA0\x80", "a\xEF\xBF\xBD"},
        {std::u16string{0xDBFF, u'x'}, "\xED\xAF\xBFx", "\xEF\xBF\xBDx"},
        // A low surrogate first.
        {std::u16string{0xDC00, u'b'},
         "\xED\xB0\x80"
         "b",
         "\xEF\xBF\xBD"
         "b"},
        // A pair the wrong way round is two lone halves.
        {std::u16string{0xDFFF, 0xD800}, "\xED\xBF\xBF\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        // Of two high surrogates, the second has its low one.
        {std::u16string{0xDBFF, 0xDBFF, 0xDFFF}, "\xED\xAF\xBF\xF4\x8F\xBF\xBF",
         "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownBytes);
        EXPECT_EQ(appended(c.text, LoneSurrogate::OwnBytes), c.ownBytes);
        EXPECT_EQ(appended(c.text, LoneSurrogate::Replacement), c.replaced);
        // The policy that keeps the surrogates gives back the text exactly.
        std::u16string back;
        utf8::appendDecoded(c.ownBytes, back);
        EXPECT_EQ(back, c.text);
    }
}

TEST(Utf8Test, AppendsAfterWhatIsThere) {
    std::string bytes = "x";
    utf8::append(u"\u00E9", bytes, LoneSurrogate::Replacement);
    EXPECT_EQ(bytes, "x\xC3\xA9");
    std::u16string text = u"x";
    utf8::appendDecoded("\xC3\xA9", text);
    EXPECT_EQ(text, u"x\u00E9");
}

TEST(Utf8Test, EncodeNextMovesPastOneCharacter) {
    const std::u16string text = {0xD83D, 0xDE00, 0xD83D};
    const char16_t* units = text.data();
    const char16_t* const end = units + text.size();
    unsigned char bytes[8] = {};
    unsigned char* out = utf8::encodeNext(units, end, bytes, LoneSurrogate::Replacement);
    EXPECT_EQ(units, text.data() + 2);
    EXPECT_EQ(std::string(bytes, out), "\xF0\x9F\x98\x80");
    out = utf8::encodeNext(units, end, bytes, LoneSurrogate::Replacement);
    EXPECT_EQ(units, end);
    EXPECT_EQ(std::string(bytes, out), "\xEF\xBF\xBD");
}

TEST(Utf8Test, AppendsUtf16OfACodePoint) {
    const std::pair<char32_t, std::u16string> cases[] = {
        {U'A', u"A"},
        {0xFFFF, u"\uFFFF"},
        {0x10000, std::u16string{0xD800, 0xDC00}},
        {0x1F600, std::u16string{0xD83D, 0xDE00}},
        {0x10FFFF, std::u16string{0xDBFF, 0xDFFF}},
    };
    for (const auto& [c, units] : cases) {
        std::u16string out;
        utf8::appendUtf16(c, out);
        EXPECT_EQ(out, units) << std::hex << std::uint32_t(c);
    }
}

TEST(Utf8Test, DecodesWellFormedAndGivesInvalidPerOffendingByte) {
    struct Case {
        std::string bytes;
        std::vector<char32_t> characters;
    };
    const Case cases[] = {
        {"", {}},
        {std::string(1, '\0'), {0}},
        {"Az", {U'A', U'z'}},
        {"\xC2\x80\xDF\xBF", {0x80, 0x7FF}},
        {"\xE0\xA0\x80\xE2\x82\xAC", {0x800, 0x20AC}},
        {"\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}},
        {"\xEF\xBF\xBF", {0xFFFF}},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {0x10000, 0x10FFFF}},
        // A continuation byte without a lead, and leads that never start one.
        {"\x80"
         "a",
         {Invalid, U'a'}},
        {"\xBF\xFE\xFF", {Invalid, Invalid, Invalid}},
        // Overlong forms.
        {"\xC0\x80", {Invalid, Invalid}},
        {"\xC1\xBF", {Invalid, Invalid}},
        {"\xE0\x80\x80", {Invalid, Invalid, Invalid}},
        {"\xE0\x9F\xBF", {Invalid, Invalid, Invalid}},
        {"\xF0\x8F\xBF\xBF", {Invalid, Invalid, Invalid, Invalid}},
        // Surrogates written as UTF-8.
        {"\xED\xA0\x80", {Invalid, Invalid, Invalid}},
        {"\xED\xBF\xBF", {Invalid, Invalid, Invalid}},
        // Above U+10FFFF.
        {"\xF4\x90\x80\x80", {Invalid, Invalid, Invalid, Invalid}},
        {"\xF5\x80\x80\x80", {Invalid, Invalid, Invalid, Invalid}},
        // Cut short, at the end and before another character.
        {"a\xC3", {U'a', Invalid}},
        {"\xE2\x82", {Invalid, Invalid}},
        {"\xF0\x9F\x98", {Invalid, Invalid, Invalid}},
        {"\xE2\x82"
         "A",
         {Invalid, Invalid, U'A'}},
        {"\xC3\xC3\xA9", {Invalid, 0xE9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(decoded(c.bytes), c.characters);
        std::vector<char32_t> replaced = c.characters;
        std::replace(replaced.begin(), replaced.end(), Invalid, utf8::Replacement);
        EXPECT_EQ(decoded(c.bytes, utf8::Replacement), replaced);
    }
}

TEST(Utf8Test, FindsTheFirstInvalidByte) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", std::string_view::npos},
        {"abc", std::string_view::npos},
        {std::string(1, '\0'), std::string_view::npos},
        {"a\xC3\xA9\xF0\x9F\x98\x80", std::string_view::npos},
        {"ab\xC3", 2},
        {"\xC3\xA9\xED\xA0\x80", 2},
        {"abc\x80", 3},
        {"\xC0\x80", 0},
        {"a\xF4\x90\x80\x80", 1},
        // Runs of ASCII are read eight bytes at a time: faults at and
        // around the edges of those words.
        {"0123456789abcdef", std::string_view::npos},
        {"abcdefg\x80", 7},
        {"abcdefgh\x80", 8},
        {"abcdefghijklmnop\xC3\xA9qrstuvwx\xFF", 26},
        {"abcdefghij\xC3\xA9klmnopq\xC3", 19},
    };
    for (const auto& [bytes, offset] : cases) {
        EXPECT_EQ(utf8::findInvalid(bytes), offset) << testing::PrintToString(bytes);
    }
}

} // namespace
} // namespace wtarvel
