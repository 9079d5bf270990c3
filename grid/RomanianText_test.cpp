#include "grid/RomanianText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace wtarvel;

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

std::string folded(std::string_view text) {
    std::string out;
    RomanianText::appendFolded(out, text);
    return out;
}

// The whole sort key, made in pieces of `piece` bytes.
std::vector<std::uint8_t> sortKey(std::string_view text, std::size_t piece = 1000) {
    std::vector<std::uint8_t> key;
    RomanianText::SortKeyPosition position;
    for (;;) {
        std::vector<std::uint8_t> bytes(piece);
        bytes.resize(RomanianText::sortKey(text, position, bytes.data(), piece));
        key.insert(key.end(), bytes.begin(), bytes.end());
        if (bytes.size() < piece)
            return key;
    }
}

// Checks every pair of texts: texts in the same inner list are equal, a
// list sorts before the lists after it. Sort keys order alike, and equal
// texts fold and hash alike.
void expectOrder(const std::vector<std::vector<std::string>>& ordered) {
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            for (const std::string& a : ordered[i]) {
                for (const std::string& b : ordered[j]) {
                    const int expected = sign(int(i) - int(j));
                    EXPECT_EQ(sign(RomanianText::compare(a, b)), expected) << a << " vs " << b;
                    EXPECT_EQ(sortKey(a) <=> sortKey(b), expected <=> 0) << a << " vs " << b;
                    const auto pa = RomanianText::sortPrefix(a);
                    const auto pb = RomanianText::sortPrefix(b);
                    if (expected < 0) {
                        EXPECT_LE(pa, pb) << a << " vs " << b;
                    }
                    if (expected == 0) {
                        EXPECT_EQ(pa, pb) << a << " vs " << b;
                        EXPECT_EQ(RomanianText::foldedHash(a), RomanianText::foldedHash(b)) << a;
                        EXPECT_EQ(folded(a), folded(b)) << a << " vs " << b;
                    }
                }
            }
        }
    }
}

} // namespace

TEST(RomanianText, FoldsCaseAndReadsCedillaLettersAsCommaBelow) {
    const struct {
        char32_t c, folded;
    } cases[] = {
        {U'A', U'a'},      {U'z', U'z'},
        {U'0', U'0'},      {U'%', U'%'},
        {U'Ă', U'ă'},      {U'ă', U'ă'},
        {U'Â', U'â'},      {U'Î', U'î'},
        {U'Ș', U'ș'},      {U'ș', U'ș'},
        {U'Ş', U'ș'},      {U'ş', U'ș'},
        {U'Ț', U'ț'},      {U'Ţ', U'ț'},
        {U'ţ', U'ț'},      {U'É', U'é'},
        {U'ẞ', U'ß'},      {U'ß', U'ß'},
        {U'Σ', U'σ'},      {U'ς', U'σ'},
        {U'\u212A', U'k'},                                 // Kelvin sign
        {U'Я', U'я'},      {U'\U00010400', U'\U00010428'}, // Deseret, beyond 16 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(RomanianText::fold(c.c), c.folded) << std::hex << std::uint32_t(c.c);
}

TEST(RomanianText, OrdersCharactersRomanianAlphabetWithoutCase) {
    expectOrder({
        {""},
        {" "},
        {"!"},
        {"-"},
        {"0"},
        {"1"},
        {"١"}, // ARABIC-INDIC DIGIT ONE: after its value's ASCII digit
        {"9"},
        {"a", "A"},
        {"à", "À"},
        {"á", "Á"},
        {"ă", "Ă"},
        {"ắ"}, // built on ă
        {"â", "Â"},
        {"b", "B"},
        {"e"},
        {"é", "É"},
        {"f"},
        {"i", "I"},
        {"î", "Î"},
        {"j"},
        {"s", "S"},
        {"ș", "Ș", "ş", "Ş"},
        {"t", "T"},
        {"ț", "Ț", "ţ", "Ţ"},
        {"u"},
        {"z", "Z"},
        {"ß", "ẞ"},
        {"ø", "Ø"},
        {"σ", "Σ", "ς"},
        {"я", "Я"},
        {"中"},
    });
}

TEST(RomanianText, OrdersTextsCharacterByCharacter) {
    expectOrder({
        {"a b"},
        {"a-b"},
        {"a1"},
        {"aa", "AA", "aA"},
        {"ab"},
        {"abc", "ABC", "aBc"},
        {"ăa"},
        {"âa"},
        {"mar"},
        {"mas"},
        {"măr", "MĂR"},
        {"mâr"},
        {"sac"},
        {"șa", "ŞA"},
        {"șz"},
        {"ta"},
        {"țara", "ŢARA", "Țara"},
        {"zz"},
    });
}

TEST(RomanianText, SortKeyMadeInPiecesIsTheWholeKey) {
    const std::string texts[] = {
        "",
        "abc",
        "Șurub autoforant",
        "éèêë øå", // five bytes a character, cut anywhere
        "Σοφός ΣΟΦΌΣ",
        "a\xFF\xC3",
        "\U00010400\U0001D49C x",
    };
    for (const std::string& text : texts) {
        const std::vector<std::uint8_t> whole = sortKey(text);
        EXPECT_EQ(std::count(whole.begin(), whole.end(), 0), 0) << text;
        for (std::size_t piece = 1; piece <= 17; ++piece)
            EXPECT_EQ(sortKey(text, piece), whole) << text << " in pieces of " << piece;
        // Prefixes are the key sixteen bytes at a time, zero after its end.
        RomanianText::SortKeyPosition position;
        for (std::size_t at = 0; at <= whole.size(); at += 16) {
            const RomanianText::SortPrefix prefix = RomanianText::sortPrefix(text, position);
            std::uint8_t bytes[16] = {};
            std::copy(whole.begin() + std::ptrdiff_t(at),
                      whole.begin() + std::ptrdiff_t(std::min(at + 16, whole.size())), bytes);
            std::uint64_t high = 0, low = 0;
            for (int i = 0; i < 8; ++i) {
                high = high << 8 | bytes[i];
                low = low << 8 | bytes[i + 8];
            }
            EXPECT_EQ(prefix, (RomanianText::SortPrefix{high, low})) << text << " at " << at;
            EXPECT_EQ(prefix.endsKey(), at + 16 > whole.size()) << text << " at " << at;
        }
    }
}

TEST(RomanianText, SortPrefixesAgreeWithTheOrderBeyondTheirLength) {
    const std::string a16(16, 'a');
    expectOrder({
        {a16},
        {a16 + "a"},
        {a16 + "b", "AAAAAAAAAAAAAAAAB"},
        {a16 + "é"},
        {"aaaaaaaaaaaaaaaé"},
        {"aaaaaaaaaaaaaaaéa"},
        {"aaaaaaaaaaaaaaaéb"},
        {"aaaaaaaaaaaaaaaf"},
        {"é"},
        {"éa"},
        {"f"},
        {"ø"},
        {"øa"},
        {"\U00010428", "\U00010400"}, // Deseret
        {"\U0001D49C"},               // MATHEMATICAL SCRIPT CAPITAL A: no canonical base
    });
    // The prefix tells texts apart within its length, also at its end.
    const std::string a15(15, 'a');
    EXPECT_LT(RomanianText::sortPrefix(a15 + "b"), RomanianText::sortPrefix(a15 + "c"));
    EXPECT_LT(RomanianText::sortPrefix("mar"), RomanianText::sortPrefix("măr"));
    EXPECT_LT(RomanianText::sortPrefix(""), RomanianText::sortPrefix(" "));
}

TEST(RomanianText, ReadsEveryBadByteAsReplacementCharacter) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string bad, same;
    } cases[] = {
        {"\xFF", fffd},
        {"a\xC3", "a" + fffd}, // truncated at the end
        {"\xE2\x82"
         "x",
         fffd + fffd + "x"},                             // truncated before ASCII
        {"\xC0\xAF", fffd + fffd},                       // overlong
        {"\xE0\x80\xAF", fffd + fffd + fffd},            // overlong, three bytes
        {"\xED\xA0\x80", fffd + fffd + fffd},            // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"\x80"
         "A",
         fffd + "a"}, // lone continuation byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RomanianText::compare(c.bad, c.same), 0) << c.same.size();
        EXPECT_EQ(RomanianText::foldedHash(c.bad), RomanianText::foldedHash(c.same));
        EXPECT_EQ(RomanianText::sortPrefix(c.bad), RomanianText::sortPrefix(c.same));
        EXPECT_EQ(folded(c.bad), folded(c.same));
        std::u32string bad(c.bad.size(), U'\0'), same(c.same.size(), U'\0');
        bad.resize(RomanianText::foldInto(c.bad, bad.data()));
        same.resize(RomanianText::foldInto(c.same, same.data()));
        EXPECT_EQ(bad, same);
    }
    // Valid sequences at the edges of their ranges still decode.
    EXPECT_EQ(folded("\xC2\x80\xDF\xBF\xE0\xA0\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"),
              "\xC2\x80\xDF\xBF\xE0\xA0\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
}
