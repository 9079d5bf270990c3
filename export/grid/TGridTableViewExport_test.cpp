/*
 * Exports small hand-made grids to a recording provider and checks the calls and looks that arrive
 * there. The tests take articleGrid and change the property in question, or build a grid of their
 * own for editor values and grouping. Calls are compared as text: a cell value is preceded by its
 * column and row, a style by the first column and row and the ones just past the end. Looks are
 * found by their registration number, which in the article grid is 0 for the default, 1 for the
 * header, 2 for even rows and 3 for odd ones.
 */
#include "export/grid/ExportGridAsWorkbook.h"
#include "export/grid/TestGridView.h"
#include "tests/support/RecordingExportProvider.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace wtarvel {
namespace {

using test::TestGridView;

// The article grid's five columns with two records.
TestGridView articleGrid() {
    TestGridView grid;
    grid.columns = {{u"articol", 387},
                    {u"categorie", 325, GridEditorKind::Memo},
                    {u"um", 36},
                    {u"cod_bare", 123},
                    {u"grupa_articol", 150}};
    // Header and record heights differ, so a row given the wrong one shows up in the calls.
    grid.headerHeight = 22;
    grid.rowHeight = 19;
    grid.addRow({u"Surub M4", u"Eticheta\nrand 2", u"buc", u"5941234567890", u"Feronerie"});
    // The nulls sit under different editors: the one in the memo column is expected as empty text,
    // the other two as null.
    grid.addRow({u"Piulita", Value::null(), u"buc", Value::null(), Value::null()});
    return grid;
}

// The grid is taken by reference, so the caller can check afterwards what the export did to it.
// The provider is gone on return, which is why tests that look at styles create their own.
std::vector<std::string> exportCalls(TestGridView& grid, GridExportOptions options = {}) {
    RecordingExportProvider provider;
    exportGridTo(provider, u"Articole", grid, options);
    return provider.calls();
}

std::vector<std::string> expectedArticleCalls() {
    // After the name come the column widths, the header height and the record height, then the
    // cells row by row with the captions first.
    return flatGridCalls(
        "Articole", {387, 325, 36, 123, 150}, 22, 19,
        {{"text:articol", "text:categorie", "text:um", "text:cod_bare", "text:grupa_articol"},
         {"text:Surub M4", "text:Eticheta\nrand 2", "text:buc", "text:5941234567890",
          "text:Feronerie"},
         {"text:Piulita", "text:", "text:buc", "null", "null"}});
}

// The record indicator and horizontal scrolling move the header on screen,
// not in the sheet: the first column is sheet column 0 and columns
// scrolled out of sight keep their places.
TEST(TGridTableViewExport, TwoRecordsCallByCallWhereverTheGridIsScrolled) {
    // With indicator 12 and scroll 400 the first header starts at -388 on screen and has to come
    // back to 0. The last case scrolls by 1000 of 1021 pixels, so four columns lie wholly out of
    // sight.
    struct Case {
        int indicator;
        int scroll;
    } cases[] = {{0, 0}, {12, 0}, {12, 400}, {0, 1000}};
    for (const Case& c : cases) {
        // A new grid for each case, because the counters checked below add up over exports.
        TestGridView grid = articleGrid();
        grid.indicator = c.indicator;
        grid.scroll = c.scroll;
        EXPECT_EQ(exportCalls(grid), expectedArticleCalls())
            << "indicator " << c.indicator << ", scrolled " << c.scroll;
        // The grid has to be enabled again at the end, but disabled while its groups were being
        // expanded, and the begin and end calls have to pair up.
        EXPECT_TRUE(grid.enabled);
        EXPECT_FALSE(grid.enabledWhenExpanding);
        EXPECT_EQ(grid.exportsBegun, 1);
        EXPECT_EQ(grid.exportsEnded, 1);
    }
}

TEST(TGridTableViewExport, LooksOfTheDefaultHeaderAndRows) {
    TestGridView grid = articleGrid();
    RecordingExportProvider provider;
    exportGridTo(provider, u"Articole", grid);
    // Five header cells and ten data cells come down to three looks beside the default, since
    // equal looks share a number. The assertion stops the test here, as the loop below indexes up
    // to 3.
    ASSERT_EQ(provider.looks().size(), 4u);
    // TestGridView does not override systemColors, so a default-made value is what the borders are
    // compared with.
    const GridSystemColors system;
    struct Case {
        int index;
        GridCellLook look;
        // False for the default look alone: its sides are expected to stay default with width 0,
        // while the header and row looks get lines of width 1.
        bool borders;
    } cases[] = {{0, grid.defaultL, false},
                 {1, grid.headerL, true},
                 {2, grid.evenL, true},
                 {3, grid.oddL, true}};
    for (const Case& c : cases) {
        const ExportCellStyle& style = provider.looks()[static_cast<std::size_t>(c.index)];
        EXPECT_EQ(style.brushBkColor, c.look.color) << c.index;
        EXPECT_EQ(style.fontColor, c.look.textColor) << c.index;
        EXPECT_TRUE(style.fontName == c.look.fontName) << c.index;
        EXPECT_EQ(style.fontSize, c.look.fontSize) << c.index;
        EXPECT_EQ(style.fontStyle, c.look.fontStyle) << c.index;
        EXPECT_EQ(style.fontCharset, c.look.fontCharset) << c.index;
        EXPECT_EQ(style.alignText, TextAlignment::catLeft) << c.index;
        EXPECT_EQ(style.alignTextVert, TextAlignmentVert::atvDefault) << c.index;
        EXPECT_EQ(style.brushStyle, BrushStyle::cbsSolid) << c.index;
        EXPECT_FALSE(style.singleLine) << c.index;
        for (const CellBorder& border : style.borders) {
            EXPECT_EQ(border.isDefault, !c.borders) << c.index;
            EXPECT_EQ(border.width, c.borders ? 1 : 0) << c.index;
            if (c.borders) {
                EXPECT_EQ(border.color, system.buttonShadow) << c.index;
            }
        }
    }
    // The look set as the sheet's default is also the one registered first.
    EXPECT_TRUE(sameLook(provider.defaultLook(), provider.looks()[0]));
}

TEST(TGridTableViewExport, GridLinesGiveTheBorderSides) {
    struct Case {
        GridLines lines;
        std::array<bool, 4> sides; // left, top, right, bottom
    } cases[] = {{GridLines::Both, {true, true, true, true}},
                 {GridLines::None, {false, false, false, false}},
                 {GridLines::Vertical, {true, false, true, false}},
                 {GridLines::Horizontal, {false, true, false, true}}};
    for (const Case& c : cases) {
        TestGridView grid = articleGrid();
        grid.lines = c.lines;
        RecordingExportProvider provider;
        exportGridTo(provider, u"Articole", grid);
        // Number 2 is the first record's look, after the default and the header. With fewer looks
        // registered, at() throws instead of reading past the end.
        const ExportCellStyle& even = provider.looks().at(2);
        // A line is present when isDefault is false, hence the negation.
        for (std::size_t side = 0; side < 4; ++side)
            EXPECT_EQ(!even.borders[side].isDefault, c.sides[side]) << side;
        // The header keeps a border all round.
        for (const CellBorder& border : provider.looks().at(1).borders)
            EXPECT_FALSE(border.isDefault);
    }
}

// A filter that hides every row leaves the header alone.
TEST(TGridTableViewExport, NoRowsGiveTheHeaderOnly) {
    TestGridView grid = articleGrid();
    grid.rows.clear();
    grid.values.clear();
    const std::vector<std::string> calls = exportCalls(grid);
    std::vector<std::string> expected = {"setName Articole", "setDefaultStyle", "registerStyle 0"};
    // One registration for each header cell; the look is the same, so the same number comes back
    // five times.
    for (int i = 0; i < 5; ++i)
        expected.push_back("registerStyle 1");
    // The range is five columns by one row, and the widths come from the header alone.
    expected.insert(expected.end(),
                    {"setRange 5 1", "setColumnWidth 0 387", "setColumnWidth 1 325",
                     "setColumnWidth 2 36", "setColumnWidth 3 123", "setColumnWidth 4 150",
                     "setGridLines 1", "setRowHeight 0 22"});
    // Has to hold before the slice below, whose end would otherwise lie past the calls. It is
    // strictly greater because the cell values still follow.
    ASSERT_GT(calls.size(), expected.size());
    EXPECT_EQ(
        std::vector<std::string>(calls.begin(), calls.begin() + std::ptrdiff_t(expected.size())),
        expected);
    // The rest is only counted: five captions and no record values.
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(),
                      [](const std::string& call) { return call.starts_with("setCellValue"); }),
        5);
}

TEST(TGridTableViewExport, HiddenHeaderStartsWithTheRecords) {
    TestGridView grid = articleGrid();
    grid.header = false;
    const std::vector<std::string> calls = exportCalls(grid);
    // Two rows instead of three, with the first record moved up to row 0.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setRange 5 2"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setCellValue 0 0 text:Surub M4"), calls.end());
    // The hidden captions are still among the laid out items, so this makes sure none is written
    // over the first record.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "setCellValue 0 0 text:articol"), calls.end());
}

TEST(TGridTableViewExport, BlankCaptionTakesTheAlternateOne) {
    TestGridView grid = articleGrid();
    // Two spaces are blank without being empty. The test grid answers with alt and the column
    // index, so column 2 gives alt2.
    grid.columns[2].caption = u"  ";
    const std::vector<std::string> calls = exportCalls(grid);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setCellValue 2 0 text:alt2"), calls.end());
}

// Without SaveAll only the selected rows are exported, or all of them when
// none is selected.
TEST(TGridTableViewExport, SelectionWithoutSaveAll) {
    struct Case {
        bool saveAll;
        bool selectSecond;
        // The header is included: 3 is the header with both records, 2 the header with the
        // selected one.
        int rows;
    } cases[] = {{true, true, 3}, {false, false, 3}, {false, true, 2}};
    // The first case has a selected row as well, which shows that SaveAll takes precedence over
    // the selection.
    for (const Case& c : cases) {
        TestGridView grid = articleGrid();
        grid.rows[1].selected = c.selectSecond;
        const std::vector<std::string> calls = exportCalls(grid, {true, c.saveAll, true});
        EXPECT_NE(std::find(calls.begin(), calls.end(), "setRange 5 " + std::to_string(c.rows)),
                  calls.end())
            << c.saveAll << c.selectSecond;
    }
}

// How each editor takes a cell's value.
TEST(TGridTableViewExport, CellValuesByEditor) {
    struct Case {
        GridEditorKind editor;
        bool native;
        // The same null gives three results: null under Mask, empty text under Memo, and empty
        // text under Mask once native is off.
        Value value;
        // Currency is written in ten-thousandths, so 12.5 becomes 125000. Dates are day counts
        // with the time as a fraction: noon on 15 April 2025 is 45762.5.
        const char* call;
    } cases[] = {
        {GridEditorKind::Mask, true, u"abc", "text:abc"},
        {GridEditorKind::Mask, true, u"", "text:"},
        {GridEditorKind::Mask, true, Value::null(), "null"},
        {GridEditorKind::Mask, true, Value(), "null"},
        {GridEditorKind::Memo, true, u"a\nb", "text:a\nb"},
        {GridEditorKind::Memo, true, Value::null(), "text:"},
        {GridEditorKind::Mask, false, Value::null(), "text:"},
        {GridEditorKind::Spin, true, std::int64_t{42}, "int64:42"},
        {GridEditorKind::Currency, true, 12.5, "currency:125000"},
        {GridEditorKind::Currency, true, u"abc", "text:abc"},
        {GridEditorKind::Mask, true, Decimal::fromText("17"), "int64:17"},
        {GridEditorKind::Date, true, SqlTimeStamp{2025, 4, 15, 12, 0, 0, 0},
         "date:45762.500000 format: kind:2"},
    };
    for (const Case& c : cases) {
        TestGridView grid;
        // A single column and record put the value at column 0, row 1, just below the header.
        grid.columns = {{u"c", 50, c.editor}};
        grid.addRow({c.value});
        const std::vector<std::string> calls = exportCalls(grid, {true, true, c.native});
        // The whole call is compared, so for the date the format behind the value has to match
        // too.
        EXPECT_NE(std::find(calls.begin(), calls.end(), std::string("setCellValue 0 1 ") + c.call),
                  calls.end())
            << c.call;
    }
}

// Grouped by one column: an indent column on the left, each group row a
// "-" cell and its text merged across the data columns, data rows behind
// an empty indent cell in the group's look; every group expanded first.
TEST(TGridTableViewExport, GroupedView) {
    TestGridView grid;
    grid.columns = {{u"articol", 387}, {u"um", 36}};
    // One level of 20 pixels makes the first header start at 20, which leaves sheet column 0 to
    // the indent cells.
    grid.groupingLevels = 1;
    grid.indent = 20;
    // Both groups are added collapsed, so the "-" expected below can appear only once the export
    // has expanded them.
    grid.addGroupRow(u"grupa_articol : A", GridRow{true, 0, -1, false, false});
    grid.addRow({u"a1", u"buc"}, GridRow{false, 1, 0, false, false});
    grid.addRow({u"a2", u"kg"}, GridRow{false, 1, 0, false, true});
    grid.addGroupRow(u"grupa_articol : B", GridRow{true, 0, -1, false, true});
    // The parent is given as a view row: group B was added fourth and is row 3.
    grid.addRow({u"b1", u"l"}, GridRow{false, 1, 3, false, true});

    RecordingExportProvider provider;
    exportGridTo(provider, u"Articole", grid);
    const std::vector<std::string>& calls = provider.calls();
    EXPECT_EQ(grid.expandCalls, 1);
    auto has = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    };
    // The header is sheet row 0, so view row n lands on sheet row n + 1: group B, view row 3,
    // stands at 4. The columns are the indent, articol and um.
    for (const char* call :
         {"setRange 3 6", "setColumnWidth 0 20", "setColumnWidth 1 387", "setColumnWidth 2 36",
          "setCellValue 1 0 text:articol", "setCellValue 0 1 text:-",
          "setCellValue 1 1 text:grupa_articol : A",
          "setCellValue 0 2 text:", "setCellValue 1 2 text:a1", "setCellValue 0 4 text:-",
          "setCellValue 1 4 text:grupa_articol : B", "setCellValue 2 5 text:l"})
        EXPECT_TRUE(has(call)) << call;
    // The header leaves the indent column alone.
    EXPECT_FALSE(has("setCellValue 0 0 text:"));

    // Group rows merged across the data columns, in the group look.
    const auto merged = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
        // Columns 1 and 2 of sheet row 1, as the end values 3 and 2 are exclusive. The space at
        // the end leaves just the style number after the prefix.
        return call.starts_with("setCellStyle 1 1 3 2 ");
    });
    ASSERT_NE(merged, calls.end());
    const int groupStyle = std::stoi(merged->substr(merged->rfind(' ') + 1));
    const ExportCellStyle& group = provider.looks().at(static_cast<std::size_t>(groupStyle));
    EXPECT_EQ(group.brushBkColor, grid.groupL.color);
    EXPECT_EQ(group.alignText, TextAlignment::catLeft);
    // Group B has to carry the same style number, so both group rows share one look.
    EXPECT_TRUE(has("setCellStyle 1 4 3 5 " + std::to_string(groupStyle)));

    // The "-" cell: the export's own look on the button face colour.
    const auto minus = std::find(calls.begin(), calls.end(), "setCellValue 0 1 text:-");
    // The style call is expected directly after the value call of the same cell; the prefix check
    // below catches any other call in its place.
    const std::string minusStyle = *(minus + 1);
    ASSERT_TRUE(minusStyle.starts_with("setCellStyle 0 1 1 2 "));
    const ExportCellStyle& expander =
        provider.looks().at(std::stoul(minusStyle.substr(minusStyle.rfind(' ') + 1)));
    EXPECT_EQ(expander.brushBkColor, GridSystemColors{}.buttonFace);
    EXPECT_TRUE(expander.fontName == u"Tahoma");
    // The centring and the font come from the template look, of which layOutIndent changes only
    // the background and the borders.
    EXPECT_EQ(expander.alignText, TextAlignment::catCenter);
    // An expanded group row that is not its group's last: no bottom border.
    EXPECT_TRUE(expander.borders[3].isDefault);

    // A data row's indent cell: the group look without its top border, and
    // the bottom one only under the last record of the last group.
    auto indentLook = [&](int row) {
        const auto value = std::find(calls.begin(), calls.end(),
                                     "setCellValue 0 " + std::to_string(row) + " text:");
        // Relies on the same pairing of value and style calls as the "-" cell.
        const std::string& style = *(value + 1);
        return provider.looks().at(std::stoul(style.substr(style.rfind(' ') + 1)));
    };
    EXPECT_EQ(indentLook(2).brushBkColor, grid.groupL.color);
    EXPECT_TRUE(indentLook(2).borders[1].isDefault);
    EXPECT_FALSE(indentLook(2).borders[0].isDefault);
    // Sheet row 2 is a1 and row 5 is b1; whether the line is there follows from their group being
    // the last of its siblings.
    EXPECT_TRUE(indentLook(2).borders[3].isDefault);  // group A is not the last
    EXPECT_FALSE(indentLook(5).borders[3].isDefault); // group B is
}

TEST(TGridTableViewExport, OnlyTableViewsAreExported) {
    for (GridViewKind kind : {GridViewKind::None, GridViewKind::Card, GridViewKind::Chart}) {
        TestGridView grid = articleGrid();
        grid.viewKind = kind;
        RecordingExportProvider provider;
        // Caught by hand so that the message can be compared. ADD_FAILURE does not end the test,
        // so the remaining checks and kinds still run.
        try {
            exportGridTo(provider, u"Articole", grid);
            ADD_FAILURE() << "exported";
        } catch (const GridExportError& error) {
            EXPECT_STREQ(error.what(), "Grid view does not exist");
        }
        // The refusal has to come before any call to the provider, and the grid must still be
        // enabled and its export ended on this path.
        EXPECT_TRUE(provider.calls().empty());
        EXPECT_TRUE(grid.enabled);
        EXPECT_EQ(grid.exportsEnded, 1);
    }
}

} // namespace
} // namespace wtarvel
