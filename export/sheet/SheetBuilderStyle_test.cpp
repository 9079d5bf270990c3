/*
 * Checks how the builder turns looks into pooled cell styles: the mapping of single fields, the
 * sharing of indexes between equal looks, the in-place change of the default style, and a whole
 * export run. Tests of the mapping call makeCellStyle() directly, while the others go through
 * registration and compare references, pool sizes and reference counts. The last test inspects the
 * workbook from inside the fake writer, at the moment commit() hands it over.
 */
#include "export/sheet/ArgumentOutOfRangeError.h"
#include "export/sheet/Cell.h"
#include "export/sheet/SheetBuilder.h"
#include "export/sheet/SheetTestSupport.h"

#include <gtest/gtest.h>

namespace wtarvel {
namespace {

using test::FakeEnvironment;
using test::FakeWriter;

// The builder is declared last because it keeps a pointer to the writer and is built on the
// environment; members are destroyed in reverse order, so both outlive it. Each test gets a fresh
// set, with no styles registered.
class SheetBuilderStyleTest : public ::testing::Test {
  protected:
    FakeEnvironment environment;
    FakeWriter writer;
    SheetBuilder builder{writer, environment};
};

TEST_F(SheetBuilderStyleTest, BorderSidesFollowTheDefaultFlagAndTheWidth) {
    struct Case {
        CellBorder border;
        CellBorderStyle style;
        Color color;
    };
    // The first two rows show that a default side drops both width and colour. The rows for 4 and
    // -1 cover widths without a style of their own, which come out thin, and the last shows that a
    // border colour is stored even when it is NoColor, unlike a brush colour.
    const std::vector<Case> cases = {
        {{true, 1, 0x123456}, CellBorderStyle::sscbsDefault, DefaultColor},
        {{true, 0, 0x123456}, CellBorderStyle::sscbsDefault, DefaultColor},
        {{false, 0, 0x123456}, CellBorderStyle::sscbsNone, 0x123456},
        {{false, 1, 0x123456}, CellBorderStyle::sscbsThin, 0x123456},
        {{false, 2, 0x123456}, CellBorderStyle::sscbsMedium, 0x123456},
        {{false, 3, 0x123456}, CellBorderStyle::sscbsThick, 0x123456},
        {{false, 4, 0x123456}, CellBorderStyle::sscbsThin, 0x123456},
        {{false, -1, 0x123456}, CellBorderStyle::sscbsThin, 0x123456},
        {{false, 1, NoColor}, CellBorderStyle::sscbsThin, NoColor},
    };
    for (const Case& c : cases) {
        // Each side is changed alone in a fresh look, which would expose a mapping that mixes up
        // sides or spills over to a neighbour.
        for (std::size_t side = 0; side < 4; ++side) {
            ExportCellStyle look = test::templateLook();
            look.borders[side] = c.border;
            const PoolRef<CellStyle> style = builder.makeCellStyle(look);
            const CellBorderSide& built = style->borders->sides[side];
            EXPECT_EQ(built.borderStyle, c.style) << "width " << c.border.width << " side " << side;
            EXPECT_EQ(built.borderColor, c.color) << "width " << c.border.width << " side " << side;
            EXPECT_FALSE(built.borderIsAuto);
            // The other sides keep the template's thin grey border.
            const CellBorderSide& next = style->borders->sides[(side + 1) % 4];
            EXPECT_EQ(next.borderStyle, CellBorderStyle::sscbsThin);
            EXPECT_EQ(next.borderColor, 0xA0A0A0u);
        }
    }
}

TEST_F(SheetBuilderStyleTest, BrushColoursKeepTheDefaultForReservedValuesAndFillSolid) {
    struct Case {
        Color given;
        Color stored;
    };
    // The reserved values are replaced by the default colour, while black, 0x000000, is a real
    // colour and must not be mistaken for "unset".
    const std::vector<Case> cases = {
        {NoColor, DefaultColor},
        {DefaultColor, DefaultColor},
        {0x000000, 0x000000},
        {0xF7EAD9, 0xF7EAD9},
    };
    for (const Case& c : cases) {
        // Both brush styles have to give the same solid fill, since the record's brush style is
        // not used.
        for (BrushStyle brushStyle : {BrushStyle::cbsClear, BrushStyle::cbsSolid}) {
            ExportCellStyle look = test::templateLook();
            look.brushBkColor = c.given;
            look.brushFgColor = c.given;
            look.brushStyle = brushStyle;
            const PoolRef<CellStyle> style = builder.makeCellStyle(look);
            EXPECT_EQ(style->brush->backgroundColor, c.stored) << std::hex << c.given;
            EXPECT_EQ(style->brush->foregroundColor, c.stored) << std::hex << c.given;
            EXPECT_EQ(style->brush->style, CellFillStyle::sscfsSolid);
        }
    }
}

TEST_F(SheetBuilderStyleTest, FontAlignmentAndWrappingComeFromTheRecord) {
    ExportCellStyle look = test::templateLook();
    look.fontName = u"MS Sans Serif";
    look.fontCharset = 238;
    look.fontColor = 0xFFFFFF;
    look.fontSize = 8;
    look.fontStyle = {FontStyle::fsBold, FontStyle::fsUnderline};
    const PoolRef<CellStyle> style = builder.makeCellStyle(look);
    EXPECT_EQ(style->font->name, u"MS Sans Serif");
    EXPECT_EQ(style->font->charset, 238);
    EXPECT_EQ(style->font->color, 0xFFFFFFu);
    EXPECT_EQ(style->font->size, 8);
    // Pitch and script, like the number format, indent and rotation below, have no field in the
    // record and must come out at their defaults.
    EXPECT_EQ(style->font->pitch, FontPitch::Default);
    EXPECT_EQ(style->font->script, FontScript::None);
    EXPECT_EQ(style->font->style, (FontStyles{FontStyle::fsBold, FontStyle::fsUnderline}));
    EXPECT_EQ(style->dataFormat, builder.workbook().numberFormats().defaultFormat());
    EXPECT_EQ(style->alignHorzIndent, 0);
    EXPECT_EQ(style->rotation, 0);

    const std::vector<std::pair<TextAlignment, HorizontalAlignment>> horizontal = {
        {TextAlignment::catLeft, HorizontalAlignment::ssahLeft},
        {TextAlignment::catCenter, HorizontalAlignment::ssahCenter},
        {TextAlignment::catRight, HorizontalAlignment::ssahRight},
    };
    for (auto [given, expected] : horizontal) {
        look.alignText = given;
        EXPECT_EQ(builder.makeCellStyle(look)->alignHorz, expected);
    }
    // atvDefault and atvTop share one result, because the builder reads an unspecified vertical
    // alignment as top.
    const std::vector<std::pair<TextAlignmentVert, VerticalAlignment>> vertical = {
        {TextAlignmentVert::atvDefault, VerticalAlignment::ssavTop},
        {TextAlignmentVert::atvTop, VerticalAlignment::ssavTop},
        {TextAlignmentVert::atvCenter, VerticalAlignment::ssavCenter},
        {TextAlignmentVert::atvBottom, VerticalAlignment::ssavBottom},
    };
    for (auto [given, expected] : vertical) {
        look.alignTextVert = given;
        EXPECT_EQ(builder.makeCellStyle(look)->alignVert, expected);
    }

    // csLocked is present in both results: it comes with a new CellStyle, and singleLine only adds
    // or removes the wrapping.
    look.singleLine = false;
    EXPECT_EQ(builder.makeCellStyle(look)->states,
              (CellStates{CellState::csLocked, CellState::csWordWrap}));
    look.singleLine = true;
    EXPECT_EQ(builder.makeCellStyle(look)->states, CellStates{CellState::csLocked});
}

TEST_F(SheetBuilderStyleTest, EqualLooksRegisterToOneIndex) {
    const ExportCellStyle base = test::templateLook();
    // The first call goes through the pool and the list; the second is answered from the
    // remembered last look. Both ways must give the same index.
    EXPECT_EQ(builder.registerStyle(base), 0);
    EXPECT_EQ(builder.registerStyle(base), 0);

    struct Case {
        const char* name;
        std::function<void(ExportCellStyle&)> change;
        int index; // 0: same look as base
    };
    // The cases build on each other: an expected index depends on the looks registered before it,
    // so reordering or inserting a case changes the numbers. Those expecting 0 differ from the
    // base in a field that does not affect the built style, or in none at all.
    const std::vector<Case> cases = {
        {"brush style only", [](ExportCellStyle& s) { s.brushStyle = BrushStyle::cbsClear; }, 0},
        {"width 4 versus 1", [](ExportCellStyle& s) { s.borders[2].width = 4; }, 0},
        {"default border colour ignored",
         [](ExportCellStyle& s) {
             s.borders[0] = {true, 1, 0x111111};
         },
         1},
        {"same default border",
         [](ExportCellStyle& s) {
             // Width and colour differ from the case before, but a default side ignores both, so
             // index 1 is found again.
             s.borders[0] = {true, 3, 0x222222};
         },
         1},
        {"no colour versus default", [](ExportCellStyle& s) { s.brushBkColor = NoColor; }, 2},
        {"default versus no colour", [](ExportCellStyle& s) { s.brushBkColor = DefaultColor; }, 2},
        {"font size", [](ExportCellStyle& s) { s.fontSize = 9; }, 3},
        {"single line", [](ExportCellStyle& s) { s.singleLine = true; }, 4},
        {"base again", [](ExportCellStyle&) {}, 0},
    };
    for (const Case& c : cases) {
        ExportCellStyle look = base;
        c.change(look);
        EXPECT_EQ(builder.registerStyle(look), c.index) << c.name;
    }
    // The five are the base, the default border, the default background, the font size and the
    // single-line look; the nine cases added only four.
    EXPECT_EQ(builder.registeredStyleCount(), 5);
}

TEST_F(SheetBuilderStyleTest, GetStyleReturnsTheRecordWithItsReference) {
    ExportCellStyle header = test::sampleHeaderLook();
    builder.registerStyle(test::templateLook());
    // The template took index 0. The assertion is fatal because the lines below read record 1.
    ASSERT_EQ(builder.registerStyle(header), 1);
    const ExportCellStyle copy = builder.getStyle(1);
    EXPECT_EQ(copy.fontName, u"Arial");
    EXPECT_EQ(copy.brushBkColor, 0x794E1Fu);
    ASSERT_TRUE(copy.reference);
    // Building the look again finds the pooled style instead of making a second one. The temporary
    // reference is gone by the end of the statement, so it does not show in the count below.
    EXPECT_EQ(copy.reference, builder.makeCellStyle(header));
    // The registered record and the copy hold the style.
    EXPECT_EQ(copy.reference.referenceCount(), 2);

    // With two records registered, 2 is the first index past the end, and -1 checks the lower
    // bound.
    for (int index : {-1, 2, 100}) {
        // Caught by hand so that the message can be compared as well as the type; ADD_FAILURE() is
        // reached only when nothing was thrown.
        try {
            builder.getStyle(index);
            ADD_FAILURE() << "index " << index;
        } catch (const ArgumentOutOfRangeError& error) {
            EXPECT_STREQ(error.what(), "Argument out of range");
        }
        EXPECT_THROW(builder.setCellStyle(0, 0, index), ArgumentOutOfRangeError);
    }
}

TEST_F(SheetBuilderStyleTest, SetDefaultStyleChangesTheDefaultObjectInPlace) {
    Workbook& workbook = builder.workbook();
    // A raw pointer, so that identity can be checked later without adding a reference to the
    // object.
    const CellStyle* defaultObject = workbook.defaultCellStyle().get();
    // A copy of the content, taken before the change, because the object itself is about to be
    // overwritten.
    const CellStyle plain = *workbook.defaultCellStyle();

    builder.setDefaultStyle(test::sampleDefaultLook());
    EXPECT_EQ(workbook.defaultCellStyle().get(), defaultObject);
    const CellStyle& now = *workbook.defaultCellStyle();
    EXPECT_EQ(now.font->name, u"Arial");
    EXPECT_EQ(now.brush->backgroundColor, 0xF2F2F2u);
    EXPECT_EQ(now.alignHorz, HorizontalAlignment::ssahLeft);
    EXPECT_EQ(now.alignVert, VerticalAlignment::ssavTop);
    EXPECT_EQ(now.borders, workbook.borderSets().defaultEntry()); // all sides default
    // The blank cell A1, made before, shows the new look through the object.
    EXPECT_EQ(builder.sheet().findCell(0, 0)->style().get(), defaultObject);
    // The style built for the call was not kept.
    EXPECT_EQ(workbook.cellStyles().size(), 0u);

    // The same look registered afterwards is an entry of its own with equal content.
    EXPECT_EQ(builder.registerStyle(test::sampleDefaultLook()), 0);
    // The pool size leaves the default object out: it was 0 above while that object existed, and
    // is 1 once the registered look has its own entry.
    const PoolRef<CellStyle> registered = builder.getStyle(0).reference;
    EXPECT_NE(registered.get(), defaultObject);
    EXPECT_EQ(*registered, *workbook.defaultCellStyle());
    EXPECT_EQ(workbook.cellStyles().size(), 1u);

    // A style made of the four pool defaults is no longer the default object.
    const PoolRef<CellStyle> plainAgain = workbook.cellStyles().intern(plain);
    EXPECT_NE(plainAgain.get(), defaultObject);
    // General alignment belongs to the old content; the default object has been left-aligned since
    // the call above.
    EXPECT_EQ(plainAgain->alignHorz, HorizontalAlignment::ssahGeneral);

    // A second call with the same look copies the same content again.
    builder.setDefaultStyle(test::sampleDefaultLook());
    EXPECT_EQ(workbook.defaultCellStyle().get(), defaultObject);
    EXPECT_EQ(*workbook.defaultCellStyle(), *registered);
}

TEST_F(SheetBuilderStyleTest, GridExportCallSequenceGivesFourStylesAndTheExpectedSheet) {
    // Heights of the caption row and of the record rows.
    const int h = 21, r = 19;
    const std::vector<int> widths = {387, 325, 36, 123, 150};
    const std::vector<std::u16string> captions = {u"articol", u"categorie", u"um", u"cod_bare",
                                                  u"grupa_articol"};
    builder.setName(u"Articole 15.04.2025");
    builder.setDefaultStyle(test::sampleDefaultLook());
    EXPECT_EQ(builder.registerStyle(test::sampleDefaultLook()), 0);
    // One call per column, as an export registers the look of each cell it lays out. The repeats
    // must not add records.
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(builder.registerStyle(test::sampleHeaderLook()), 1);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(builder.registerStyle(test::sampleRowLook(0xCCF2FF)), 2);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(builder.registerStyle(test::sampleRowLook(0xDAEFE2)), 3);
    builder.setRange(5, 3, true);
    for (int c = 0; c < 5; ++c)
        builder.setColumnWidth(c, widths[c]);
    builder.setRowHeight(0, h);
    builder.setRowHeight(1, r);
    builder.setRowHeight(2, r);
    // A first pass gives each cell of the grid style 0. The later passes replace it in all 15
    // cells, so at the end only the registered record still holds that style.
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 5; ++c)
            builder.setCellStyle(CellRect{c, row, c + 1, row + 1}, 0);
    }
    for (int c = 0; c < 5; ++c) {
        // The value goes in before the style, so this order relies on setCellStyle() leaving the
        // stored text alone.
        builder.setCellValue(c, 0, Value(captions[c]));
        builder.setCellStyle(CellRect{c, 0, c + 1, 1}, 1);
    }
    // Three kinds of "nothing" are mixed in here: Value() and Value::null() must end as blank
    // cells, while an empty text must remain a string cell.
    const std::vector<std::vector<Value>> records = {
        {Value(u"A1"), Value(u"Eticheta\r\nunu"), Value(u"buc"), Value(u"5941"), Value()},
        {Value(u"A2"), Value(u""), Value(u"buc"), Value::null(), Value(u"G1")},
    };
    for (int row = 1; row <= 2; ++row) {
        for (int c = 0; c < 5; ++c) {
            builder.setCellValue(c, row, records[row - 1][c]);
            // The record rows alternate between looks 2 and 3, as banded rows do.
            builder.setCellStyle(CellRect{c, row, c + 1, row + 1}, row == 1 ? 2 : 3);
        }
    }
    builder.setGridLines(true);

    // Counted because the checks sit in the callback: without the count, a commit() that never
    // reached the writer would pass unnoticed.
    int writes = 0;
    writer.onWrite = [&](Workbook& workbook, ProgressReporter&) {
        ++writes;
        const Sheet& sheet = workbook.sheet(0);
        EXPECT_EQ(sheet.caption(), u"Articole 15.04.2025");
        EXPECT_TRUE(workbook.optionsView().gridLines);
        // The rectangles above were one cell each, and those must not be recorded as merges.
        EXPECT_TRUE(sheet.mergedCells().empty());
        ASSERT_EQ(sheet.columns().size(), 5u);
        int c = 0;
        // The map iterates in ascending index order, so a running counter is enough to show that
        // there are no gaps.
        for (const auto& [index, column] : sheet.columns()) {
            EXPECT_EQ(index, c);
            EXPECT_EQ(column.size(), widths[c]);
            EXPECT_FALSE(column.defaultSize());
            EXPECT_TRUE(column.isCustomSize());
            EXPECT_EQ(column.style(), workbook.defaultCellStyle());
            ++c;
        }
        // The builder made cell A1 on construction; row 0 is reused for the captions, so that adds
        // no fourth row.
        ASSERT_EQ(sheet.rows().size(), 3u);
        EXPECT_EQ(sheet.findRow(0)->size(), h);
        EXPECT_EQ(sheet.findRow(2)->size(), r);
        for (int c2 = 0; c2 < 5; ++c2) {
            const Cell* cell = sheet.findCell(c2, 0);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->dataType(), CellDataType::cdtString);
            EXPECT_EQ(cell->stringValue()->text(), captions[c2]);
            EXPECT_EQ(cell->style(), builder.getStyle(1).reference);
        }
        EXPECT_EQ(sheet.findCell(1, 1)->stringValue()->text(), u"Eticheta\r\nunu");
        EXPECT_EQ(sheet.findCell(4, 1)->dataType(), CellDataType::cdtBlank);
        EXPECT_EQ(sheet.findCell(4, 1)->style(), builder.getStyle(2).reference);
        EXPECT_EQ(sheet.findCell(1, 2)->stringValue()->text(), u"");
        EXPECT_EQ(sheet.findCell(3, 2)->dataType(), CellDataType::cdtBlank);
        EXPECT_EQ(sheet.findCell(3, 2)->style(), builder.getStyle(3).reference);
        // Captions, "A1", two label texts, "buc", "5941", "A2", "G1".
        EXPECT_EQ(workbook.strings().size(), 5u + 7u);
        // Adding the text again returns the existing entry: two cells hold it and the temporary
        // result is the third reference.
        EXPECT_EQ(workbook.strings().add(u"buc").referenceCount(), 3);
        // One entry per registered look. Had the blank or text cells needed a number format of
        // their own, more styles would have appeared here.
        EXPECT_EQ(workbook.cellStyles().size(), 4u);
        // The registered record, the five cells of row 1 and this copy.
        const ExportCellStyle even = builder.getStyle(2);
        EXPECT_EQ(even.reference.referenceCount(), 1 + 5 + 1);
    };
    // Called without arguments, so this also covers writing with no progress reporter, no handler
    // and no row feed.
    builder.commit();
    EXPECT_EQ(writes, 1);
}

} // namespace
} // namespace wtarvel
