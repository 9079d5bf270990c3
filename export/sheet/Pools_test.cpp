/*
 * Exercises the workbook's pools of fonts, brushes, borders, number formats, styles and strings
 * through a fresh workbook for each test. Most checks rest on identity: interning equal content
 * must give the same object, and differing content another one. Others watch reference counts and
 * pool sizes while references are dropped, so the moment at which a local reference goes is part
 * of what is tested. The default style is treated apart, because its content can be replaced while
 * the object stays the same.
 */
#include "export/sheet/ArgumentOutOfRangeError.h"
#include "export/sheet/SheetTestSupport.h"
#include "export/sheet/Workbook.h"

#include <gtest/gtest.h>

namespace wtarvel {
namespace {

using test::FakeEnvironment;

class PoolsTest : public ::testing::Test {
  protected:
    FakeEnvironment environment;
    // Declared after the environment because it is constructed from it; members are built in this
    // order and destroyed in reverse.
    Workbook workbook{environment};
};

TEST_F(PoolsTest, PoolDefaultsHaveTheInitialValues) {
    const CellFont& font = *workbook.fonts().defaultEntry();
    EXPECT_EQ(font.name, u"Calibri");
    EXPECT_EQ(font.size, 11);
    EXPECT_EQ(font.charset, 1);
    EXPECT_EQ(font.color, DefaultColor);
    EXPECT_EQ(font.pitch, FontPitch::Default);
    EXPECT_EQ(font.script, FontScript::None);
    EXPECT_TRUE(font.style.isEmpty());

    const CellBrush& brush = *workbook.brushes().defaultEntry();
    EXPECT_EQ(brush.backgroundColor, DefaultColor);
    EXPECT_EQ(brush.foregroundColor, DefaultColor);
    EXPECT_EQ(brush.style, CellFillStyle::sscfsSolid);

    for (const CellBorderSide& side : workbook.borderSets().defaultEntry()->sides) {
        EXPECT_EQ(side.borderColor, DefaultColor);
        EXPECT_FALSE(side.borderIsAuto);
        EXPECT_EQ(side.borderStyle, CellBorderStyle::sscbsDefault);
    }

    const NumberFormat& format = *workbook.numberFormats().defaultFormat();
    EXPECT_EQ(format.formatCode, u"General");
    EXPECT_EQ(format.formatCodeId, 0);

    const CellStyle& style = *workbook.defaultCellStyle();
    // PoolRef compares node addresses, so these lines require the very default entries of the
    // pools and not just equal content.
    EXPECT_EQ(style.font, workbook.fonts().defaultEntry());
    EXPECT_EQ(style.brush, workbook.brushes().defaultEntry());
    EXPECT_EQ(style.borders, workbook.borderSets().defaultEntry());
    EXPECT_EQ(style.dataFormat, workbook.numberFormats().defaultFormat());
    EXPECT_EQ(style.alignHorz, HorizontalAlignment::ssahGeneral);
    EXPECT_EQ(style.alignVert, VerticalAlignment::ssavBottom);
    EXPECT_EQ(style.alignHorzIndent, 0);
    EXPECT_EQ(style.rotation, 0);
    EXPECT_EQ(style.states, CellStates{CellState::csLocked});
}

TEST_F(PoolsTest, EqualFontsAreOneEntryAndDifferingFieldsAreNot) {
    CellFont tahoma;
    tahoma.name = u"Tahoma";
    tahoma.size = 8;
    const PoolRef<CellFont> first = workbook.fonts().intern(tahoma);
    const PoolRef<CellFont> second = workbook.fonts().intern(tahoma);
    EXPECT_EQ(first.get(), second.get());
    // The two local references are the whole count. The pool's table holds plain node pointers,
    // which do not count, or no entry could ever reach zero.
    EXPECT_EQ(first.referenceCount(), 2);

    struct Case {
        const char* name;
        std::function<void(CellFont&)> change;
    };
    // Each case changes one field of the base font. The name case differs only in the case of a
    // letter, so names must be compared exactly.
    const std::vector<Case> cases = {
        {"name", [](CellFont& f) { f.name = u"tahoma"; }},
        {"charset", [](CellFont& f) { f.charset = 238; }},
        {"color", [](CellFont& f) { f.color = 0x0000FF; }},
        {"size", [](CellFont& f) { f.size = 9; }},
        {"pitch", [](CellFont& f) { f.pitch = FontPitch::Fixed; }},
        {"script", [](CellFont& f) { f.script = FontScript::Subscript; }},
        {"style", [](CellFont& f) { f.style.insert(FontStyle::fsItalic); }},
    };
    for (const Case& c : cases) {
        CellFont other = tahoma;
        c.change(other);
        // The reference returned here is a temporary. The changed font leaves the pool again at
        // the end of the statement, while "first" keeps the base font alive for the next round.
        EXPECT_NE(workbook.fonts().intern(other).get(), first.get()) << c.name;
    }
}

TEST_F(PoolsTest, AFontEqualToTheDefaultIsTheDefaultEntry) {
    EXPECT_EQ(workbook.fonts().intern(CellFont{}), workbook.fonts().defaultEntry());
    EXPECT_EQ(workbook.brushes().intern(CellBrush{}), workbook.brushes().defaultEntry());
    EXPECT_EQ(workbook.borderSets().intern(CellBorders{}), workbook.borderSets().defaultEntry());
    // formatForCode() finds id 0 for "General", so the pair equals a value-initialised
    // NumberFormat and interning yields the default entry.
    EXPECT_EQ(workbook.numberFormats().formatForCode(u"General"),
              workbook.numberFormats().defaultFormat());
}

TEST_F(PoolsTest, AnEntryLeavesItsPoolWithItsLastReference) {
    // The pool already holds its default brush, so sizes are compared with this starting count and
    // not with zero.
    const std::size_t before = workbook.brushes().size();
    PoolRef<CellBrush> red = workbook.brushes().intern(CellBrush{0x0000FF, DefaultColor});
    PoolRef<CellBrush> again = red;
    EXPECT_EQ(workbook.brushes().size(), before + 1);
    // One of two references goes: the count falls from 2 to 1 and the entry stays. Only the reset
    // of "again" brings it to 0 and removes the entry.
    red.reset();
    EXPECT_EQ(workbook.brushes().size(), before + 1);
    EXPECT_EQ(again.referenceCount(), 1);
    again.reset();
    EXPECT_EQ(workbook.brushes().size(), before);
    // Looks with find() because intern() would put the brush back and so hide whether it had left.
    EXPECT_FALSE(workbook.brushes().find(CellBrush{0x0000FF, DefaultColor}));
}

TEST_F(PoolsTest, AStyleHoldsItsPartsAndReleasesThemWithItself) {
    CellFont bold;
    bold.style = {FontStyle::fsBold};
    PoolRef<CellFont> font = workbook.fonts().intern(bold);
    CellStyle look = *workbook.defaultCellStyle();
    look.font = font;
    PoolRef<CellStyle> style = workbook.cellStyles().intern(look);
    // Drops the font reference held by the local copy. Without this the count below would be 3:
    // the local font, this copy and the pooled style.
    look = CellStyle{};
    EXPECT_EQ(font.referenceCount(), 2); // ours and the style's
    style.reset();
    EXPECT_EQ(font.referenceCount(), 1);
    // The default style exists all the while, yet it is not part of this size.
    EXPECT_EQ(workbook.cellStyles().size(), 0u);
}

TEST_F(PoolsTest, TheDefaultStyleAnswersItsInitialLookUntilItsContentIsReplaced) {
    CellStylePool& styles = workbook.cellStyles();
    const CellStyle initial = *workbook.defaultCellStyle();
    // As long as the default style has its initial content, interning that look answers with the
    // default object and adds no entry.
    EXPECT_EQ(styles.intern(initial), workbook.defaultCellStyle());
    EXPECT_EQ(styles.size(), 0u);

    CellStyle replaced = initial;
    replaced.alignHorz = HorizontalAlignment::ssahLeft;
    replaced.alignVert = VerticalAlignment::ssavTop;
    // Keeps the plain address to show that setDefaultContent() changes the object in place, so
    // holders of the default style see the new look without being given a new reference.
    const CellStyle* defaultObject = workbook.defaultCellStyle().get();
    styles.setDefaultContent(replaced);
    EXPECT_EQ(workbook.defaultCellStyle().get(), defaultObject);
    EXPECT_EQ(*workbook.defaultCellStyle(), replaced);

    // Same content as the default object now, yet an entry of its own.
    const PoolRef<CellStyle> lookOfNewDefault = styles.intern(replaced);
    EXPECT_NE(lookOfNewDefault, workbook.defaultCellStyle());
    EXPECT_EQ(*lookOfNewDefault, *workbook.defaultCellStyle());
    // The new entry is found again by its content; only the default object is left out of the
    // lookup.
    EXPECT_EQ(styles.intern(replaced), lookOfNewDefault);

    // The plain initial look is an ordinary entry too.
    const PoolRef<CellStyle> plain = styles.intern(initial);
    EXPECT_NE(plain, workbook.defaultCellStyle());
    EXPECT_NE(plain, lookOfNewDefault);
    // The two entries are the replaced look and the initial look, both kept alive by the local
    // references.
    EXPECT_EQ(styles.size(), 2u);
}

TEST_F(PoolsTest, PredefinedNumberFormatsCarryTheirIds) {
    NumberFormatPool& formats = workbook.numberFormats();
    struct Case {
        std::u16string code;
        int id;
    };
    // Codes are compared exactly, so "general" in lower case gets -1 although "General" has id 0.
    const std::vector<Case> cases = {
        {u"General", 0},   {u"0.00", 2},         {u"$#,##0.00_);($#,##0.00)", 7},
        {u"mm-dd-yy", 14}, {u"m/d/yy h:mm", 22}, {u"@", 49},
        {u"0.000", -1},    {u"general", -1},     {u"dd.mm.yyyy", -1},
    };
    for (const Case& c : cases) {
        const PoolRef<NumberFormat> format = formats.formatForCode(c.code);
        EXPECT_EQ(format->formatCode, c.code);
        EXPECT_EQ(format->formatCodeId, c.id);
        EXPECT_EQ(NumberFormatPool::isPredefined(*format), c.id >= 0);
    }
    EXPECT_EQ(formats.predefinedFormat(7)->formatCode, u"$#,##0.00_);($#,##0.00)");
    // Id 2 exists, but its code is "0.00", so the pair does not match the table.
    EXPECT_FALSE(NumberFormatPool::isPredefined(NumberFormat{u"0.000", 2}));
    try {
        // FAIL() is reached only if no exception comes, and the handler accepts just this error
        // type.
        formats.predefinedFormat(23);
        FAIL() << "id 23 is not predefined";
    } catch (const ArgumentOutOfRangeError& error) {
        EXPECT_STREQ(error.what(), "Argument out of range");
    }
}

TEST_F(PoolsTest, StringsAreInternedAndKeptExactly) {
    StringTable& strings = workbook.strings();
    // Surrogates without their partner are not valid UTF-16; the table must still give them back
    // unit by unit.
    const std::u16string loneSurrogates = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    const std::u16string controls = {
        char16_t(0),    char16_t(1),      u'\t',           u'\r', u'\n',
        char16_t(0x1F), char16_t(0xFFFF), char16_t(0xFFFE)};
    const std::u16string longText(40000, u'\x0103'); // "ă" forty thousand times
    // Includes the empty string, outer blanks, and text that looks like a formula, a number or an
    // escape sequence. All texts differ, so each must become one entry.
    const std::vector<std::u16string> texts = {
        u"", u" x ", u"=1+2", u"007", u"_x0041_", loneSurrogates, controls, longText,
    };
    // Holds the references so that the entries are still in the table when the size is checked and
    // the texts are added again.
    std::vector<PoolRef<StringTableEntry>> entries;
    for (const std::u16string& text : texts)
        entries.push_back(strings.add(text));
    EXPECT_EQ(strings.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(entries[i]->text(), texts[i]) << i;
        EXPECT_FALSE(entries[i]->isFormatted());
        EXPECT_EQ(strings.add(texts[i]), entries[i]) << i;
    }
    EXPECT_EQ(entries.back()->text().size(), 40000u);

    // A formatted string is a different entry from the plain one.
    const PoolRef<StringTableEntry> formatted =
        strings.addFormatted(u"=1+2", {TextRun{1, workbook.fonts().defaultEntry()}});
    // Entry 2 is the plain "=1+2", so the text is equal and only the formatting sets the two
    // apart.
    EXPECT_NE(formatted, entries[2]);
    EXPECT_TRUE(formatted->isFormatted());
}

} // namespace
} // namespace wtarvel
