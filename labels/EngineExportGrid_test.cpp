#include "data/GridStyleSheet.h"
#include "export/grid/ExportGridAsWorkbook.h"
#include "export/xlsx/XlsxTestSupport.h"
#include "grid/EngineExportGrid.h"
#include "grid/TestRecordSource.h"
#include "labels/ArticleGridDesign.h"
#include "labels/GridExportLooks.h"
#include "tests/support/RecordingExportProvider.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace wtarvel {
namespace {

constexpr Color rgb(unsigned red, unsigned green, unsigned blue) {
    return red | (green << 8) | (blue << 16);
}

// The article grid's looks as the workbook must carry them.
TEST(GridExportLooks, ArticleLooksFromTheStyleSheet) {
    const GridExportLooks looks(articleGridStyleSheet());
    const FontStyles bold{FontStyle::fsBold};
    struct Case {
        const char* name;
        const GridCellLook& look;
        GridCellLook expected;
    } cases[] = {
        {"default", looks.defaultLook(), {rgb(255, 251, 240), 0, u"MS Sans Serif", 8, {}, 1}},
        {"header",
         looks.header(),
         {rgb(49, 106, 197), rgb(255, 255, 255), u"MS Sans Serif", 8, bold, 1}},
        {"even", looks.content(0), {rgb(217, 234, 247), 0, u"Segoe UI", 9, {}, 1}},
        {"odd", looks.content(1), {rgb(234, 243, 251), 0, u"Segoe UI", 9, {}, 1}},
        {"even again", looks.content(4), {rgb(217, 234, 247), 0, u"Segoe UI", 9, {}, 1}},
        {"group", looks.group(), {rgb(241, 239, 226), 0, u"Segoe UI", 9, {}, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.look.color, c.expected.color) << c.name;
        EXPECT_EQ(c.look.textColor, c.expected.textColor) << c.name;
        EXPECT_TRUE(c.look.fontName == c.expected.fontName) << c.name;
        EXPECT_EQ(c.look.fontSize, c.expected.fontSize) << c.name;
        EXPECT_EQ(c.look.fontStyle, c.expected.fontStyle) << c.name;
        EXPECT_EQ(c.look.fontCharset, c.expected.fontCharset) << c.name;
    }
    const GridSystemColors system = looks.systemColors();
    EXPECT_EQ(system.buttonShadow, rgb(160, 160, 160));
    EXPECT_EQ(system.buttonFace, rgb(240, 240, 240));
}

// A headless article grid over the view engine.
class DesignedGridTest : public ::testing::Test {
  protected:
    DesignedGridTest() : view(source, 5) {}

    void load(std::vector<std::vector<test::TestRecordSource::Value>> rows) {
        source = test::TestRecordSource(std::move(rows));
        view.reset(source.records());
    }
    DesignedExportGrid grid() {
        return DesignedExportGrid(
            view, [this] { view.expandAll(); }, source,
            {{u"articol"},
             {u"categorie", GridEditorKind::Memo},
             {u"um"},
             {u"cod_bare"},
             {u"grupa_articol"}},
            GridExportLooks(articleGridStyleSheet()), articleGridDesign::layout);
    }
    std::vector<std::string> calls() {
        DesignedExportGrid designed = grid();
        RecordingExportProvider provider;
        exportGridTo(provider, u"Articole", designed);
        return provider.calls();
    }
    std::vector<std::string> callsStartingWith(const std::string& prefix) {
        std::vector<std::string> all = calls();
        std::erase_if(all, [&](const std::string& call) { return !call.starts_with(prefix); });
        return all;
    }

    test::TestRecordSource source;
    GridViewEngine view;
};

TEST_F(DesignedGridTest, TwoRecordsCallByCall) {
    load({{"Surub", "Eticheta\nlunga", "buc", "594", "Feronerie"},
          {"Piulita", std::nullopt, "buc", std::nullopt, std::nullopt}});
    EXPECT_EQ(
        calls(),
        flatGridCalls(
            "Articole", {387, 325, 36, 123, 150}, 19, 19,
            {{"text:articol", "text:categorie", "text:um", "text:cod_bare", "text:grupa_articol"},
             {"text:Surub", "text:Eticheta\nlunga", "text:buc", "text:594", "text:Feronerie"},
             {"text:Piulita", "text:", "text:buc", "null", "null"}}));
}

// Sorting changes the order of the rows, and the even and odd looks follow
// the new positions.
TEST_F(DesignedGridTest, SortedRowsTakeTheLooksOfTheirPositions) {
    load({{"b", "", "buc", "", ""}, {"c", "", "buc", "", ""}, {"a", "", "buc", "", ""}});
    view.setSortKeys({{0, true}});
    const std::vector<std::string> values = callsStartingWith("setCellValue 0 ");
    EXPECT_EQ(values,
              (std::vector<std::string>{"setCellValue 0 0 text:articol", "setCellValue 0 1 text:c",
                                        "setCellValue 0 2 text:b", "setCellValue 0 3 text:a"}));
    // The looks given to the cells' areas (left top right bottom look), not
    // the default look each cell gets first.
    std::vector<std::string> styles = callsStartingWith("setCellStyle 0 ");
    std::erase_if(styles,
                  [](const std::string& call) { return std::ranges::count(call, ' ') != 5; });
    EXPECT_EQ(std::vector<std::string>(styles.end() - 3, styles.end()),
              (std::vector<std::string>{"setCellStyle 0 1 1 2 2", "setCellStyle 0 2 1 3 3",
                                        "setCellStyle 0 3 1 4 2"}));
}

TEST_F(DesignedGridTest, FilterHidingEveryRowLeavesTheHeader) {
    load({{"Surub", "", "buc", "", ""}});
    view.setFilter(0, QStringLiteral("nimic"));
    EXPECT_EQ(callsStartingWith("setRange"), std::vector<std::string>{"setRange 5 1"});
    EXPECT_EQ(callsStartingWith("setCellValue").size(), 5u);
}

// Grouped by grupa_articol: that column leaves the sheet, an indent column
// comes first, group rows are merged with their "-" cells, and every group
// is expanded afterwards. The workbook reads back with its merges.
TEST_F(DesignedGridTest, GroupedByGrupaArticol) {
    load({{"a1", "", "buc", "1", "Feronerie"},
          {"b1", "", "kg", "2", "Vopsele"},
          {"a2", "", "buc", "3", "Feronerie"}});
    view.setGrouping({4});
    ASSERT_FALSE(view.groups().front().expanded);

    DesignedExportGrid designed = grid();
    MemoryStream stream;
    const test::PinnedEnvironment environment;
    exportGridToStream(stream, u"Articole", designed, environment);
    for (const GridViewEngine::Group& group : view.groups())
        EXPECT_TRUE(group.expanded);
    EXPECT_EQ(view.rowCount(), 5);

    using V = test::ExpectedValue;
    const test::CheckResult check =
        test::checkPackage(stream.bytes(), {{"A1", V::none()},
                                            {"B1", V::text(u"articol")},
                                            {"E1", V::text(u"cod_bare")},
                                            {"A2", V::text(u"-")},
                                            {"B2", V::text(u"grupa_articol : Feronerie")},
                                            {"A3", V::text(u"")},
                                            {"B3", V::text(u"a1")},
                                            {"B4", V::text(u"a2")},
                                            {"A5", V::text(u"-")},
                                            {"B5", V::text(u"grupa_articol : Vopsele")},
                                            {"B6", V::text(u"b1")}});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("merged: B2:E2 B5:E5"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("dimensions=A1:E6"), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find("grupa_articol\""), std::string::npos) << check.output;
}

// Two grouping levels: two indent columns; a first-level group row is
// merged from the second indent column on, a second-level one from the data
// columns on.
TEST_F(DesignedGridTest, GroupedOnTwoLevels) {
    load({{"a1", "", "buc", "1", "Feronerie"},
          {"a2", "", "kg", "2", "Feronerie"},
          {"b1", "", "kg", "3", "Vopsele"}});
    view.setGrouping({4, 2});
    DesignedExportGrid designed = grid();
    MemoryStream stream;
    const test::PinnedEnvironment environment;
    exportGridToStream(stream, u"Articole", designed, environment);

    using V = test::ExpectedValue;
    const test::CheckResult check =
        test::checkPackage(stream.bytes(), {{"C1", V::text(u"articol")},
                                            {"A2", V::text(u"-")},
                                            {"B2", V::text(u"grupa_articol : Feronerie")},
                                            {"A3", V::text(u"")},
                                            {"B3", V::text(u"-")},
                                            {"C3", V::text(u"um : buc")},
                                            {"A4", V::text(u"")},
                                            {"B4", V::text(u"")},
                                            {"C4", V::text(u"a1")},
                                            {"C5", V::text(u"um : kg")},
                                            {"C6", V::text(u"a2")},
                                            {"B7", V::text(u"grupa_articol : Vopsele")},
                                            {"C8", V::text(u"um : kg")},
                                            {"C9", V::text(u"b1")}});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("merged: B2:E2 B7:E7 C3:E3 C5:E5 C8:E8"), std::string::npos)
        << check.output;
    // Both indent columns one level indent wide.
    EXPECT_NE(check.output.find("cols 1-2 width=2.85"), std::string::npos) << check.output;
}

} // namespace
} // namespace wtarvel
