/*
 * Checks the text of xl/styles.xml for workbooks built in memory. The fixture's tests style cells
 * in row 0 of the first sheet, write the whole workbook as a package, have that package checked,
 * and compare the styles part or single elements of it with literal XML. Because the comparisons
 * are on exact text, they fix attribute order, element order and the numbering of fonts, fills,
 * borders and formats. The last test needs no workbook and calls the colour conversion directly.
 */
#include "export/sheet/Workbook.h"
#include "export/xlsx/StylesPartBuilder.h"
#include "export/xlsx/XlsxTestSupport.h"

#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

class StylesPartTest : public ::testing::Test {
  protected:
    // The order of these three members matters: the workbook is constructed from the environment
    // and the sheet reference is taken from the workbook, and members are initialised in
    // declaration order.
    PinnedEnvironment environment;
    Workbook workbook{environment};
    Sheet& sheet = workbook.sheet(0);

    // A style made of the workbook defaults, changed by `change`, given to
    // the cell at (column, 0).
    template <class Change> void styleCell(int column, Change change) {
        // Starting from a copy of the default style means that a test's style differs only in what
        // its lambda sets, so parts left alone should keep index 0 in the output.
        CellStyle style = *workbook.defaultCellStyle();
        change(style);
        sheet.cell(column, 0).setStyle(workbook.cellStyles().intern(std::move(style)));
    }

    // The background comes first and the foreground second; swapping them compiles silently, since
    // both are colours.
    PoolRef<CellBrush> brush(Color background, Color foreground,
                             CellFillStyle style = CellFillStyle::sscfsSolid) {
        return workbook.brushes().intern(CellBrush{background, foreground, style});
    }

    // Writes the workbook, has it read back and returns the styles part.
    std::string styles() {
        const std::vector<std::uint8_t> archive = writeWorkbook(workbook);
        const CheckResult check = checkPackage(archive);
        // A failed check is recorded without stopping the test, so the comparison that follows
        // still runs and shows its own difference. A package lacking the styles part makes at()
        // throw instead.
        EXPECT_EQ(check.exitCode, 0) << check.output;
        return packageParts(archive).at("xl/styles.xml");
    }
};

// The low byte is red, so 0x0000FF is expected in the XML as FFFF0000: alpha FF, red FF, green 00,
// blue 00.
constexpr Color Red = 0x0000FF;
constexpr Color White = 0xFFFFFF;

} // namespace

TEST_F(StylesPartTest, AllDefaultWorkbook) {
    // The cell is given no style of its own, so the default style is the only one expected in
    // cellXfs.
    sheet.cell(0, 0);
    EXPECT_EQ(
        styles(),
        R"(<?xml version="1.0" encoding="utf-8"?>)"
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<numFmts count="0" />)"
        R"(<fonts count="1"><font><sz val="11" /><name val="Calibri" /><charset val="1" /></font></fonts>)"
        R"(<fills count="2"><fill><patternFill patternType="none" /></fill>)"
        R"(<fill><patternFill patternType="gray125" /></fill></fills>)"
        R"(<borders count="1"><border><left /><right /><top /><bottom /><diagonal /></border></borders>)"
        R"(<cellStyleXfs count="1"><xf borderId="0" fillId="0" fontId="0" numFmtId="0" /></cellStyleXfs>)"
        R"(<cellXfs count="1"><xf applyAlignment="true" applyBorder="true" applyFill="true" )"
        R"(applyNumberFormat="true" applyFont="true" applyProtection="true" borderId="0" fillId="0" )"
        R"(fontId="0" numFmtId="0" xfId="0"><alignment horizontal="general" vertical="bottom" )"
        R"(textRotation="0" shrinkToFit="false" wrapText="false" />)"
        R"(<protection hidden="false" locked="true" /></xf></cellXfs>)"
        R"(<dxfs count="0" /></styleSheet>)");
}

// The two brushes follow the two fills that are present even in a default workbook, which makes
// the count 2 + 2 = 4. Both styles keep fontId 0 and borderId 0 because only the brush was
// changed.
TEST_F(StylesPartTest, StylesDifferingInBackgroundShareFontAndBorder) {
    styleCell(0, [&](CellStyle& s) { s.brush = brush(White, DefaultColor); });
    // The foreground here is 0, which is black, yet no black is expected: a solid fill puts its
    // background colour into both fgColor and bgColor.
    styleCell(1, [&](CellStyle& s) { s.brush = brush(Red, 0); });
    const std::string xml = styles();
    EXPECT_EQ(element(xml, "fills"),
              R"(<fills count="4"><fill><patternFill patternType="none" /></fill>)"
              R"(<fill><patternFill patternType="gray125" /></fill>)"
              R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFFFFFF" />)"
              R"(<bgColor rgb="FFFFFFFF" /></patternFill></fill>)"
              R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFF0000" />)"
              R"(<bgColor rgb="FFFF0000" /></patternFill></fill></fills>)");
    const std::string xfs = element(xml, "cellXfs");
    // Fill ids are positions in the fills element: 0 is "none", 1 is "gray125", so the white brush
    // gets 2 and the red one 3.
    EXPECT_NE(xfs.find(R"(borderId="0" fillId="2" fontId="0" numFmtId="0")"), std::string::npos);
    EXPECT_NE(xfs.find(R"(borderId="0" fillId="3" fontId="0" numFmtId="0")"), std::string::npos);
}

TEST_F(StylesPartTest, FillPatterns) {
    // Solid without a background colour is no fill, whatever the foreground.
    styleCell(0, [&](CellStyle& s) { s.brush = brush(DefaultColor, Red); });
    // NoColor as the background has the same outcome as DefaultColor. The two brushes still get an
    // entry each, so entries are not merged when their XML is the same, and later fill ids don't
    // shift.
    styleCell(1, [&](CellStyle& s) { s.brush = brush(NoColor, Red); });
    // A pattern takes its foreground as fgColor.
    styleCell(2, [&](CellStyle& s) { s.brush = brush(White, Red, CellFillStyle::sscfsGray50); });
    // With both colours left at the default, the pattern name is still written, but the element
    // has neither fgColor nor bgColor.
    styleCell(3, [&](CellStyle& s) {
        s.brush = brush(DefaultColor, DefaultColor, CellFillStyle::sscfsThinThickCrossHatch);
    });
    EXPECT_EQ(element(styles(), "fills"),
              R"(<fills count="6"><fill><patternFill patternType="none" /></fill>)"
              R"(<fill><patternFill patternType="gray125" /></fill>)"
              R"(<fill><patternFill patternType="none" /></fill>)"
              R"(<fill><patternFill patternType="none" /></fill>)"
              R"(<fill><patternFill patternType="mediumGray"><fgColor rgb="FFFF0000" />)"
              R"(<bgColor rgb="FFFFFFFF" /></patternFill></fill>)"
              R"(<fill><patternFill patternType="lightGrid" /></fill></fills>)");
}

// The expected order is color, vertAlign, sz, name, charset and then the style flags. A colour or
// vertAlign that is not set is left out, while charset is written even when it is 0.
TEST_F(StylesPartTest, FontElementsInTheirOrder) {
    styleCell(0, [&](CellStyle& s) {
        // Underline is listed before bold, but the output has b before u, so the order in which
        // the flags are given has no influence.
        s.font = workbook.fonts().intern(CellFont{u"Arial",
                                                  0,
                                                  Red,
                                                  10,
                                                  FontPitch::Default,
                                                  FontScript::None,
                                                  {FontStyle::fsUnderline, FontStyle::fsBold}});
    });
    styleCell(1, [&](CellStyle& s) {
        // The name contains characters that XML must escape. The default colour yields no color
        // element, and the fixed pitch leaves no trace in the output.
        s.font = workbook.fonts().intern(CellFont{u"Times & <Co>",
                                                  238,
                                                  DefaultColor,
                                                  12,
                                                  FontPitch::Fixed,
                                                  FontScript::Superscript,
                                                  {FontStyle::fsItalic, FontStyle::fsStrikeOut}});
    });
    styleCell(2, [&](CellStyle& s) {
        // Name, size and charset equal those of the default font; the explicit black and the
        // subscript make it a separate fourth entry. Colour 0 is written as FF000000, unlike
        // DefaultColor, which is omitted.
        s.font = workbook.fonts().intern(
            CellFont{u"Calibri", 1, 0, 11, FontPitch::Default, FontScript::Subscript, {}});
    });
    EXPECT_EQ(
        element(styles(), "fonts"),
        R"(<fonts count="4"><font><sz val="11" /><name val="Calibri" /><charset val="1" /></font>)"
        R"(<font><color rgb="FFFF0000" /><sz val="10" /><name val="Arial" /><charset val="0" />)"
        R"(<b /><u /></font>)"
        R"(<font><vertAlign val="superscript" /><sz val="12" /><name val="Times &amp; &lt;Co&gt;" />)"
        R"(<charset val="238" /><i /><strike /></font>)"
        R"(<font><color rgb="FF000000" /><vertAlign val="subscript" /><sz val="11" />)"
        R"(<name val="Calibri" /><charset val="1" /></font></fonts>)");
}

// Sides appear as left, right, top, bottom, diagonal whatever order they were set in, and entry 0
// is the default border, so two styled cells give a count of 3.
TEST_F(StylesPartTest, BorderSides) {
    styleCell(0, [&](CellStyle& s) {
        CellBorders borders;
        // The default line style gives no style attribute, but the colour is still written.
        borders.side(BorderSide::Left) = {Red, false, CellBorderStyle::sscbsDefault};
        borders.side(BorderSide::Top) = {DefaultColor, false, CellBorderStyle::sscbsMedium};
        // The true in the middle field suppresses the side: it comes out as an empty right
        // element, without the red or the thick line.
        borders.side(BorderSide::Right) = {Red, true, CellBorderStyle::sscbsThick};
        // sscbsNone differs from the default line style: it is written out as style="none",
        // together with its colour.
        borders.side(BorderSide::Bottom) = {0x00A0A0A0, false, CellBorderStyle::sscbsNone};
        s.borders = workbook.borderSets().intern(borders);
    });
    styleCell(1, [&](CellStyle& s) {
        // Left and right are never set here and are expected as empty elements, not as missing
        // ones.
        CellBorders borders;
        borders.side(BorderSide::Top) = {0, false, CellBorderStyle::sscbsSlantedDashDot};
        borders.side(BorderSide::Bottom) = {0, false, CellBorderStyle::sscbsDouble};
        s.borders = workbook.borderSets().intern(borders);
    });
    EXPECT_EQ(
        element(styles(), "borders"),
        R"(<borders count="3"><border><left /><right /><top /><bottom /><diagonal /></border>)"
        R"(<border><left><color rgb="FFFF0000" /></left><right /><top style="medium" />)"
        R"(<bottom style="none"><color rgb="FFA0A0A0" /></bottom><diagonal /></border>)"
        R"(<border><left /><right /><top style="slantDashDot"><color rgb="FF000000" /></top>)"
        R"(<bottom style="double"><color rgb="FF000000" /></bottom><diagonal /></border>)"
        R"(</borders>)");
}

TEST_F(StylesPartTest, CustomFormatsCountFrom164InOrderOfFirstUse) {
    styleCell(
        0, [&](CellStyle& s) { s.dataFormat = workbook.numberFormats().formatForCode(u"0.000"); });
    // This code has the predefined id 4, so it is absent from numFmts and uses up no custom
    // number; the next custom format gets 164 + 1 = 165, not 166.
    styleCell(1, [&](CellStyle& s) {
        s.dataFormat = workbook.numberFormats().formatForCode(u"#,##0.00");
    });
    // The quotes in the format code end up inside an XML attribute, hence the &quot; in the
    // expected text.
    styleCell(2, [&](CellStyle& s) {
        s.dataFormat = workbook.numberFormats().formatForCode(u"dd.mm.yyyy \"zi\"");
    });
    // The same code as in column 0, in a style that differs by its alignment. The format is thus
    // met twice, and the count must stay at 2.
    styleCell(3, [&](CellStyle& s) {
        s.dataFormat = workbook.numberFormats().formatForCode(u"0.000");
        s.alignHorz = HorizontalAlignment::ssahRight;
    });
    const std::string xml = styles();
    EXPECT_EQ(element(xml, "numFmts"),
              R"(<numFmts count="2"><numFmt formatCode="0.000" numFmtId="164" />)"
              R"(<numFmt formatCode="dd.mm.yyyy &quot;zi&quot;" numFmtId="165" /></numFmts>)");
    const std::string xfs = element(xml, "cellXfs");
    // Each id is looked up on its own so that a failure names the one that is absent.
    for (const char* id : {R"(numFmtId="164")", R"(numFmtId="4")", R"(numFmtId="165")"})
        EXPECT_NE(xfs.find(id), std::string::npos) << id;
}

TEST_F(StylesPartTest, AlignmentAndProtection) {
    styleCell(0, [&](CellStyle& s) {
        s.alignHorz = HorizontalAlignment::ssahDistributed;
        s.alignVert = VerticalAlignment::ssavCenter;
        // The quotient is 3.33, and the expected indent is the whole number 3.
        s.alignHorzIndent = 30; // pixels: 30 * 2 / 18 spaces
        s.rotation = 45;
        // The assignment replaces the whole set of states, including the default style's locked
        // state, so locked="false" is expected although nothing unlocks the cell explicitly.
        s.states = {CellState::csHidden, CellState::csShrinkToFit, CellState::csWordWrap};
    });
    const std::string xfs = element(styles(), "cellXfs");
    EXPECT_NE(xfs.find(R"(<alignment horizontal="distributed" vertical="center" indent="3" )"
                       R"(textRotation="45" shrinkToFit="true" wrapText="true" />)"
                       R"(<protection hidden="true" locked="false" />)"),
              std::string::npos)
        << xfs;
    // Without an indent there is no indent attribute, but always a rotation.
    EXPECT_NE(xfs.find(R"(<alignment horizontal="general" vertical="bottom" textRotation="0" )"),
              std::string::npos);
}

TEST(StylesPartBuilderTest, ColoursAreWrittenAlphaRedGreenBlue) {
    EXPECT_EQ(StylesPartBuilder::argb(0x0000FF), "FFFF0000");
    EXPECT_EQ(StylesPartBuilder::argb(0xFFFFFF), "FFFFFFFF");
    EXPECT_EQ(StylesPartBuilder::argb(0), "FF000000");
    // Taken apart, 0xC56A31 is blue C5, green 6A and red 31, which reads 316AC5 once red comes
    // first.
    EXPECT_EQ(StylesPartBuilder::argb(0xC56A31), "FF316AC5");
    // Every component is below 0x10, which shows that the leading zeros are kept.
    EXPECT_EQ(StylesPartBuilder::argb(0x0A0B0C), "FF0C0B0A");
}
