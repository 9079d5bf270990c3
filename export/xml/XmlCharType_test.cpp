/*
 * Pins down the character classes through the public tests of XmlCharType. One table checks all
 * six flags at the edges of the ranges, a sweep compares the ASCII name rules with a separate
 * formulation, and the last two tests cover the position reported for a bad name and the units XML
 * cannot hold.
 */
#include "export/xml/XmlCharType.h"

#include <gtest/gtest.h>
#include <vector>

namespace wtarvel {
namespace {

TEST(XmlCharTypeTest, ClassesOfCodeUnits) {
    struct Case {
        char16_t unit;
        bool white, charData, attributeSafe, textSafe, nameStart, name;
    };
    // The units sit on or next to range limits, so a range that is off by one shows up: 0xD7FF is
    // the last unit before the surrogates and 0xE000 the first after them. 0x00D7 lies in the gap
    // between two letter ranges, and "]" differs between the attribute and the text class.
    const std::vector<Case> cases = {
        {0x0000, false, false, false, false, false, false},
        {0x0009, true, true, false, false, false, false},
        {0x000A, true, true, false, false, false, false},
        {0x000B, false, false, false, false, false, false},
        {0x000D, true, true, false, false, false, false},
        {0x0020, true, true, true, true, false, false},
        {u'!', false, true, true, true, false, false},
        {u'"', false, true, false, true, false, false},
        {u'&', false, true, false, false, false, false},
        {u'\'', false, true, false, true, false, false},
        {u'-', false, true, true, true, false, true},
        {u'.', false, true, true, true, false, true},
        {u'0', false, true, true, true, false, true},
        {u':', false, true, true, true, false, false},
        {u'<', false, true, false, false, false, false},
        {u'=', false, true, true, true, false, false},
        {u'>', false, true, false, true, false, false},
        {u'A', false, true, true, true, true, true},
        {u']', false, true, true, false, false, false},
        {u'_', false, true, true, true, true, true},
        {u'z', false, true, true, true, true, true},
        {0x00B7, false, true, true, true, false, true},
        {0x00D7, false, true, true, true, false, false},
        {0x00E9, false, true, true, true, true, true},
        {0x0301, false, true, true, true, false, true},
        {0x4E2D, false, true, true, true, true, true},
        {0xD7FF, false, true, true, true, true, true},
        {0xD800, false, false, false, false, false, false},
        {0xDFFF, false, false, false, false, false, false},
        {0xE000, false, true, true, true, false, false},
        {0xFFFD, false, true, true, true, true, true},
        {0xFFFE, false, false, false, false, false, false},
        {0xFFFF, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Adds the unit's number to a failure, since all cases share the same expectations.
        SCOPED_TRACE(static_cast<int>(c.unit));
        EXPECT_EQ(XmlCharType::isWhiteSpace(c.unit), c.white);
        EXPECT_EQ(XmlCharType::isCharData(c.unit), c.charData);
        EXPECT_EQ(XmlCharType::isAttributeSafe(c.unit), c.attributeSafe);
        EXPECT_EQ(XmlCharType::isTextSafe(c.unit), c.textSafe);
        EXPECT_EQ(XmlCharType::isNameStart(c.unit), c.nameStart);
        EXPECT_EQ(XmlCharType::isName(c.unit), c.name);
    }
}

TEST(XmlCharTypeTest, AsciiNameCharactersExactly) {
    // Stops at 0x7F because only the ASCII part of the name classes is exact; beyond it they are
    // approximated by blocks.
    for (char16_t unit = 0; unit < 0x80; ++unit) {
        const bool letter = (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
        const bool digit = unit >= u'0' && unit <= u'9';
        EXPECT_EQ(XmlCharType::isNameStart(unit), letter || unit == u'_') << int(unit);
        EXPECT_EQ(XmlCharType::isName(unit),
                  letter || digit || unit == u'_' || unit == u'-' || unit == u'.')
            << int(unit);
    }
}

TEST(XmlCharTypeTest, InvalidNameIndex) {
    constexpr auto npos = std::u16string_view::npos;
    EXPECT_EQ(XmlCharType::invalidNameIndex(u"sheetData"), npos);
    EXPECT_EQ(XmlCharType::invalidNameIndex(u"_a-1.b"), npos);
    EXPECT_EQ(XmlCharType::invalidNameIndex(u"\u00e9t\u00e9"), npos);
    EXPECT_EQ(XmlCharType::invalidNameIndex(u"1a"), 0u);
    // "-" may continue a name but not start one, so index 0 is reported although the unit has the
    // Name flag.
    EXPECT_EQ(XmlCharType::invalidNameIndex(u"-a"), 0u);
    // The colon belongs to neither name class, so a qualified name has to be checked as prefix and
    // local name separately.
    EXPECT_EQ(XmlCharType::invalidNameIndex(u"a:b"), 1u);
    EXPECT_EQ(XmlCharType::invalidNameIndex(u"ab c"), 2u);
}

TEST(XmlCharTypeTest, InvalidXmlCharacters) {
    for (char16_t unit : {0x00, 0x08, 0x0B, 0x0C, 0x0E, 0x1F, 0xFFFE, 0xFFFF}) {
        EXPECT_TRUE(XmlCharType::isInvalidXmlChar(unit)) << int(unit);
    }
    // 0xD800 counts as not invalid here: a surrogate may be half of a valid pair, which a test of
    // a single unit cannot decide.
    for (char16_t unit : {0x09, 0x0A, 0x0D, 0x20, 0xD800, 0xFFFD}) {
        EXPECT_FALSE(XmlCharType::isInvalidXmlChar(unit)) << int(unit);
    }
}

} // namespace
} // namespace wtarvel
