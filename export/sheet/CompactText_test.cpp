/*
 * Runs texts through the compact form and back against expected bytes, then through the string
 * table, whose entries must return the same texts.
 */
#include "export/sheet/CompactText.h"
#include "export/sheet/StringTable.h"

#include <gtest/gtest.h>
#include <string>

using namespace wtarvel;

TEST(CompactTextTest, KeepsEveryUtf16TextExactlyInUtf8Bytes) {
    struct Case {
        std::u16string text;
        std::string compact;
    };
    // U+07FF is the last code point in two bytes, U+0800 the first in three. In DBFF DBFF DFFF the
    // first unit stays alone and the other two pair up as U+10FFFF.
    const Case cases[] = {
        {u"", ""},
        {u"kg", "kg"},
        {std::u16string(1, u'\0') + u"a", std::string(1, '\0') + "a"},
        {u"Față șnur", "Fa\xC8\x9B\xC4\x83 \xC8\x99nur"},
        {u"\u07FF\u0800\uFFFF", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        // Surrogates without their pair keep their own three bytes.
        {std::u16string{0xD800}, "\xED\xA0\x80"},
        {std::u16string{0xDC00, u'x'}, "\xED\xB0\x80x"},
        {std::u16string{u'a', 0xDBFF}, "a\xED\xAF\xBF"},
        {std::u16string{0xDBFF, 0xDBFF, 0xDFFF}, "\xED\xAF\xBF\xF4\x8F\xBF\xBF"},
        {std::u16string{0xDFFF, 0xD800}, "\xED\xBF\xBF\xED\xA0\x80"},
    };
    // Both buffers start filled and are reused, so a conversion that appended instead of replacing
    // would fail.
    std::string compact = "room left from before";
    std::u16string text = u"room left from before";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compact);
        compactText::encode(c.text, compact);
        EXPECT_EQ(compact, c.compact);
        compactText::decode(compact, text);
        EXPECT_EQ(text, c.text);
    }
}

TEST(CompactTextTest, TableEntriesGiveBackTheirTextAndStayDistinct) {
    StringTable table;
    // The first two letters look alike but are different code points; the last text is a full pair
    // followed by a lone high surrogate.
    const std::u16string texts[] = {u"ș",
                                    u"ş",
                                    std::u16string{0xD800},
                                    std::u16string{0xDC00},
                                    u"\U0001F600",
                                    std::u16string{0xD83D, 0xDE00, 0xD83D}};
    std::vector<PoolRef<StringTableEntry>> entries;
    for (const std::u16string& text : texts)
        entries.push_back(table.add(text));
    EXPECT_EQ(table.size(), std::size(texts));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(entries[i]->text(), texts[i]) << i;
        EXPECT_EQ(table.add(texts[i]), entries[i]) << i;
    }
}
